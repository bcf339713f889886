// short_pause_main.cpp - the program with a hundredth of its pause, for the end-to-end checks
// whose meaning does not hang on the pace: they wait for frames, which come all the sooner.
// SPDX-License-Identifier: MIT
#include "console.hpp"
#include "frame_loop.hpp"

int main()
{
    locomotive::run_animation(locomotive::process_console(), locomotive::pause_steps / 100);
}
