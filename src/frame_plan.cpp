// frame_plan.cpp - the one place that decides how a terminal's next frame begins.
// SPDX-License-Identifier: MIT
#include "frame_plan.hpp"

namespace locomotive {

FramePlan plan_frame(const SinceLastFrame& since, WindowSize size, bool in_place)
{
    FramePlan plan;
    plan.window = {in_place ? size.rows : 0, size.columns};
    // The shell sets the driver back while the program is stopped.
    plan.typing_off = since.first || since.disturbed;
    // Only what changed, unless the screen may show something else than the last frame: before
    // the first, after a stop (the shell wrote on it), a resize (even one back to the same size:
    // a terminal may have dropped lines meanwhile), or a change of the driver (the last frame
    // may have gone astray); never where frames follow one another.
    plan.screen_known =
        in_place && !since.first && !since.disturbed && !since.resized && !since.driver_changed;
    // The start scrolls what is on the screen into the history: before the first frame, and
    // after a stop, so that what the shell wrote meanwhile is kept too. After a resize, from
    // where the terminal moved the last frame; otherwise back to the top-left corner, or where
    // the frame does not fit the window, to the last frame's first row.
    if (since.first)
        plan.start = FrameStart::start;
    else if (since.disturbed)
        plan.start = FrameStart::start_after_stop;
    else if (since.resized)
        plan.start = FrameStart::after_resize;
    else if (in_place && !frame_fits(plan.window))
        plan.start = FrameStart::last_frame_start;
    else
        plan.start = FrameStart::top_left;
    return plan;
}

}  // namespace locomotive
