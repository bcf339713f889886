// posix_terminal_driver.hpp - the terminal driver's settings: asked every frame, typed keys kept
// off the screen while the animation runs, and the driver given back as the user had it.
// SPDX-License-Identifier: MIT
#pragma once

#include "console.hpp"

namespace locomotive {

// What a frame needs to know of the driver of the terminal on `fd` now.
struct DriverState {
    bool line_feed_returns = false;  // a line feed goes out as CR LF (ONLCR)
};

// One tcgetattr.
DriverState driver_state(int fd);

// The window of the terminal on `fd` as its driver has it now; 0 by 0 where it does not know.
WindowSize window_size(int fd);

// Where this process is the terminal's foreground job: the keys typed are no longer echoed,
// so that they cannot move what the frames drew (the keyboard's signals still work). What the
// user had is kept for give_driver_back.
void keep_typing_off_screen(int fd);

// Undoes keep_typing_off_screen, if it changed anything: the echo as it was, and what was typed
// meanwhile, unseen, discarded as a typed Ctrl+C discards it (unless the driver is set not to,
// NOFLSH). Only the echo is set back: any other setting made meanwhile, by another program,
// stays. Async-signal-safe.
void give_driver_back(int fd);

}  // namespace locomotive
