// terminfo_entry.cpp - the one place that asks terminfo anything; all decisions come after.
// SPDX-License-Identifier: MIT
#include "terminfo_entry.hpp"

#include <cstdlib>
#include <string_view>

#include <unistd.h>

// Last: term.h defines a macro for every terminfo capability name. curses.h, for baudrate,
// without its macros for the functions of curses' screens.
#define NCURSES_NOMACROS
#include <curses.h>
#include <term.h>

namespace locomotive {

namespace {

// `name` as the C string that the terminfo functions take; older curses declare them with a
// non-const parameter.
std::array<char, 8> terminfo_name(std::string_view name)
{
    std::array<char, 8> buffer{};
    name.copy(buffer.data(), buffer.size() - 1);
    return buffer;
}

// The string capability `name`, raw, or nullptr where the terminal lacks it (or terminfo has no
// string of that name, for which tigetstr returns (char*)-1).
const char* raw_capability(std::string_view name)
{
    std::array<char, 8> name_buffer = terminfo_name(name);
    const char* raw = tigetstr(name_buffer.data());
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)
    return raw == reinterpret_cast<const char*>(-1) ? nullptr : raw;
}

// The entry's `value`, each by its kind: a number as terminfo has it (negative where absent or
// cancelled), or 0 and more (0 for those); a flag; a raw string (nullptr where absent). Asked
// as another kind, absent.
int terminfo_number(Value value)
{
    const ValueRow& row = row_of(value);
    std::array<char, 8> name = terminfo_name(row.terminfo);
    return row.kind == ValueKind::number ? tigetnum(name.data()) : -1;
}

int number(Value value)
{
    const int number = terminfo_number(value);
    return number > 0 ? number : 0;
}

bool flag(Value value)
{
    const ValueRow& row = row_of(value);
    std::array<char, 8> name = terminfo_name(row.terminfo);
    return row.kind == ValueKind::flag && tigetflag(name.data()) > 0;
}

const char* raw_string(Value value)
{
    const ValueRow& row = row_of(value);
    return row.kind == ValueKind::string ? raw_capability(row.terminfo) : nullptr;
}

// Whether the terminal needs the padding its entry gives, as curses decides for its own
// output: not where it has flow control (xon), nor below the speed from which the entry asks
// for padding (pb; an entry without one asks at every speed).
bool padding_needed(std::size_t speed)
{
    const int from = terminfo_number(Value::padding_speed);  // negative: at every speed
    return !flag(Value::flow_control) && from != 0 &&
           static_cast<long long>(speed) >= static_cast<long long>(from);
}

// How the line takes the entry's delays: as pad characters (pc, else NUL) at its speed, where
// the entry has any to send (not npc, where curses would wait instead, which one write of a
// frame cannot).
LinePadding line_padding(std::size_t speed)
{
    LinePadding padding;
    padding.needed = padding_needed(speed);
    padding.speed = flag(Value::waits_for_delays) ? 0 : speed;
    const char* pad = raw_string(Value::pad_character);
    padding.character = pad != nullptr ? *pad : '\0';
    return padding;
}

// Whether `raw` pops a parameter as a string (%s, or %l for its length): tparm would then
// read the number the program passes as a pointer. Later ncurses tell the types themselves
// (tiscan_s); the 6.4 of Debian 12 (patch 20221231) and the 6.2 of Debian 11 do not, so the
// program looks itself, and refuses any such conversion wherever it stands.
bool takes_a_string(std::string_view raw)
{
    constexpr std::string_view flags_and_width = ":-+# .0123456789";
    for (std::size_t at = raw.find('%'); at != std::string_view::npos; at = raw.find('%', at)) {
        ++at;
        if (at < raw.size() && raw[at] == '%') {  // a percent sign itself
            ++at;
            continue;
        }
        while (at < raw.size() && flags_and_width.find(raw[at]) != std::string_view::npos)
            ++at;
        if (at < raw.size() && (raw[at] == 's' || raw[at] == 'l'))
            return true;
    }
    return false;
}

// `raw` as the terminal must receive it: its delays as pad runs where the terminal needs them,
// else left out but for those the entry says are needed always; nothing where it does not fit.
ControlString control_from(const char* raw, const LinePadding& padding)
{
    return raw != nullptr ? with_pad_runs(raw, padding) : ControlString{};
}

}  // namespace

void TerminfoMotions::read(const LinePadding& padding)
{
    padding_ = padding;
    for (const MotionRow& row : motion_rows) {
        const char* raw = raw_capability(row.terminfo);
        raw_[index_of(row.motion)] = raw != nullptr && !takes_a_string(raw) ? raw : nullptr;
    }
}

ControlString TerminfoMotions::expand(Motion motion, std::size_t first, std::size_t second) const
{
    const char* raw = raw_[index_of(motion)];
    if (raw == nullptr)
        return {};
    // Nine parameters, as curses' tparm takes where it is not variadic.
    // NOLINTBEGIN(cppcoreguidelines-pro-type-vararg): terminfo's only way to fill them in
    const char* raw_expanded =
        tparm(raw, static_cast<long>(first), static_cast<long>(second), 0L, 0L, 0L, 0L, 0L, 0L, 0L);
    // NOLINTEND(cppcoreguidelines-pro-type-vararg)
    return control_from(raw_expanded, padding_);
}

TerminalIdentity terminal_identity()
{
    // NOLINTBEGIN(concurrency-mt-unsafe): read once, before any other thread could be
    const char* term = std::getenv("TERM");
    TerminalIdentity identity;
    identity.term = term != nullptr ? term : "";
    identity.xterm_version = std::getenv("XTERM_VERSION") != nullptr;
    identity.mlterm = std::getenv("MLTERM") != nullptr;
    // NOLINTEND(concurrency-mt-unsafe)
    return identity;
}

TerminalEntry read_terminfo_entry(int fd, TerminfoMotions& motions)
{
    int status = 0;
    // setupterm returns OK (0) with an entry; otherwise a status of 1 means a hardcopy
    // terminal, anything else one that terminfo does not know (or $TERM unset).
    if (setupterm(nullptr, fd, &status) != 0) {
        // No entry, so no size of its own: the driver's is asked every frame.
        TerminalEntry entry = ansi_terminal(0);
        entry.hardcopy = status == 1;
        return entry;
    }
    TerminalEntry entry;
    entry.rows = number(Value::rows);
    entry.cols = number(Value::cols);
    // The output speed of the driver's settings that setupterm read, as curses counts padding
    // for it; ERR (negative) where it knows no such speed.
    const int speed = baudrate();
    entry.line_speed = speed > 0 ? static_cast<std::size_t>(speed) : 0;
    const LinePadding padding = line_padding(entry.line_speed);
    for (const StringRow& row : string_rows)
        capability(entry, row.capability) = control_from(raw_capability(row.terminfo), padding);
    // Never sent as it is: only the bytes it pairs with letters are, one by one.
    const char* acsc = raw_string(Value::alternate_pairs);
    entry.acsc = acsc != nullptr ? acsc : "";
    motions.read(padding);
    entry.parameterised = &motions;
    return entry;
}

}  // namespace locomotive
