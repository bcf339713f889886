// terminfo_entry.cpp - the one place that asks terminfo anything; all decisions come after.
// SPDX-License-Identifier: MIT
#include "terminfo_entry.hpp"

#include <string_view>

#include <sys/ioctl.h>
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

Capability expanded(std::string_view name, TerminfoStrings& strings)
{
    const char* raw = raw_capability(name);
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

// The window's rows as the terminal driver has them, 0 where it does not know.
int driver_rows(int fd)
{
    winsize size{};
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): ioctl is the driver's only interface
    return ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_row : 0;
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

TerminalEntry read_terminfo_entry(int fd, TerminfoStrings& strings)
{
    TerminalEntry entry;
    int status = 0;
    // setupterm returns OK (0) with an entry; otherwise a status of 1 means a hardcopy
    // terminal, anything else one that terminfo does not know (or $TERM unset).
    if (setupterm(nullptr, fd, &status) != 0) {
        entry.kind = status == 1 ? TerminalKind::hardcopy : TerminalKind::unknown;
        entry.rows = driver_rows(fd);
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
    return entry;
}

}  // namespace locomotive
