// capabilities.hpp - every terminfo capability the program uses, named once, and the ANSI forms.
// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "frame_encoding.hpp"

namespace locomotive {

// The capabilities the program asks of a terminal: those without parameters, read once, then
// the motions with parameters, expanded whenever one is asked for.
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
    right,
    left,
    up,
    down,
    carriage_return,
    insert_one,
    to_cell,  // the first with parameters: row, then column, both from 0
    to_column,
    to_row,
    right_by,  // one parameter: how many
    left_by,
    up_by,
    down_by,
    insert_by,
};
constexpr std::size_t index_of(Cap capability)
{
    return static_cast<std::size_t>(capability);
}

inline constexpr std::size_t capability_count = index_of(Cap::insert_by) + 1;
inline constexpr std::size_t plain_capability_count = index_of(Cap::to_cell);

// A capability's terminfo name, and what a terminal that terminfo does not know gets for it:
// the ANSI form, empty where such a terminal may lack it. Where there are parameters that is
// the final byte of ESC [ count final, or ESC [ row ; column H with both counted from 1.
struct CapabilityName {
    std::string_view terminfo;
    std::string_view ansi;
};
inline constexpr std::array<CapabilityName, capability_count> capability_names{{
    {"el", "\033[K"},
    {"ed", "\033[J"},
    {"home", "\033[H"},
    {"clear", "\033[H\033[2J"},
    {"smacs", ""},
    {"rmacs", ""},
    {"enacs", ""},
    {"rev", "\033[7m"},
    {"smso", ""},
    {"rmso", ""},
    {"sgr0", "\033[m"},
    {"civis", "\033[?25l"},
    {"cnorm", "\033[?25h"},
    {"cuf1", ""},
    {"cub1", "\b"},
    {"cuu1", ""},
    {"cud1", ""},
    {"cr", "\r"},
    {"ich1", ""},
    {"cup", "H"},
    {"hpa", ""},
    {"vpa", ""},
    {"cuf", "C"},
    {"cub", "D"},
    {"cuu", "A"},
    {"cud", "B"},
    {"ich", ""},
}};

// One control string as a terminal must receive it, padding carried out. One that does not
// fit is left out: the program never sends anything longer.
using ControlString = BoundedText<char, longest_control>;

// A terminal's capabilities with parameters, expanded when asked for: empty where the terminal
// lacks one, or where its expansion does not fit.
class ParameterisedCapabilities {
public:
    ParameterisedCapabilities() = default;
    ParameterisedCapabilities(const ParameterisedCapabilities&) = delete;
    ParameterisedCapabilities& operator=(const ParameterisedCapabilities&) = delete;
    ParameterisedCapabilities(ParameterisedCapabilities&&) = delete;
    ParameterisedCapabilities& operator=(ParameterisedCapabilities&&) = delete;
    virtual ~ParameterisedCapabilities() = default;

    // `capability`, one of those from to_cell on, with `first` (and `second`, for to_cell).
    [[nodiscard]] virtual ControlString expand(Cap capability, std::size_t first,
                                               std::size_t second) const = 0;
};

}  // namespace locomotive
