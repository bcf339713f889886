// frame_plan.hpp - how a frame on a terminal begins, decided from what happened since the last.
// SPDX-License-Identifier: MIT
#pragma once

#include "console.hpp"

namespace locomotive {

// What happened since the last frame on a terminal, as the console gathers it.
struct SinceLastFrame {
    bool first = false;           // there is no last frame: the program has just started
    bool disturbed = false;       // a stop or a continue, or a frame cut short: the screen may
                                  // show anything the shell, or the cut, left there
    bool resized = false;         // a SIGWINCH, or a window of another size than the last frame's
    bool driver_changed = false;  // the driver sends line feeds otherwise than it did
};

// What a frame's bytes begin with.
enum class FrameStart {
    start,             // the modes set, the screen scrolled into the history (start_text)
    start_after_stop,  // the glyph modes left, then the start: a restore may have been lost
    after_resize,      // from where the terminal moved the last frame (after_resize_text)
    last_frame_start,  // up to the last frame's first row: every frame whole in a small window
    top_left,          // home, or clear; nothing where frames follow one another
};

// The verdict for one frame.
struct FramePlan {
    FrameStart start = FrameStart::top_left;
    // Whether the screen may still show what the last frame left there: where not, the frame
    // is drawn whole.
    bool screen_known = true;
    // Whether the driver is set (again) to keep typed keys off the screen.
    bool typing_off = false;
    // The window the frame is drawn for: its rows 0 where frames follow one another, as they
    // are then never cut at the window's height.
    WindowSize window;
};

// The plan of the frame after `since`, in a window of `size` as far as anyone knows it, on a
// terminal that draws frames `in_place` (from the top-left corner, which it has home or clear
// to reach) or one after another.
FramePlan plan_frame(const SinceLastFrame& since, WindowSize size, bool in_place);

}  // namespace locomotive
