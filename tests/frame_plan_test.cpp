// frame_plan_test.cpp - how each frame on a terminal begins, for everything that can come first.
// SPDX-License-Identifier: MIT
#include "frame_plan.hpp"

#include <string_view>

#include <gtest/gtest.h>

namespace locomotive {

namespace {

constexpr WindowSize window_80x24{24, 80};
constexpr WindowSize window_60x10{10, 60};  // lower and narrower than a frame
constexpr WindowSize unknown_size{0, 0};    // a serial line's driver knows none

struct Case {
    std::string_view what;
    SinceLastFrame since;
    WindowSize size;
    bool in_place;
    FrameStart start;
    bool screen_known;
    bool typing_off;
    std::size_t window_rows;
};

std::string_view name(FrameStart start)
{
    switch (start) {
    case FrameStart::start:
        return "start";
    case FrameStart::start_after_stop:
        return "start_after_stop";
    case FrameStart::after_resize:
        return "after_resize";
    case FrameStart::last_frame_start:
        return "last_frame_start";
    case FrameStart::top_left:
        return "top_left";
    }
    return "?";
}

}  // namespace

TEST(FramePlan, EveryFrameBeginsAsWhatCameSinceTheLastOneAsks)
{
    SinceLastFrame nothing;
    SinceLastFrame first;
    first.first = true;
    SinceLastFrame disturbed;
    disturbed.disturbed = true;
    SinceLastFrame resized;
    resized.resized = true;
    SinceLastFrame driver_changed;
    driver_changed.driver_changed = true;
    SinceLastFrame stopped_and_resized = disturbed;
    stopped_and_resized.resized = true;
    SinceLastFrame first_and_resized = first;
    first_and_resized.resized = true;

    using S = FrameStart;
    const Case cases[] = {
        // what, since, size, in place -> start, screen known, typing off, window's rows
        {"nothing: an update", nothing, window_80x24, true, S::top_left, true, false, 24},
        {"the first frame", first, window_80x24, true, S::start, false, true, 24},
        {"the first, with a SIGWINCH before it", first_and_resized, window_80x24, true, S::start,
         false, true, 24},
        {"after a stop or a cut", disturbed, window_80x24, true, S::start_after_stop, false, true,
         24},
        {"stopped and resized meanwhile: the start, at the new height", stopped_and_resized,
         window_80x24, true, S::start_after_stop, false, true, 24},
        {"after a resize", resized, window_80x24, true, S::after_resize, false, false, 24},
        {"after a resize to a small window", resized, window_60x10, true, S::after_resize, false,
         false, 10},
        {"the driver changed: drawn whole, in place", driver_changed, window_80x24, true,
         S::top_left, false, false, 24},
        {"a small window: back to the last frame's start", nothing, window_60x10, true,
         S::last_frame_start, true, false, 10},
        {"a size nobody knows is taken to fit", nothing, unknown_size, true, S::top_left, true,
         false, 0},
        {"frames follow one another: never known", nothing, window_80x24, false, S::top_left, false,
         false, 0},
        {"frames follow one another in a small window: never cut at its height", nothing,
         window_60x10, false, S::top_left, false, false, 0},
        {"frames follow one another, after a stop", disturbed, window_80x24, false,
         S::start_after_stop, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FramePlan plan = plan_frame(c.since, c.size, c.in_place);
        EXPECT_EQ(name(plan.start), name(c.start));
        EXPECT_EQ(plan.screen_known, c.screen_known);
        EXPECT_EQ(plan.typing_off, c.typing_off);
        EXPECT_EQ(plan.window.rows, c.window_rows);
        EXPECT_EQ(plan.window.columns, c.size.columns);
    }
}

}  // namespace locomotive
