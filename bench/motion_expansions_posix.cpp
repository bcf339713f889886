// motion_expansions_posix.cpp - tparm calls and bytes of a pass planned for this terminal.
// SPDX-License-Identifier: MIT
#include "motion_expansions.hpp"

#include <clocale>
#include <cstdint>

#include <langinfo.h>
#include <unistd.h>

#include "frame_encoding.hpp"
#include "frame_loop.hpp"
#include "platform/terminfo_entry.hpp"
#include "screen_update.hpp"
#include "terminal_controls.hpp"

void report_motion_expansions(std::ostream& out)
{
    using namespace locomotive;
    (void)std::setlocale(LC_CTYPE, "");
    const bool utf8 = names_utf8(nl_langinfo(CODESET));
    TerminfoMotions motions;
    TerminalEntry entry = read_terminfo_entry(STDOUT_FILENO, motions);
    entry.identity = terminal_identity();
    const TerminalControls controls = decide_controls(entry, utf8);
    const std::size_t deciding = motions.expansions();

    // The frames of a pass and the wrap back to its start, planned on an 80x24 window, none
    // of them written: only the updates after the first frame, which is whole, are counted.
    constexpr std::int32_t frames = first_scroll_offset + 1;
    ScreenModel screen;
    DisplayLines display_lines{};
    FrameBuffer buffer{};
    std::size_t bytes = 0;
    std::size_t before = 0;
    for (std::int32_t frame = 0; frame < frames; ++frame) {
        fill_window(first_scroll_offset - frame % first_scroll_offset, display_lines);
        (void)update_screen(frame_texts(display_lines), controls.style, controls.motions, {24, 80},
                            screen, buffer, to_frame_start(controls));
        if (frame == 0)
            before = motions.expansions();
        else
            bytes += buffer.size();  // pad characters included
    }
    const auto updates = static_cast<double>(frames - 1);
    out << "tparm calls: " << deciding << " deciding the controls, then "
        << static_cast<double>(motions.expansions() - before) / updates
        << " a frame over a pass of updates (" << static_cast<double>(bytes) / updates
        << " bytes a frame)\n";
}
