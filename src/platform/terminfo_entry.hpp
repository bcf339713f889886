// terminfo_entry.hpp - the terminal's terminfo entry, read once into plain data.
// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>

#include "terminal_controls.hpp"

namespace locomotive {

// Where the entry's strings are kept: it must outlive the entry that points into it. Room for
// the plain capabilities at their longest, and for the cursor motions at 40 bytes each, padding
// included (a pty's 38,400 baud turns vt100's 5 ms after cup into 19 bytes); a motion that
// finds no room is read as too long, and never sent.
struct TerminfoStrings {
    std::array<char, 16 * (longest_control + 1) + std::size_t{1'600} * 40> bytes{};
    std::size_t used = 0;
};

// The window of the terminal on `fd` as its driver has it now; 0 by 0 where it does not know.
WindowSize window_size(int fd);

// The entry of $TERM for the terminal on `fd`, every string through tputs so that padding such
// as $<2> is carried out and never reaches the screen as text, and the window's rows as its
// driver gives them.
TerminalEntry read_terminfo_entry(int fd, TerminfoStrings& strings);

}  // namespace locomotive
