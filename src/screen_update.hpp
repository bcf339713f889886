// screen_update.hpp - a frame drawn as only what differs from the screen the last one left.
// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "console.hpp"
#include "frame_encoding.hpp"

namespace locomotive {

// After each frame the cursor rests at column 0 of the row under the rail line.
inline constexpr std::size_t rest_row = frame_line_count;

// A screen line's model holds the frame's columns and one cell more that stands for every
// column from 80 on, in a wider terminal.
inline constexpr std::size_t line_cells = frame_columns + 1;

// The cursor motions of a terminal, ready to send (padding carried out), empty where it lacks
// one. The parameterised ones are given for every value a frame can need.
struct CursorMotions {
    using RowTable = std::array<std::string_view, rest_row + 1>;   // rows or counts 0 to 13
    using ColumnTable = std::array<std::string_view, line_cells>;  // columns or counts 0 to 80
    std::array<ColumnTable, rest_row + 1> cursor_address;          // cup, [row][column]
    ColumnTable column_address;                                    // hpa
    RowTable row_address;                                          // vpa
    ColumnTable right;  // [n]: n columns right (cuf); [1] the shorter of cuf1 and cuf
    ColumnTable left;   // cub, [1] the shorter of cub1 and cub
    RowTable up;        // cuu, [1] the shorter of cuu1 and cuu
    RowTable down;      // cud, [1] the shorter of cud1 (where it is not a line feed) and cud
    std::string_view carriage_return;   // cr
    std::string_view insert_character;  // the shorter of ich1 and ich with 1
    // A line feed goes to column 0 of the next row: the terminal driver's ONLCR, which the
    // whole frame relies on too.
    bool newline_returns = false;
};

// Whether frames can be drawn by moving the cursor: where the terminal has cup. An entry of the
// table may still be missing (too long to send); the update then moves otherwise, and where
// it finds no way, draws the whole frame.
bool can_address(const CursorMotions& motions);

// One screen row as its code page 437 cells.
using ScreenLine = std::array<char, line_cells>;

// The frame lines as the screen shows them after the last frame, where that is known: not
// before the first frame, nor after someone else wrote on the screen or resized it.
struct ScreenModel {
    std::array<ScreenLine, frame_line_count> lines{};
    bool known = false;
};

// Where a frame's bytes go: a frame however it is drawn fits.
using UpdateBuffer = FrameBuffer;

// The bytes that bring the screen from `screen` to the frame of `texts`, with the cursor at
// its rest afterwards, and `screen` updated to match. Where the screen is not known, the
// window is smaller than the frame, or the terminal cannot address the cursor, that is the
// whole frame after `redraw_prefix` (which brings the cursor to the top-left corner), cut to
// what fits in `window`; otherwise only what differs, with the motions, characters, switches
// and erases of fewest bytes that give the same screen.
std::string_view update_screen(const FrameTexts& texts, const Rendition& rendition,
                               const CursorMotions& motions, WindowSize window, ScreenModel& screen,
                               UpdateBuffer& out, std::string_view redraw_prefix);

// The screen lines of a frame: its texts split at their line ends, blank to the right.
std::array<ScreenLine, frame_line_count> frame_lines(const FrameTexts& texts);

}  // namespace locomotive
