// frame_loop.cpp - the animation: passes of frames, each paced by a busy countdown.
// SPDX-License-Identifier: MIT
#include "frame_loop.hpp"

#include <cstddef>

namespace locomotive {

void fill_window(std::int32_t scroll_offset, DisplayLines& display_lines)
{
    for (std::size_t row = 0; row < picture_row_count; ++row) {
        for (std::size_t column = 0; column < window_width; ++column) {
            const std::size_t picture_column = static_cast<std::size_t>(scroll_offset) + column;
            // A blank, not what the previous frame left: the last frame of a pass fills these
            // columns with the locomotive.
            display_lines[row][column] =
                picture_column < picture_width ? picture_rows[row][picture_column] : ' ';
        }
    }
}

FrameTexts frame_texts(const DisplayLines& display_lines)
{
    FrameTexts texts{banner, as_text(ruler)};
    for (std::size_t row = 0; row < picture_row_count; ++row)
        texts[2 + row] = as_text(display_lines[row]);
    texts.back() = as_text(rail_line);
    return texts;
}

// Never inlined, and aligned, so that the few bytes of the loop lie in one 64-byte block
// wherever the linker puts the code: a loop that straddles two runs markedly slower on some
// processors, so every build would pace differently.
[[gnu::noinline, gnu::aligned(64)]] void pause_countdown(std::int32_t steps)
{
    // volatile keeps every step: the countdown has no effect but the time it takes.
    volatile std::int32_t countdown = steps;
    count_down(countdown);
}

void play_frame(std::int32_t scroll_offset, DisplayLines& display_lines, Console& console,
                std::int32_t steps)
{
    fill_window(scroll_offset, display_lines);
    console.show_frame(frame_texts(display_lines));
    pause_countdown(steps);
    console.end_frame();
}

void run_animation(Console& console, std::int32_t steps)
{
    DisplayLines display_lines{};  // every cell filled by each frame's fill_window
    for (;;) {
        for (std::int32_t scroll_offset = first_scroll_offset; scroll_offset > 0; --scroll_offset)
            play_frame(scroll_offset, display_lines, console, steps);
    }
}

}  // namespace locomotive
