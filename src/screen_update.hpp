// screen_update.hpp - a frame drawn as only what differs from the screen the last one left.
// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string_view>

#include "capabilities.hpp"
#include "console.hpp"
#include "frame_encoding.hpp"

namespace locomotive {

// The frame lines as the screen shows them after the last frame, where that is known: not
// before the first frame, nor after someone else wrote on the screen or resized it.
struct ScreenModel {
    std::array<ScreenLine, frame_line_count> lines{};
    bool known = false;
};

// The bytes that bring the screen from `screen` to the frame of `texts`, with the cursor at
// its rest afterwards, and `screen` updated to match: their text is returned, and they are
// `out` with its pad runs. Where the screen is not known, the window is smaller than the frame,
// or the motions reach not every cell (CellReach::none), that is the whole frame after
// `redraw_prefix` (which brings the cursor to the top-left corner), cut to what fits in `window`;
// otherwise only what differs, with the motions, characters, switches and erases of fewest bytes
// (pad characters counted) that give the same screen, weighed by the motions' costs and the cells'
// forms, each line's ways drawn once and only the shortest sent.
std::string_view update_screen(const FrameTexts& texts, const FrameStyle& style,
                               const CursorMotions& motions, WindowSize window, ScreenModel& screen,
                               FrameBuffer& out, const PaddedView& redraw_prefix);

}  // namespace locomotive
