// frame_write.cpp - times how long the console takes to take one frame.
// Writes frames to this process's console as the animation does, without pause or end, and
// reports on standard error the median and the slowest time a frame's write took, then how
// many times the motions were expanded (tparm) deciding the controls and a frame.
// SPDX-License-Identifier: MIT
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <iostream>

#include "console.hpp"
#include "frame_loop.hpp"
#include "motion_expansions.hpp"

int main()
{
    using namespace locomotive;
    constexpr std::size_t frames = 300;
    Console& console = process_console();
    DisplayLines display_lines{};
    std::array<double, frames> microseconds{};
    for (std::size_t frame = 0; frame < frames; ++frame) {
        fill_window(static_cast<std::int32_t>(first_scroll_offset - frame % 243), display_lines);
        const FrameTexts texts = frame_texts(display_lines);
        const auto start = std::chrono::steady_clock::now();
        console.show_frame(texts);
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        microseconds.at(frame) = took.count();
    }
    std::sort(microseconds.begin(), microseconds.end());
    std::cerr << "frame write: median " << microseconds[frames / 2] << " us, slowest "
              << microseconds.back() << " us, over " << frames << " frames\n";
    report_motion_expansions(std::cerr);
}
