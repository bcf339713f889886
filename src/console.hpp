// console.hpp - the two things the frame loop needs of its platform: line writes and the clear.
#pragma once

#include <string_view>

namespace locomotive {

class Console {
public:
    Console() = default;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
    Console(Console&&) = delete;
    Console& operator=(Console&&) = delete;
    virtual ~Console() = default;

    // Writes `text` and a line end. On a console or terminal the line is on the screen when
    // this returns; otherwise standard output's ordinary buffering applies. Failures are ignored.
    virtual void write_line(std::string_view text) = 0;

    // Empties the screen so that the next text starts at its top-left corner. Where that cannot
    // be done the next frame simply follows the last one.
    virtual void clear() = 0;
};

// The console of this process, set up on first use. Each operating system has its own.
Console& process_console();

}  // namespace locomotive
