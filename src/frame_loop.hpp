// frame_loop.hpp - scrolls the picture through the window, frame after frame, for ever.
// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

#include "console.hpp"
#include "picture.hpp"

namespace locomotive {

// Picture column shown at screen column 0 in the first frame of a pass; the pass ends after
// offset 1, so it has this many frames.
inline constexpr std::int32_t first_scroll_offset = 243;
// The steps of the pause countdown that paces every frame of the program.
inline constexpr std::int32_t pause_steps = 10'000'000;

using DisplayLine = std::array<char, window_width>;
using DisplayLines = std::array<DisplayLine, picture_row_count>;

// Fills every display line with its picture row seen through the window at `scroll_offset`.
// Screen columns past the end of the picture are blank.
void fill_window(std::int32_t scroll_offset, DisplayLines& display_lines);

// The texts of a frame showing `display_lines`: banner, ruler, the display lines, rail line.
FrameTexts frame_texts(const DisplayLines& display_lines);

// Counts `countdown` down to 0 by ones: the pause's loop, which a test also runs on a counter
// that keeps its steps.
template <typename Countdown>
void count_down(Countdown& countdown)
{
    while (countdown > 0)
        countdown = countdown - 1;
}

// Counts down from `steps` to 0: the only pacing of the animation.
void pause_countdown(std::int32_t steps);

// One frame: banner, ruler, the display lines for `scroll_offset`, rail line; its pause of
// `steps`; its end.
void play_frame(std::int32_t scroll_offset, DisplayLines& display_lines, Console& console,
                std::int32_t steps);

// Passes of first_scroll_offset frames, one after another, each frame paused for `steps`, until
// the process is interrupted. The program's main gives pause_steps; only a test build gives
// fewer.
[[noreturn]] void run_animation(Console& console, std::int32_t steps);

}  // namespace locomotive
