// terminfo_entry.hpp - the terminal's terminfo entry, read once into plain data.
// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>

#include "capabilities.hpp"
#include "terminal_controls.hpp"

namespace locomotive {

// The motions with parameters of the entry setupterm read, expanded when asked for with tparm,
// their delays such as $<5> made pad runs as `padding` has them, so that none reaches the
// screen as text. A motion whose entry takes a parameter as a string is left out.
class TerminfoMotions final : public ParameterisedCapabilities {
public:
    // Finds the motions in the entry; after setupterm.
    void read(const LinePadding& padding);

    [[nodiscard]] ControlString expand(Motion motion, std::size_t first,
                                       std::size_t second) const override;

private:
    // By Motion; nullptr where the entry lacks one or may not be given numbers.
    std::array<const char*, index_of(Motion::count)> raw_{};
    LinePadding padding_;
};

// What the environment says of the terminal: TERM, and the variables that xterm and mlterm set
// for their child.
TerminalIdentity terminal_identity();

// The entry of $TERM for the terminal on `fd`, every string's delays as pad runs as above, the
// line's output speed, and its lines and cols (curses gives the driver's where it knew them, else
// the entry's, else 24 by 80); the ANSI forms, and no size, where terminfo does not know the
// terminal. Its motions with parameters are those of `motions`, which it reads.
TerminalEntry read_terminfo_entry(int fd, TerminfoMotions& motions);

}  // namespace locomotive
