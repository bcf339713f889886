// bare_pause.cpp - times the frame loop's pause countdown alone, as a yardstick for a frame.
// Reads a count of pauses on standard input; prints the mean nanoseconds of one pause.
// SPDX-License-Identifier: MIT
#include <chrono>
#include <iostream>

#include "frame_loop.hpp"

int main()
{
    long count = 0;
    if (!(std::cin >> count) || count < 1)
        return 2;
    const auto start = std::chrono::steady_clock::now();
    for (long pause = 0; pause < count; ++pause)
        locomotive::pause_countdown(locomotive::pause_steps);
    const std::chrono::duration<double, std::nano> elapsed =
        std::chrono::steady_clock::now() - start;
    std::cout << static_cast<long>(elapsed.count() / static_cast<double>(count)) << '\n';
}
