// frame_plan_test.cpp - how each frame on a terminal begins, for everything that can come first.
// SPDX-License-Identifier: MIT
#include "frame_plan.hpp"

#include <array>
#include <string_view>

#include <gtest/gtest.h>

namespace locomotive {

namespace {

// Runs plan_frame over a table of situations and compares the plan it returns. A row holds what
// came since the last frame, the window size and whether frames are drawn in place, then the
// start, screen and typing state expected. The test builds the event sets first and copies them
// into the rows; expect_plan then makes one call per row and checks it field by field.
constexpr WindowSize window_80x24{24, 80};
constexpr WindowSize window_60x10{10, 60};  // lower and narrower than a frame
constexpr WindowSize unknown_size{0, 0};    // a serial line's driver knows none

// The table fills this by position, so the fields must keep the order of its columns.
struct Case {
    std::string_view what;
    WindowSize size;
    // Expected apart from the size given: 0 where frames are not drawn in place, even in a window
    // of 24 rows.
    std::size_t window_rows = 0;
    SinceLastFrame since;
    bool in_place = true;
    FrameStart start = FrameStart::top_left;
    bool screen_known = true;
    bool typing_off = false;
};

// Gives the enumerator as text, so that a failed comparison shows names instead of raw values.
std::string_view name(FrameStart start)
{
    // With no default, a compiler that warns about unhandled enumerators can point out a new one.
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

void expect_plan(const Case& c)
{
    // Every row fails at the same lines below; this adds which row it was.
    SCOPED_TRACE(c.what);
    const FramePlan plan = plan_frame(c.since, c.size, c.in_place);
    EXPECT_EQ(name(plan.start), name(c.start));
    EXPECT_EQ(plan.screen_known, c.screen_known);
    EXPECT_EQ(plan.typing_off, c.typing_off);
    EXPECT_EQ(plan.window.rows, c.window_rows);
    // Columns are expected unchanged, in place or not, unlike the rows.
    EXPECT_EQ(plan.window.columns, c.size.columns);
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
    // A stop outranks a resize: start_after_stop is expected, not after_resize.
    SinceLastFrame stopped_and_resized = disturbed;
    stopped_and_resized.resized = true;
    // The first frame outranks a resize too: the plan is start, with typing off.
    SinceLastFrame first_and_resized = first;
    first_and_resized.resized = true;

    using S = FrameStart;
    // what, size, window rows -> since, in place -> start, screen known, typing off
    const std::array<Case, 13> cases{{
        {"nothing: an update", window_80x24, 24, nothing, true, S::top_left, true, false},
        {"the first frame", window_80x24, 24, first, true, S::start, false, true},
        {"the first, with a SIGWINCH before it", window_80x24, 24, first_and_resized, true,
         S::start, false, true},
        {"after a stop or a cut", window_80x24, 24, disturbed, true, S::start_after_stop, false,
         true},
        {"stopped and resized meanwhile: the start, at the new height", window_80x24, 24,
         stopped_and_resized, true, S::start_after_stop, false, true},
        {"after a resize", window_80x24, 24, resized, true, S::after_resize, false, false},
        {"after a resize to a small window", window_60x10, 10, resized, true, S::after_resize,
         false, false},
        {"the driver changed: drawn whole, in place", window_80x24, 24, driver_changed, true,
         S::top_left, false, false},
        {"a small window: back to the last frame's start", window_60x10, 10, nothing, true,
         S::last_frame_start, true, false},
        {"a size nobody knows is taken to fit", unknown_size, 0, nothing, true, S::top_left, true,
         false},
        {"frames follow one another: never known", window_80x24, 0, nothing, false, S::top_left,
         false, false},
        {"frames follow one another in a small window: never cut at its height", window_60x10, 0,
         nothing, false, S::top_left, false, false},
        {"frames follow one another, after a stop", window_80x24, 0, disturbed, false,
         S::start_after_stop, false, true},
    }};
    for (const Case& c : cases)
        expect_plan(c);
}

}  // namespace locomotive
