// capabilities.hpp - every terminfo capability the program uses, each with its kind and ANSI form.
// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console.hpp"
#include "frame_encoding.hpp"

namespace locomotive {

// The capabilities without parameters, read once. `count` is not one: it counts them.
enum class Cap : unsigned char {
    erase_line,
    erase_below,
    home,
    erase_screen,
    enter_alternate,
    leave_alternate,
    enable_alternate,
    enter_reverse,
    enter_standout,
    leave_standout,
    leave_attributes,
    hide_cursor,
    show_cursor,
    wrap_off,
    wrap_on,
    right,
    left,
    up,
    down,
    carriage_return,
    insert_one,
    count,
};

// The motions with parameters, expanded when sent. `count` is not one: it counts them.
enum class Motion : unsigned char {
    to_cell,
    to_column,
    to_row,
    right_by,
    left_by,
    up_by,
    down_by,
    insert_by,
    count,
};

// What else the program reads of an entry, never to send as it is: its numbers, its flags, and
// the strings it takes apart. `count` is not one: it counts them.
enum class Value : unsigned char {
    rows,
    cols,
    padding_speed,
    flow_control,
    waits_for_delays,
    pad_character,
    alternate_pairs,
    count,
};

constexpr std::size_t index_of(Cap capability)
{
    return static_cast<std::size_t>(capability);
}
constexpr std::size_t index_of(Value value)
{
    return static_cast<std::size_t>(value);
}
constexpr std::size_t index_of(Motion motion)
{
    return static_cast<std::size_t>(motion);
}

// What the program passes a capability: nothing, a count, a row or a column from 0, or a row
// and a column from 0.
enum class Parameters : unsigned char { none, count, line, cell };

constexpr std::size_t numbers_of(Parameters parameters)
{
    return parameters == Parameters::none ? 0 : parameters == Parameters::cell ? 2 : 1;
}

// A capability's terminfo name, and what a terminal that terminfo does not know gets for it:
// its whole ANSI form, with '#' for each number in it (a count as it is, a row or a column
// counted from 1), empty where such a terminal may lack it.
struct StringRow {
    Cap capability;
    std::string_view terminfo;
    std::string_view ansi;
};
struct MotionRow {
    Motion motion;
    Parameters parameters;
    std::string_view terminfo;
    std::string_view ansi;
};

// A value's kind, as terminfo keeps it, and its terminfo name.
enum class ValueKind : unsigned char { number, flag, string };
struct ValueRow {
    Value value;
    ValueKind kind;
    std::string_view terminfo;
};

inline constexpr std::array<ValueRow, index_of(Value::count)> value_rows{{
    {Value::rows, ValueKind::number, "lines"},
    {Value::cols, ValueKind::number, "cols"},
    {Value::padding_speed, ValueKind::number, "pb"},      // the speed from which padding is due
    {Value::flow_control, ValueKind::flag, "xon"},        // flow control: no padding at all
    {Value::waits_for_delays, ValueKind::flag, "npc"},    // curses waits instead of padding
    {Value::pad_character, ValueKind::string, "pad"},     // its first byte; NUL without it
    {Value::alternate_pairs, ValueKind::string, "acsc"},  // taken apart into glyph bytes
}};

inline constexpr std::array<StringRow, index_of(Cap::count)> string_rows{{
    {Cap::erase_line, "el", "\033[K"},
    {Cap::erase_below, "ed", "\033[J"},
    {Cap::home, "home", "\033[H"},
    {Cap::erase_screen, "clear", "\033[H\033[2J"},
    {Cap::enter_alternate, "smacs", ""},
    {Cap::leave_alternate, "rmacs", ""},
    {Cap::enable_alternate, "enacs", ""},
    {Cap::enter_reverse, "rev", "\033[7m"},
    {Cap::enter_standout, "smso", ""},
    {Cap::leave_standout, "rmso", ""},
    {Cap::leave_attributes, "sgr0", "\033[m"},
    {Cap::hide_cursor, "civis", "\033[?25l"},
    {Cap::show_cursor, "cnorm", "\033[?25h"},
    {Cap::wrap_off, "rmam", "\033[?7l"},
    {Cap::wrap_on, "smam", "\033[?7h"},
    {Cap::right, "cuf1", ""},
    {Cap::left, "cub1", "\b"},
    {Cap::up, "cuu1", ""},
    {Cap::down, "cud1", ""},
    {Cap::carriage_return, "cr", "\r"},
    {Cap::insert_one, "ich1", ""},
}};

inline constexpr std::array<MotionRow, index_of(Motion::count)> motion_rows{{
    {Motion::to_cell, Parameters::cell, "cup", "\033[#;#H"},
    {Motion::to_column, Parameters::line, "hpa", ""},
    {Motion::to_row, Parameters::line, "vpa", ""},
    {Motion::right_by, Parameters::count, "cuf", "\033[#C"},
    {Motion::left_by, Parameters::count, "cub", "\033[#D"},
    {Motion::up_by, Parameters::count, "cuu", "\033[#A"},
    {Motion::down_by, Parameters::count, "cud", "\033[#B"},
    {Motion::insert_by, Parameters::count, "ich", ""},
}};

namespace detail {

constexpr std::size_t numbers_in(std::string_view ansi)
{
    std::size_t count = 0;
    for (const char c : ansi)
        count += c == '#' ? 1 : 0;  // cppcheck-suppress useStlAlgorithm
    return count;
}

// Each row where its enumerator says, so that a row out of place, or an enumerator without
// one (a row left value-initialised), does not compile; and each ANSI form with the numbers
// its kind passes.
constexpr bool rows_in_order()
{
    for (std::size_t at = 0; at < string_rows.size(); ++at) {
        if (index_of(string_rows[at].capability) != at || numbers_in(string_rows[at].ansi) != 0)
            return false;
    }
    for (std::size_t at = 0; at < value_rows.size(); ++at) {
        if (index_of(value_rows[at].value) != at || value_rows[at].terminfo.empty())
            return false;
    }
    for (std::size_t at = 0; at < motion_rows.size(); ++at) {
        const MotionRow& row = motion_rows[at];
        if (index_of(row.motion) != at || row.parameters == Parameters::none ||
            row.terminfo.empty() ||
            (!row.ansi.empty() && numbers_in(row.ansi) != numbers_of(row.parameters)))
            return false;
    }
    return true;
}

}  // namespace detail

static_assert(detail::rows_in_order(),
              "every capability has its own row, in the order of its enumerator");

constexpr const MotionRow& row_of(Motion motion)
{
    return motion_rows[index_of(motion)];
}
constexpr const ValueRow& row_of(Value value)
{
    return value_rows[index_of(value)];
}

// A terminal's motions with parameters, expanded when asked for: empty where the terminal
// lacks one, where its expansion does not fit, or where its entry takes for a string what the
// program passes as a number.
class ParameterisedCapabilities {
public:
    ParameterisedCapabilities() = default;
    ParameterisedCapabilities(const ParameterisedCapabilities&) = delete;
    ParameterisedCapabilities& operator=(const ParameterisedCapabilities&) = delete;
    ParameterisedCapabilities(ParameterisedCapabilities&&) = delete;
    ParameterisedCapabilities& operator=(ParameterisedCapabilities&&) = delete;
    virtual ~ParameterisedCapabilities() = default;

    // `motion` with `first` (and `second`, for to_cell).
    [[nodiscard]] virtual ControlString expand(Motion motion, std::size_t first,
                                               std::size_t second) const = 0;
};

// The length of each motion with parameters for every number a frame can need, its pad
// characters included, worked out once with the controls; 0 where there is no such motion (none
// is empty).
struct MotionCosts {
    using Length = std::uint32_t;
    using Lengths = std::array<Length, frame_columns + 1>;  // by row, column or count
    std::array<std::array<Length, frame_columns>, cursor_rest_row + 1> to_cell{};
    Lengths to_column{};
    Lengths to_row{};
    Lengths right_by{};
    Lengths left_by{};
    Lengths up_by{};
    Lengths down_by{};
};

// How updates reach the cells they change. Rows by steps from where the cursor stands wherever
// the steps reach every cell, not by addresses, which count from the screen's top: a terminal
// that resizes before it has read a frame moves the cursor with the lines it pulls back from its
// history or pushes into it, and the frame moves with them, so the steps still find the frame's
// cells where addresses would draw over the user's lines.
enum class CellReach : unsigned char {
    none,       // neither steps nor cup reach every cell: every frame is drawn whole
    steps,      // a row up and down, and along a row both ways
    addresses,  // cup, where the steps do not reach every cell; steps where they are shorter
};

// The cursor motions of a terminal, ready to send (with their padding), empty where it lacks
// one; those with parameters are weighed by their costs and expanded only when sent.
struct CursorMotions {
    // The motions with parameters: none at all where null.
    const ParameterisedCapabilities* parameterised = nullptr;
    ControlString right;             // the shorter of cuf1 and cuf with 1
    ControlString left;              // the shorter of cub1 and cub with 1
    ControlString up;                // the shorter of cuu1 and cuu with 1
    ControlString down;              // the shorter of cud1 (where not a line feed) and cud with 1
    ControlString carriage_return;   // cr
    ControlString insert_character;  // the shorter of ich1 and ich with 1
    // A line feed goes to column 0 of the next row: the terminal driver's ONLCR.
    bool newline_returns = false;
    // Where a carriage return (or a line feed that brings one) costs the terminal more than the
    // motions that do without it: updates then never send one.
    bool returns_cost_more = false;
    MotionCosts costs;
    CellReach reach = CellReach::none;  // decided with the costs: cell_reach
};

// The motion `motion` with its parameters, or nothing where the terminal has no such motion.
inline ControlString expand(const CursorMotions& motions, Motion motion, std::size_t first,
                            std::size_t second = 0)
{
    return motions.parameterised != nullptr ? motions.parameterised->expand(motion, first, second)
                                            : ControlString{};
}

}  // namespace locomotive
