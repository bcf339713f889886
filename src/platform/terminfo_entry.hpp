// terminfo_entry.hpp - the terminal's terminfo entry, read once into plain data.
// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include "capabilities.hpp"
#include "terminal_controls.hpp"

namespace locomotive {

// The motions with parameters of the entry setupterm read, expanded when asked for with tparm,
// then tputs, so that padding such as $<5> is carried out and never reaches the screen as text.
class TerminfoMotions final : public ParameterisedCapabilities {
public:
    // Finds the motions in the entry; after setupterm.
    void read();

    [[nodiscard]] ControlString expand(Cap capability, std::size_t first,
                                       std::size_t second) const override;

private:
    // By Cap, less those without parameters; nullptr where the entry lacks one.
    std::array<const char*, capability_count - plain_capability_count> raw_{};
};

// The window of the terminal on `fd` as its driver has it now; 0 by 0 where it does not know.
WindowSize window_size(int fd);

// Whether the driver of the terminal on `fd` sends a line feed as CR LF (ONLCR) now.
bool line_feed_returns(int fd);

// The entry of $TERM for the terminal on `fd`, every string through tputs as above, and its
// lines and cols (curses gives the driver's where it knew them, else the entry's, else 24 by
// 80); the ANSI forms, and no size, where terminfo does not know the terminal. Its motions with
// parameters are those of `motions`, which it reads.
TerminalEntry read_terminfo_entry(int fd, TerminfoMotions& motions);

}  // namespace locomotive
