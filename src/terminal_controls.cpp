// terminal_controls.cpp - the terminal's controls and glyphs, decided from its entry.
// SPDX-License-Identifier: MIT
#include "terminal_controls.hpp"

#include <algorithm>

namespace locomotive {

namespace {

// Larger windows are rare; scrolling this many lines keeps the start text within its room.
constexpr int most_rows_scrolled = 1000;

// A capability that can be sent whole, or nothing.
std::string_view sendable(const Capability& capability, std::size_t longest)
{
    if (capability.too_long || capability.text.size() > longest)
        return {};
    return capability.text;
}

bool is_control_character(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    return value < 0x20 || value == 0x7F;
}

// The terminal's byte for the VT100 line-drawing `letter`, or '\0' where `acsc` has none that
// the screen can show: a control character there would move the cursor or start a sequence.
char alternate_byte(std::string_view acsc, char letter)
{
    // Pairs: a letter, then what the terminal is sent for it; a letter left alone at the end
    // counts for nothing.
    for (std::size_t at = 0; at + 1 < acsc.size(); at += 2) {
        if (acsc[at] == letter)
            return is_control_character(acsc[at + 1]) ? '\0' : acsc[at + 1];
    }
    return '\0';
}

// The shortest way out of reverse video: sgr0, or rmso where standout is reverse video.
std::string_view leave_reverse(const TerminalEntry& entry, std::string_view enter_reverse)
{
    const std::string_view all_off = sendable(entry.leave_attributes, longest_switch);
    const std::string_view standout_off = sendable(entry.leave_standout, longest_switch);
    const bool standout_is_reverse =
        !enter_reverse.empty() && sendable(entry.enter_standout, longest_switch) == enter_reverse;
    if (standout_is_reverse && !standout_off.empty() &&
        (all_off.empty() || standout_off.size() < all_off.size()))
        return standout_off;
    return all_off;
}

// An ANSI control sequence, made while compiling.
struct AnsiControl {
    std::array<char, 12> bytes{};
    std::size_t size = 0;
};

constexpr void append(AnsiControl& control, char byte)
{
    control.bytes[control.size++] = byte;
}

constexpr void append_number(AnsiControl& control, std::size_t number)
{
    std::array<char, 4> digits{};
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    while (count > 0)
        append(control, digits[--count]);
}

Capability capability_of(const AnsiControl& control)
{
    return {{control.bytes.data(), control.size}, false};
}

// ESC [ count final for every count but 0.
template <std::size_t Size>
constexpr std::array<AnsiControl, Size> ansi_counted(char final)
{
    std::array<AnsiControl, Size> controls{};
    for (std::size_t count = 1; count < Size; ++count) {
        append(controls[count], '\033');
        append(controls[count], '[');
        append_number(controls[count], count);
        append(controls[count], final);
    }
    return controls;
}

// ESC [ row ; column H, both counted from 1.
using AnsiRow = std::array<AnsiControl, line_cells>;
using AnsiRows = std::array<AnsiRow, rest_row + 1>;
constexpr AnsiRows ansi_cursor_table()
{
    AnsiRows table{};
    std::size_t row = 0;
    for (AnsiRow& controls : table) {
        ++row;
        std::size_t column = 0;
        for (AnsiControl& control : controls) {
            append(control, '\033');
            append(control, '[');
            append_number(control, row);
            append(control, ';');
            append_number(control, ++column);
            append(control, 'H');
        }
    }
    return table;
}
constexpr AnsiRows ansi_cursor_addresses = ansi_cursor_table();

constexpr std::array<AnsiControl, line_cells> ansi_right = ansi_counted<line_cells>('C');
constexpr std::array<AnsiControl, line_cells> ansi_left = ansi_counted<line_cells>('D');
constexpr std::array<AnsiControl, rest_row + 1> ansi_up = ansi_counted<rest_row + 1>('A');
constexpr std::array<AnsiControl, rest_row + 1> ansi_down = ansi_counted<rest_row + 1>('B');

// Every count of a table of counted motions from `from`, which has no entry for 0.
template <std::size_t Size>
void copy_counted(const std::array<AnsiControl, Size>& from, std::array<Capability, Size>& to)
{
    for (std::size_t count = 1; count < Size; ++count)
        to[count] = capability_of(from[count]);
}

// The shorter of a single step and the counted step for 1, or either where only one is there.
std::string_view shorter(std::string_view single, std::string_view counted_one)
{
    if (single.empty() || (!counted_one.empty() && counted_one.size() < single.size()))
        return counted_one;
    return single;
}

template <std::size_t Size>
void decide_counted(const std::array<Capability, Size>& from, const Capability& single,
                    std::array<std::string_view, Size>& to)
{
    for (std::size_t count = 1; count < Size; ++count)
        to[count] = sendable(from[count], longest_control);
    to[1] = shorter(sendable(single, longest_control), to[1]);
}

CursorMotions decide_motions(const TerminalEntry& entry)
{
    const MotionCapabilities& from = entry.motions;
    CursorMotions motions;
    for (std::size_t row = 0; row <= rest_row; ++row)
        for (std::size_t column = 0; column < line_cells; ++column)
            motions.cursor_address[row][column] =
                sendable(from.to_cell[row][column], longest_control);
    for (std::size_t column = 0; column < line_cells; ++column)
        motions.column_address[column] = sendable(from.to_column[column], longest_control);
    for (std::size_t row = 0; row <= rest_row; ++row)
        motions.row_address[row] = sendable(from.to_row[row], longest_control);
    decide_counted(from.parm_right, from.right, motions.right);
    decide_counted(from.parm_left, from.left, motions.left);
    decide_counted(from.parm_up, from.up, motions.up);
    // A line feed goes to column 0 as well where the driver adds a carriage return: that is a
    // motion of its own, not one row down.
    Capability down = from.down;
    if (entry.newline_returns && down.text == "\n")
        down = {};
    decide_counted(from.parm_down, down, motions.down);
    motions.carriage_return = sendable(from.to_line_start, longest_control);
    motions.insert_character = shorter(sendable(from.insert_one, longest_control),
                                       sendable(from.parm_insert_one, longest_control));
    motions.newline_returns = entry.newline_returns;
    return motions;
}

}  // namespace

TerminalEntry ansi_terminal(int rows)
{
    TerminalEntry entry;
    entry.kind = TerminalKind::described;
    entry.rows = rows;
    entry.erase_line.text = "\033[K";
    entry.erase_below.text = "\033[J";
    entry.home.text = "\033[H";
    entry.erase_screen.text = "\033[H\033[2J";
    entry.enter_reverse.text = "\033[7m";
    entry.leave_attributes.text = "\033[m";
    entry.hide_cursor.text = "\033[?25l";
    entry.show_cursor.text = "\033[?25h";
    MotionCapabilities& motions = entry.motions;
    for (std::size_t row = 0; row <= rest_row; ++row)
        for (std::size_t column = 0; column < line_cells; ++column)
            motions.to_cell[row][column] = capability_of(ansi_cursor_addresses[row][column]);
    copy_counted(ansi_right, motions.parm_right);
    copy_counted(ansi_left, motions.parm_left);
    copy_counted(ansi_up, motions.parm_up);
    copy_counted(ansi_down, motions.parm_down);
    motions.left.text = "\b";
    motions.to_line_start.text = "\r";
    return entry;
}

TerminalGlyphs terminal_glyphs(std::string_view acsc, bool alternate, bool reverse)
{
    TerminalGlyphs glyphs = lookalike_glyphs();
    for (std::size_t i = 0; i < drawing_glyphs.size(); ++i) {
        const Glyph& glyph = drawing_glyphs[i];
        if (glyph.reverse_blank && reverse) {
            glyphs[i] = {' ', GlyphMode::reverse};
        } else if (glyph.alternate_set_letter != '\0' && alternate) {
            const char byte = alternate_byte(acsc, glyph.alternate_set_letter);
            if (byte != '\0')
                glyphs[i] = {byte, GlyphMode::alternate};
        }
    }
    return glyphs;
}

TerminalControls decide_controls(const TerminalEntry& entry, bool utf8)
{
    TerminalControls controls;
    controls.rendition.encoding = utf8 ? Encoding::utf8 : Encoding::terminal_glyphs;
    // A whole frame sends its line starts itself where the driver does not.
    controls.rendition.line_end = entry.newline_returns ? "\n" : "\r\n";
    if (entry.kind == TerminalKind::hardcopy)
        return controls;
    TerminalEntry terminal =
        entry.kind == TerminalKind::unknown ? ansi_terminal(entry.rows) : entry;
    terminal.newline_returns = entry.newline_returns;
    if (terminal.rows > 0)
        controls.rows = std::min(terminal.rows, most_rows_scrolled);

    Rendition& rendition = controls.rendition;
    rendition.erase_line = sendable(terminal.erase_line, longest_control);
    rendition.erase_below = sendable(terminal.erase_below, longest_control);
    controls.home = sendable(terminal.home, longest_control);
    controls.erase_screen = sendable(terminal.erase_screen, longest_control);
    controls.show_cursor = sendable(terminal.show_cursor, longest_control);
    if (!controls.show_cursor.empty())
        controls.hide_cursor = sendable(terminal.hide_cursor, longest_control);
    controls.motions = decide_motions(terminal);
    if (utf8)
        return controls;

    const std::string_view enter_alternate = sendable(terminal.enter_alternate, longest_switch);
    const std::string_view leave_alternate = sendable(terminal.leave_alternate, longest_switch);
    const bool alternate = !enter_alternate.empty() && !leave_alternate.empty();
    if (alternate) {
        rendition.enter_alternate = enter_alternate;
        rendition.leave_alternate = leave_alternate;
        controls.enable_alternate = sendable(terminal.enable_alternate, longest_control);
    }
    const std::string_view enter_reverse = sendable(terminal.enter_reverse, longest_switch);
    const std::string_view leave = leave_reverse(terminal, enter_reverse);
    const bool reverse = !enter_reverse.empty() && !leave.empty();
    if (reverse) {
        rendition.enter_reverse = enter_reverse;
        rendition.leave_reverse = leave;
    }
    rendition.terminal_glyphs = terminal_glyphs(terminal.acsc, alternate, reverse);
    return controls;
}

void ControlText::append(std::string_view text)
{
    size_ += text.copy(bytes_.data() + size_, bytes_.size() - size_);
}

void ControlText::append_line_feeds(std::size_t count)
{
    for (; count > 0 && size_ < bytes_.size(); --count)
        bytes_[size_++] = '\n';
}

ControlText start_text(const TerminalControls& controls)
{
    ControlText text;
    text.append(controls.enable_alternate);
    text.append(controls.hide_cursor);
    const std::string_view top_left = between_frames(controls);
    if (top_left.empty())  // frames follow one another: nothing to scroll away
        return text;
    // From the top row, rows - 1 line feeds reach the bottom one and rows more scroll every
    // line of the screen into the history. Without home the cursor may stand lower: then a
    // few blank lines more go with them.
    const auto rows = static_cast<std::size_t>(controls.rows);
    text.append(controls.home);
    text.append_line_feeds(2 * rows - 1);
    text.append(top_left);
    return text;
}

std::string_view between_frames(const TerminalControls& controls)
{
    return controls.home.empty() ? controls.erase_screen : controls.home;
}

ControlText restore_text(const TerminalControls& controls)
{
    ControlText text;
    text.append(controls.rendition.leave_alternate);
    text.append(controls.rendition.leave_reverse);
    text.append(controls.show_cursor);
    text.append(controls.rendition.erase_below);
    return text;
}

}  // namespace locomotive
