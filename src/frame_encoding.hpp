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
// character set, or ASCII look-alikes).
enum class Encoding { cp437, utf8, terminal_glyphs };

// What a terminal is sent for one drawing character: `byte`, inside a switch to the alternate
// character set when `alternate` is set.
struct TerminalGlyph {
    char byte = '?';
    bool alternate = false;
};
using TerminalGlyphs = std::array<TerminalGlyph, drawing_glyphs.size()>;

// The terminal glyphs that a terminfo `acsc` string offers, in the order of drawing_glyphs:
// each glyph's alternate character where `acsc` maps its letter, its look-alike elsewhere.
TerminalGlyphs terminal_glyphs_from_acsc(std::string_view acsc);

// Control strings longer than these are left out. Padding carried out lengthens some: on a
// terminal with a baud rate it becomes pad characters, 192 of them for a 50 ms erase.
inline constexpr std::size_t longest_switch = 32;  // into or out of the alternate set
inline constexpr std::size_t longest_erase = 256;

// Everything that decides a frame's bytes. The control strings are ready to send (padding
// already carried out) and may be empty.
struct Rendition {
    Encoding encoding = Encoding::cp437;
    TerminalGlyphs terminal_glyphs = terminal_glyphs_from_acsc({});
    std::string_view enter_alternate;  // smacs
    std::string_view leave_alternate;  // rmacs
    std::string_view erase_line;       // sent before every line end
    std::string_view erase_below;      // sent after the frame's last line end
};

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

// Room for a frame however it is drawn: each character as three bytes of UTF-8 or as its own
// alternate-set switch, every line end with its erase, the erase below, and one more byte for
// a form feed.
inline constexpr std::size_t frame_buffer_size = frame_characters * (2 * longest_switch + 3) +
                                                 frame_line_ends * (longest_erase + 1) +
                                                 longest_erase + 1;
using FrameBuffer = std::array<char, frame_buffer_size>;

// Writes the frame's texts, each followed by '\n', into `out` in `rendition`; returns the part
// used. Each run of alternate characters stands between one switch in and one switch out,
// which never spans a line end, so every line starts in the normal character set.
std::string_view encode_frame(const FrameTexts& texts, const Rendition& rendition,
                              FrameBuffer& out);

// A frame for a console that takes Unicode: the glyphs as UTF-16 and every line end CR LF.
inline constexpr std::size_t wide_frame_size =
    frame_characters + frame_text_count + frame_line_ends;
using WideFrameBuffer = std::array<char16_t, wide_frame_size>;
std::u16string_view encode_wide_frame(const FrameTexts& texts, WideFrameBuffer& out);

}  // namespace locomotive
