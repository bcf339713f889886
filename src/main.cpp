// main.cpp - starts the animation on this process's console; arguments are ignored.
// SPDX-License-Identifier: MIT
#include "console.hpp"
#include "frame_loop.hpp"

int main()
{
    locomotive::run_animation(locomotive::process_console(), locomotive::pause_steps);
}
