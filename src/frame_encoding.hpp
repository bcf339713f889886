// frame_encoding.hpp - a frame's code page 437 texts as its lines, and as what an output is sent.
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

// What an output is sent for one code page 437 byte of a frame: one to three bytes, in a glyph
// mode.
struct CellForm {
    std::array<char, 3> bytes{};
    std::size_t size = 0;
    GlyphMode mode = GlyphMode::normal;
};

constexpr std::string_view text_of(const CellForm& form)
{
    return {form.bytes.data(), form.size};
}
using CellForms = std::array<CellForm, 256>;

// Every byte value as itself, as a file or a pipe gets it in code page 437; made while
// compiling.
constexpr CellForms cp437_cells()
{
    CellForms forms{};
    for (std::size_t value = 0; value < forms.size(); ++value)
        forms[value] = {{static_cast<char>(value)}, 1, GlyphMode::normal};
    return forms;
}

// The form of every byte value in `encoding`: as itself in code page 437, as the Unicode
// character of its glyph in UTF-8; in a terminal's glyphs an ASCII byte as itself and a drawing
// character as `glyphs` has it.
CellForms cell_forms(Encoding encoding, const TerminalGlyphs& glyphs = lookalike_glyphs());

// How one output draws a frame, decided once: the form of each cell, the switches into and
// out of the glyph modes those forms use, the erases and the line end. The control strings are
// ready to send (padding carried out) and may be empty; a cell is in a glyph mode other than
// the normal one only where both its switches are there.
struct FrameStyle {
    CellForms cells = cp437_cells();
    std::string_view enter_alternate;  // smacs
    std::string_view leave_alternate;  // rmacs
    std::string_view enter_reverse;    // rev
    std::string_view leave_reverse;    // sgr0, or rmso where smso is rev
    std::string_view erase_line;       // sent before every line end
    std::string_view erase_below;      // sent after the frame's last line end
    std::string_view line_end = "\n";  // CR LF where the terminal driver adds no CR itself
};

// The switch into `mode`, and out of it; nothing for the normal mode.
constexpr std::string_view switch_into(GlyphMode mode, const FrameStyle& style)
{
    return mode == GlyphMode::alternate ? style.enter_alternate
           : mode == GlyphMode::reverse ? style.enter_reverse
                                        : std::string_view{};
}
constexpr std::string_view switch_out_of(GlyphMode mode, const FrameStyle& style)
{
    return mode == GlyphMode::alternate ? style.leave_alternate
           : mode == GlyphMode::reverse ? style.leave_reverse
                                        : std::string_view{};
}

// What the one writer of cells sends for a cell, in whole frames and updates alike: the switch
// out of the mode the terminal is in and into the cell's, where they differ, then the cell's
// form; and the mode the terminal is left in. A blank stays in the alternate set, which has a
// blank of its own.
struct CellWrite {
    std::string_view leave;
    std::string_view enter;
    std::string_view form;
    GlyphMode mode = GlyphMode::normal;
};

constexpr std::size_t size_of(const CellWrite& write)
{
    return write.leave.size() + write.enter.size() + write.form.size();
}

// The cell `byte` written where the terminal is in `current`.
constexpr CellWrite write_cell(const FrameStyle& style, GlyphMode current, char byte)
{
    const CellForm& form = style.cells[static_cast<unsigned char>(byte)];
    const bool blank_in_alternate =
        byte == ' ' && form.mode == GlyphMode::normal && current == GlyphMode::alternate;
    const GlyphMode mode = blank_in_alternate ? current : form.mode;
    if (mode == current)
        return {{}, {}, text_of(form), mode};
    return {switch_out_of(current, style), switch_into(mode, style), text_of(form), mode};
}

// The mode an erase or an insert is sent in from `current`: not reverse video, which some
// terminals fill the cleared cells with.
constexpr GlyphMode blanking_mode(GlyphMode current)
{
    return current == GlyphMode::reverse ? GlyphMode::normal : current;
}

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

// Text appended into room of a fixed size, for everything the program sends. A piece that
// does not fit whole is left out, and append says so; the room of each kind of text is sized
// where it is declared so that what the program sends always fits.
template <typename Char, std::size_t Size>
class BoundedText {
public:
    BoundedText() = default;
    explicit BoundedText(std::basic_string_view<Char> piece) { append(piece); }

    bool append(std::basic_string_view<Char> piece, std::size_t times = 1)
    {
        if (piece.size() * times > Size - size_)
            return false;
        for (; times > 0; --times)
            size_ += piece.copy(bytes_.data() + size_, piece.size());
        return true;
    }
    bool append(Char unit) { return append({&unit, 1}); }
    void clear() { size_ = 0; }

    [[nodiscard]] std::basic_string_view<Char> text() const { return {bytes_.data(), size_}; }
    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool empty() const { return size_ == 0; }
    [[nodiscard]] static constexpr std::size_t room() { return Size; }

private:
    std::array<Char, Size> bytes_{};
    std::size_t size_ = 0;
};

// One screen line of a frame as its code page 437 cells.
using ScreenLine = std::array<char, frame_columns>;

// A frame as the lines it shows: its texts split at their line ends, blank to the right, and
// how many cells of each line the texts give, which a whole frame writes before the erase.
struct FrameLines {
    std::array<ScreenLine, frame_line_count> cells{};
    std::array<std::size_t, frame_line_count> lengths{};
};
FrameLines frame_lines(const FrameTexts& texts);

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

// What a terminal is sent apart from the frames: the start, which readies it and scrolls the
// user's screen into the history before a whole frame, and the restore of an interrupt or stop.
inline constexpr std::size_t longest_frame_prefix = 4096;
using ControlText = BoundedText<char, longest_frame_prefix>;

// Room for a frame however it is drawn: its prefix, each character as three bytes of UTF-8 or
// between switches of its own, every line end (CR LF at most) with its erase, the erase below,
// and one more byte for a form feed.
inline constexpr std::size_t frame_buffer_size =
    longest_frame_prefix + frame_characters * (2 * longest_switch + 3) +
    frame_line_ends * (longest_control + 2) + longest_control + 1;
using FrameBuffer = BoundedText<char, frame_buffer_size>;

// The whole frame of `lines` after `prefix`, in `style`, into `out`, which it empties first;
// returns what it holds. It is the update of a screen of which nothing is known: each line's
// cells from its first column through the one writer of cells (write_cell), then its erase, in
// the normal attributes or the alternate set, and its line end; the frame ends in the normal
// mode. Where `window` is known and smaller than the frame, only what fits is written, so that
// nothing wraps or scrolls: each line cut one column short of the window's width, and the
// frame at the window's last row, which gets no line end.
std::string_view encode_frame(const FrameLines& lines, const FrameStyle& style, FrameBuffer& out,
                              std::string_view prefix = {}, WindowSize window = {});
std::string_view encode_frame(const FrameTexts& texts, const FrameStyle& style, FrameBuffer& out,
                              std::string_view prefix = {}, WindowSize window = {});

// A frame for a console that takes Unicode: the glyphs as UTF-16 and every line end CR LF.
inline constexpr std::size_t wide_frame_size =
    frame_characters + frame_text_count + frame_line_ends;
using WideFrameBuffer = BoundedText<char16_t, wide_frame_size>;
std::u16string_view encode_wide_frame(const FrameTexts& texts, WideFrameBuffer& out);

}  // namespace locomotive
