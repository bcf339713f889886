// frame_encoding.hpp - turns a frame's code page 437 texts into what a console is sent.
// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "console.hpp"
#include "picture.hpp"

namespace locomotive {

// How the drawing characters reach the screen: as their code page 437 bytes, as the Unicode
// characters of the same glyphs in UTF-8, or in the terminal's own way (its alternate
// character set, reverse video, or ASCII look-alikes).
enum class Encoding { cp437, utf8, terminal_glyphs };

// How a terminal draws a character: as the byte itself, from its alternate character set, or
// in reverse video (a blank that way is a full block on every terminal that has it).
enum class GlyphMode : unsigned char { normal, alternate, reverse };

// What a terminal is sent for one drawing character: `byte`, in `mode`.
struct TerminalGlyph {
    char byte = '?';
    GlyphMode mode = GlyphMode::normal;
};
using TerminalGlyphs = std::array<TerminalGlyph, drawing_glyphs.size()>;

// Every drawing character as its ASCII look-alike: what a terminal gets that can draw none.
constexpr TerminalGlyphs lookalike_glyphs()
{
    TerminalGlyphs glyphs{};
    for (std::size_t i = 0; i < drawing_glyphs.size(); ++i)
        glyphs[i] = {drawing_glyphs[i].lookalike, GlyphMode::normal};
    return glyphs;
}

// Control strings longer than these are never sent. Padding carried out lengthens some: on a
// terminal with a baud rate it becomes pad characters, 192 of them for a 50 ms erase.
inline constexpr std::size_t longest_switch = 32;  // into or out of a glyph mode
inline constexpr std::size_t longest_control = 256;

// Everything that decides a frame's bytes. The control strings are ready to send (padding
// already carried out) and may be empty; a glyph's mode is used only where both its switches
// are there.
struct Rendition {
    Encoding encoding = Encoding::cp437;
    TerminalGlyphs terminal_glyphs = lookalike_glyphs();
    std::string_view enter_alternate;  // smacs
    std::string_view leave_alternate;  // rmacs
    std::string_view enter_reverse;    // rev
    std::string_view leave_reverse;    // sgr0, or rmso where smso is rev
    std::string_view erase_line;       // sent before every line end
    std::string_view erase_below;      // sent after the frame's last line end
    std::string_view line_end = "\n";  // CR LF where the terminal driver adds no CR itself
};

// The switch into `mode`, and out of it; nothing for the normal mode.
std::string_view switch_into(GlyphMode mode, const Rendition& rendition);
std::string_view switch_out_of(GlyphMode mode, const Rendition& rendition);

// What a terminal in the terminal glyphs encoding is sent for the code page 437 `byte`: an
// ASCII byte as itself, a drawing glyph in its mode where both switches of that mode can be
// sent, its look-alike where not.
TerminalGlyph shown_terminal_glyph(char byte, const Rendition& rendition);

// The Unicode character of a code page 437 byte of the frame's texts.
char32_t unicode_of(char byte);

// A character as UTF-8: one to three bytes, for every character a frame holds.
struct Utf8Character {
    std::array<char, 3> bytes{};
    std::size_t size = 0;
};
Utf8Character utf8_of(char32_t character);

// Whether a locale's code set, or a locale's name such as "en_US.UTF-8@euro", says UTF-8.
bool names_utf8(std::string_view codeset_or_locale);

namespace detail {

constexpr std::size_t newline_count(std::string_view text)
{
    // A loop, not std::count, which is constexpr only from C++20.
    std::size_t count = 0;
    for (const char c : text)
        count += c == '\n' ? 1 : 0;  // cppcheck-suppress useStlAlgorithm
    return count;
}

}  // namespace detail

// The characters of a frame's texts, and the line ends it holds (the banner's own included).
inline constexpr std::size_t frame_characters =
    banner.size() + ruler.size() + picture_row_count * window_width + rail_line.size();
inline constexpr std::size_t frame_line_ends = detail::newline_count(banner) + frame_text_count;

// What a terminal may be sent before a frame: the controls that ready it, or scroll the
// user's screen into the history.
inline constexpr std::size_t longest_frame_prefix = 4096;

// Room for a frame however it is drawn: its prefix, each character as three bytes of UTF-8 or
// between switches of its own, every line end (CR LF at most) with its erase, the erase below,
// and one more byte for a form feed.
inline constexpr std::size_t frame_buffer_size =
    longest_frame_prefix + frame_characters * (2 * longest_switch + 3) +
    frame_line_ends * (longest_control + 2) + longest_control + 1;
using FrameBuffer = std::array<char, frame_buffer_size>;

// A terminal's window, in rows and columns; 0 where nobody knows.
struct WindowSize {
    std::size_t rows = 0;
    std::size_t columns = 0;
};

// Whether a frame, with the cursor at its rest under the rail line, fits in `window`.
bool frame_fits(WindowSize window);

// Writes `prefix`, then the frame's texts, each followed by a line end, into `out` in
// `rendition`; returns the part used. Each run of characters in one glyph mode stands between
// one switch in and one switch out, which never spans a line end, so every line starts in the
// normal mode. Where `window` is known and smaller than the frame, only what fits is written,
// so that nothing wraps or scrolls: each line cut one column short of the window's width, and
// the frame at the window's last row, which gets no line end.
std::string_view encode_frame(const FrameTexts& texts, const Rendition& rendition, FrameBuffer& out,
                              std::string_view prefix = {}, WindowSize window = {});

// A frame for a console that takes Unicode: the glyphs as UTF-16 and every line end CR LF.
inline constexpr std::size_t wide_frame_size =
    frame_characters + frame_text_count + frame_line_ends;
using WideFrameBuffer = std::array<char16_t, wide_frame_size>;
std::u16string_view encode_wide_frame(const FrameTexts& texts, WideFrameBuffer& out);

}  // namespace locomotive
