// shipped_pause_check.cpp - the program's own main, linked with a console and a frame loop
// that only look at what it passes: the pause of every frame, 10,000,000 countdown steps.
// Checked without a clock, so a main that passed a shorter pause fails on any machine.
// SPDX-License-Identifier: MIT
#include <cstdint>
#include <cstdlib>
#include <iostream>

#include "console.hpp"
#include "frame_loop.hpp"

namespace locomotive {

namespace {

class UnusedConsole final : public Console {
public:
    void show_frame(const FrameTexts& /*texts*/) override {}
    void end_frame() override {}
};

}  // namespace

Console& process_console()
{
    static UnusedConsole console;
    return console;
}

void run_animation(Console& console, std::int32_t steps)
{
    constexpr std::int32_t shipped_steps = 10'000'000;
    const bool ours = &console == &process_console();
    if (steps != shipped_steps || !ours) {
        std::cerr << "main passed " << steps << " steps (want " << shipped_steps << ")"
                  << (ours ? "" : " and another console") << '\n';
        std::exit(EXIT_FAILURE);
    }
    std::exit(EXIT_SUCCESS);
}

}  // namespace locomotive
