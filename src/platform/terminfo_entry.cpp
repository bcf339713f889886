// terminfo_entry.cpp - the one place that asks terminfo anything; all decisions come after.
// SPDX-License-Identifier: MIT
#include "terminfo_entry.hpp"

#include <string_view>

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

// Last: term.h defines a macro for every terminfo capability name.
#include <term.h>

namespace locomotive {

namespace {

// Where tputs puts what it expands. Its output function takes no context, so this is the one
// place it can reach; it is set only while a capability is expanded, before any frame.
struct Expansion {
    TerminfoStrings* strings = nullptr;
    std::size_t start = 0;
    bool too_long = false;
};
Expansion expansion;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

int put_expanded_byte(int byte)
{
    TerminfoStrings& strings = *expansion.strings;
    if (strings.used - expansion.start > longest_control || strings.used == strings.bytes.size()) {
        expansion.too_long = true;
        return byte;
    }
    strings.bytes[strings.used++] = static_cast<char>(byte);
    return byte;
}

// The string capability `name`, raw, or nullptr where the terminal lacks it.
const char* raw_capability(std::string_view name)
{
    // Older curses declare tigetstr with a non-const parameter. For a string capability it
    // returns nullptr when absent, never the (char*)-1 it keeps for other kinds of capability.
    std::array<char, 8> name_buffer{};
    name.copy(name_buffer.data(), name_buffer.size() - 1);
    return tigetstr(name_buffer.data());
}

// `raw` with its padding carried out, kept in `strings`.
Capability expanded_text(const char* raw, TerminfoStrings& strings)
{
    if (raw == nullptr)
        return {};
    expansion = {&strings, strings.used, false};
    (void)tputs(raw, 1, put_expanded_byte);
    const std::size_t start = expansion.start;
    if (expansion.too_long) {
        strings.used = start;
        return {{}, true};
    }
    return {{strings.bytes.data() + start, strings.used - start}, false};
}

Capability expanded(std::string_view name, TerminfoStrings& strings)
{
    return expanded_text(raw_capability(name), strings);
}

// The parameterised capability `name` for the values given, then expanded.
Capability expanded(std::string_view name, long first, long second, TerminfoStrings& strings)
{
    const char* raw = raw_capability(name);
    if (raw == nullptr)
        return {};
    // Nine parameters, as curses' tparm takes where it is not variadic.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): terminfo's only way to fill them in
    return expanded_text(tparm(raw, first, second, 0L, 0L, 0L, 0L, 0L, 0L, 0L), strings);
}

// `name` for every count of `table` but 0.
template <std::size_t Size>
void expanded_counts(std::string_view name, std::array<Capability, Size>& table,
                     TerminfoStrings& strings)
{
    for (std::size_t count = 1; count < Size; ++count)
        table[count] = expanded(name, static_cast<long>(count), 0, strings);
}

MotionCapabilities read_motions(TerminfoStrings& strings)
{
    MotionCapabilities motions;
    // cup last: where room runs out, only some of its many entries are missing.
    for (std::size_t column = 0; column < frame_columns; ++column)
        motions.to_column[column] = expanded("hpa", static_cast<long>(column), 0, strings);
    for (std::size_t row = 0; row <= cursor_rest_row; ++row)
        motions.to_row[row] = expanded("vpa", static_cast<long>(row), 0, strings);
    expanded_counts("cuf", motions.parm_right, strings);
    expanded_counts("cub", motions.parm_left, strings);
    expanded_counts("cuu", motions.parm_up, strings);
    expanded_counts("cud", motions.parm_down, strings);
    motions.right = expanded("cuf1", strings);
    motions.left = expanded("cub1", strings);
    motions.up = expanded("cuu1", strings);
    motions.down = expanded("cud1", strings);
    motions.to_line_start = expanded("cr", strings);
    motions.insert_one = expanded("ich1", strings);
    motions.parm_insert_one = expanded("ich", 1, 0, strings);
    for (std::size_t row = 0; row <= cursor_rest_row; ++row)
        for (std::size_t column = 0; column < frame_columns; ++column)
            motions.to_cell[row][column] =
                expanded("cup", static_cast<long>(row), static_cast<long>(column), strings);
    return motions;
}

// Whether the driver sends a line feed as CR LF, as the frames' line ends need.
bool newline_returns(int fd)
{
    termios settings{};
    return tcgetattr(fd, &settings) == 0 && (settings.c_oflag & OPOST) != 0 &&
           (settings.c_oflag & ONLCR) != 0;
}

int driver_rows(int fd)
{
    return static_cast<int>(window_size(fd).rows);
}

int window_rows(int fd)
{
    if (const int rows = driver_rows(fd); rows > 0)
        return rows;
    std::array<char, 8> name{"lines"};
    const int count = tigetnum(name.data());
    return count > 0 ? count : 0;
}

}  // namespace

WindowSize window_size(int fd)
{
    winsize size{};
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): ioctl is the driver's only interface
    if (ioctl(fd, TIOCGWINSZ, &size) != 0)
        return {};
    return {size.ws_row, size.ws_col};
}

TerminalEntry read_terminfo_entry(int fd, TerminfoStrings& strings)
{
    TerminalEntry entry;
    int status = 0;
    // setupterm returns OK (0) with an entry; otherwise a status of 1 means a hardcopy
    // terminal, anything else one that terminfo does not know (or $TERM unset).
    if (setupterm(nullptr, fd, &status) != 0) {
        entry.kind = status == 1 ? TerminalKind::hardcopy : TerminalKind::unknown;
        entry.rows = driver_rows(fd);
        entry.newline_returns = newline_returns(fd);
        return entry;
    }
    entry.kind = TerminalKind::described;
    entry.rows = window_rows(fd);
    entry.erase_line = expanded("el", strings);
    entry.erase_below = expanded("ed", strings);
    entry.home = expanded("home", strings);
    entry.erase_screen = expanded("clear", strings);
    entry.enter_alternate = expanded("smacs", strings);
    entry.leave_alternate = expanded("rmacs", strings);
    entry.enable_alternate = expanded("enacs", strings);
    entry.enter_reverse = expanded("rev", strings);
    entry.enter_standout = expanded("smso", strings);
    entry.leave_standout = expanded("rmso", strings);
    entry.leave_attributes = expanded("sgr0", strings);
    entry.hide_cursor = expanded("civis", strings);
    entry.show_cursor = expanded("cnorm", strings);
    // Never sent as it is: only the bytes it pairs with letters are, one by one.
    const char* acsc = raw_capability("acsc");
    entry.acsc = acsc != nullptr ? acsc : "";
    entry.motions = read_motions(strings);
    entry.newline_returns = newline_returns(fd);
    return entry;
}

}  // namespace locomotive
