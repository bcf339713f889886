// console.hpp - what the frame loop needs of its platform: a frame written, and the clear.
// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "picture.hpp"

namespace locomotive {

// The texts of one frame in the order they are written, each followed by a line end: the
// banner, the ruler, display lines 1 to 8 and the rail line.
inline constexpr std::size_t frame_text_count = 2 + picture_row_count + 1;
using FrameTexts = std::array<std::string_view, frame_text_count>;

// On the screen a frame covers 13 rows: the banner's three, the ruler, the display lines and
// the rail line. Its widest line, the ruler, has 80 columns.
inline constexpr std::size_t frame_line_count = 3 + 1 + picture_row_count + 1;
inline constexpr std::size_t frame_columns = ruler.size();

class Console {
public:
    Console() = default;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
    Console(Console&&) = delete;
    Console& operator=(Console&&) = delete;
    virtual ~Console() = default;

    // Writes the frame's texts, each with a line end. On a console or terminal the whole frame
    // is on the screen when this returns; otherwise it may wait for the clear. Failures are
    // ignored.
    virtual void write_frame(const FrameTexts& texts) = 0;

    // Empties the screen so that the next frame starts at its top-left corner. Where that cannot
    // be done the next frame simply follows the last one.
    virtual void clear() = 0;
};

// The console of this process, set up on first use. Each operating system has its own.
Console& process_console();

}  // namespace locomotive
