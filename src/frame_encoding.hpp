// frame_encoding.hpp - a frame's code page 437 texts as its lines, and as what an output is sent.
// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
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

// What a terminal is sent for each drawing character, in the order of drawing_glyphs.
using TerminalGlyphs = std::array<CellForm, drawing_glyphs.size()>;

// Each drawing character as the character set of the user's locale has it, in the order of
// drawing_glyphs: its bytes there, none (size 0) where the set lacks it.
using LocaleGlyphs = std::array<CellForm, drawing_glyphs.size()>;

// Every drawing character as its ASCII look-alike: what a terminal gets that can draw none.
constexpr TerminalGlyphs lookalike_glyphs()
{
    TerminalGlyphs glyphs{};
    for (std::size_t i = 0; i < drawing_glyphs.size(); ++i)
        glyphs[i] = {{drawing_glyphs[i].lookalike}, 1, GlyphMode::normal};
    return glyphs;
}

// Control strings whose text is longer than these are never sent. Their padding is no part of
// the text: it is kept as counts beside it (PadRun), however fast the line.
inline constexpr std::size_t longest_switch = 32;  // into or out of a glyph mode
inline constexpr std::size_t longest_control = 256;
// The places in one control where it has padding; one with more is never sent.
inline constexpr std::size_t pad_runs_per_control = 2;

// Pad characters sent after the first `at` bytes of a text: the time a terminal that needs
// padding takes over what came before, as many characters as its line carries meanwhile.
struct PadRun {
    std::uint32_t at = 0;
    std::uint32_t count = 0;
};

// What the line carries for a text: its bytes, and the runs of pad characters (each `pad`)
// between them, in order. It points into a PaddedText, or is a plain text without padding.
class PaddedView {
public:
    constexpr PaddedView() = default;
    // NOLINTBEGIN(google-explicit-constructor, hicpp-explicit-conversions): a text is sent as
    // it is wherever padding may go
    // cppcheck-suppress noExplicitConstructor
    constexpr PaddedView(std::string_view text) : text_(text) {}
    // cppcheck-suppress noExplicitConstructor
    constexpr PaddedView(const char* text) : text_(text) {}
    // cppcheck-suppress noExplicitConstructor
    PaddedView(const std::string& text) : text_(text) {}
    // NOLINTEND(google-explicit-constructor, hicpp-explicit-conversions)
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a PaddedText's own view of itself
    constexpr PaddedView(std::string_view text, const PadRun* runs, std::size_t run_count,
                         std::size_t pads, char pad)
        : text_(text), runs_(runs), run_count_(run_count), pads_(pads), pad_(pad)
    {
    }

    [[nodiscard]] constexpr std::string_view text() const { return text_; }
    [[nodiscard]] constexpr std::size_t run_count() const { return run_count_; }
    [[nodiscard]] constexpr const PadRun& run(std::size_t index) const
    {
        return runs_[index];  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
    }
    [[nodiscard]] constexpr std::size_t pads() const { return pads_; }
    [[nodiscard]] constexpr char pad() const { return pad_; }
    // What the line carries: the text and every pad character.
    [[nodiscard]] constexpr std::size_t size() const { return text_.size() + pads_; }
    // Nothing to send: a control with padding always has text.
    [[nodiscard]] constexpr bool empty() const { return text_.empty(); }

private:
    std::string_view text_;
    const PadRun* runs_ = nullptr;
    std::size_t run_count_ = 0;
    std::size_t pads_ = 0;
    char pad_ = '\0';
};

// The same bytes and the same padding.
bool operator==(const PaddedView& one, const PaddedView& other);
inline bool operator!=(const PaddedView& one, const PaddedView& other)
{
    return !(one == other);
}

// Where the line stands once the first `sent` of a padded text's bytes have gone: at `text_at`
// of its text, with `text` what follows there up to the next run, or within a run, `pads` of its
// characters still to come.
struct LinePosition {
    std::size_t text_at = 0;
    std::string_view text;
    std::size_t pads = 0;
};
LinePosition position_on_line(const PaddedView& padded, std::size_t sent);

// The bytes the line carries for `padded` from its `sent`th on, pad characters in their places,
// copied into `block` as far as its `room` goes; how many. What every writer of padded text
// writes from. Async-signal-safe.
std::size_t line_bytes_into(const PaddedView& padded, std::size_t sent, char* block,
                            std::size_t room);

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

// A text to send with its padding: bytes appended into room of `Size`, and beside them the
// runs of pad characters, room for `Runs` of them; the pad characters themselves are written
// out only when the text is (position_on_line). A piece whose bytes or runs do not fit is left
// out whole, and append says so.
template <std::size_t Size, std::size_t Runs>
class PaddedText {
public:
    PaddedText() = default;
    explicit PaddedText(const PaddedView& piece) { append(piece); }

    bool append(const PaddedView& piece, std::size_t times = 1)
    {
        if (piece.text().size() * times > Size - text_.size() ||
            piece.run_count() * times > Runs - run_count_)
            return false;
        for (; times > 0; --times) {
            const auto from = static_cast<std::uint32_t>(text_.size());
            for (std::size_t at = 0; at < piece.run_count(); ++at)
                runs_[run_count_++] = {from + piece.run(at).at, piece.run(at).count};
            (void)text_.append(piece.text());
            pads_ += piece.pads();
        }
        if (piece.run_count() > 0)
            pad_ = piece.pad();
        return true;
    }
    bool append(char unit) { return text_.append(unit); }
    // `count` pad characters `pad` after what the text holds now.
    bool pad(std::size_t count, char pad)  // NOLINT(bugprone-easily-swappable-parameters)
    {
        if (count == 0)
            return true;
        if (run_count_ == Runs || count > UINT32_MAX)
            return false;
        runs_[run_count_++] = {static_cast<std::uint32_t>(text_.size()),
                               static_cast<std::uint32_t>(count)};
        pads_ += count;
        pad_ = pad;
        return true;
    }
    void clear()
    {
        text_.clear();
        run_count_ = 0;
        pads_ = 0;
    }

    [[nodiscard]] std::string_view text() const { return text_.text(); }
    [[nodiscard]] PaddedView padded() const
    {
        return {text_.text(), runs_.data(), run_count_, pads_, pad_};
    }
    // What the line carries: the text and every pad character.
    [[nodiscard]] std::size_t size() const { return text_.size() + pads_; }
    [[nodiscard]] bool empty() const { return text_.empty(); }
    [[nodiscard]] static constexpr std::size_t room() { return Size; }
    [[nodiscard]] static constexpr std::size_t run_room() { return Runs; }

private:
    BoundedText<char, Size> text_;
    std::array<PadRun, Runs> runs_{};
    std::size_t run_count_ = 0;
    std::size_t pads_ = 0;
    char pad_ = '\0';
};

// One control string as a terminal must receive it: its text, and its padding as pad runs beside
// it. One that does not fit is left out: the program never sends anything longer.
using ControlString = PaddedText<longest_control, pad_runs_per_control>;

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
// ready to send (with their pad runs) and may be empty; a cell is in a glyph mode other than
// the normal one only where both its switches are there.
struct FrameStyle {
    CellForms cells = cp437_cells();
    PaddedView enter_alternate;  // smacs
    PaddedView leave_alternate;  // rmacs
    PaddedView enter_reverse;    // rev
    PaddedView leave_reverse;    // sgr0, or rmso where smso is rev
    PaddedView erase_line;       // sent before every line end
    PaddedView erase_below;      // sent after the frame's last line end
    // CR LF where the terminal driver adds no CR itself; CR and a step down where the frame
    // is drawn in place.
    ControlString line_end{PaddedView("\n")};
    // Whether a blank may stay in the alternate set, which has a blank of its own on nearly
    // every terminal; not on one that draws a glyph of its own for it there.
    bool blank_in_alternate = true;
};

// The switch into `mode`, and out of it; nothing for the normal mode.
constexpr PaddedView switch_into(GlyphMode mode, const FrameStyle& style)
{
    return mode == GlyphMode::alternate ? style.enter_alternate
           : mode == GlyphMode::reverse ? style.enter_reverse
                                        : PaddedView{};
}
constexpr PaddedView switch_out_of(GlyphMode mode, const FrameStyle& style)
{
    return mode == GlyphMode::alternate ? style.leave_alternate
           : mode == GlyphMode::reverse ? style.leave_reverse
                                        : PaddedView{};
}

// What the one writer of cells sends for a cell, in whole frames and updates alike: the switch
// out of the mode the terminal is in and into the cell's, where they differ, then the cell's
// form; and the mode the terminal is left in. A blank stays in the alternate set where the
// style lets it.
struct CellWrite {
    PaddedView leave;
    PaddedView enter;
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
    const bool blank_in_alternate = byte == ' ' && style.blank_in_alternate &&
                                    form.mode == GlyphMode::normal &&
                                    current == GlyphMode::alternate;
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
// Their padding: each control in them may have its runs, and a motion repeated, its runs each
// time; a start or restore that would need more is not sent that way.
inline constexpr std::size_t longest_frame_prefix = 4096;
inline constexpr std::size_t most_frame_prefix_runs = 1024;
using ControlText = PaddedText<longest_frame_prefix, most_frame_prefix_runs>;

// Room for a frame however it is drawn: its prefix, each character as three bytes of UTF-8 or
// between switches of its own, every line end (a control at most) with its erase, the erase below,
// and one more byte for a form feed; and the pad runs of the prefix and of each of those
// switches, erases and line ends.
inline constexpr std::size_t frame_buffer_size =
    longest_frame_prefix + frame_characters * (2 * longest_switch + 3) +
    frame_line_ends * 2 * longest_control + longest_control + 1;
inline constexpr std::size_t frame_buffer_runs =
    most_frame_prefix_runs +
    (2 * frame_characters + 2 * frame_line_ends + 1) * pad_runs_per_control;
using FrameBuffer = PaddedText<frame_buffer_size, frame_buffer_runs>;

// The whole frame of `lines` after `prefix`, in `style`, into `out`, which it empties first;
// returns its text (its padding is in `out`). It is the update of a screen of which nothing is
// known: each line's cells from its first column through the one writer of cells (write_cell), then
// its erase, in the normal attributes or the alternate set, and its line end; the frame ends in the
// normal mode. Where `window` is known and smaller than the frame, only what fits is written, so
// that nothing wraps or scrolls: each line cut one column short of the window's width, and the
// frame at the window's last row, which gets no line end.
std::string_view encode_frame(const FrameLines& lines, const FrameStyle& style, FrameBuffer& out,
                              const PaddedView& prefix = {}, WindowSize window = {});
std::string_view encode_frame(const FrameTexts& texts, const FrameStyle& style, FrameBuffer& out,
                              const PaddedView& prefix = {}, WindowSize window = {});

// A frame for a console that takes Unicode: the glyphs as UTF-16 and every line end CR LF.
inline constexpr std::size_t wide_frame_size =
    frame_characters + frame_text_count + frame_line_ends;
using WideFrameBuffer = BoundedText<char16_t, wide_frame_size>;
std::u16string_view encode_wide_frame(const FrameTexts& texts, WideFrameBuffer& out);

}  // namespace locomotive
