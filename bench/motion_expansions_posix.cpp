// motion_expansions_posix.cpp - motions expanded (tparm calls) and bytes of a pass planned for
// this terminal.
// SPDX-License-Identifier: MIT
#include "motion_expansions.hpp"

#include <clocale>
#include <cstdint>

#include <langinfo.h>
#include <unistd.h>

#include "frame_encoding.hpp"
#include "frame_loop.hpp"
#include "platform/posix_terminal_driver.hpp"
#include "platform/terminfo_entry.hpp"
#include "screen_update.hpp"
#include "terminal_controls.hpp"

namespace {

using namespace locomotive;

// The terminal's motions, counting those expanded: a tparm call each.
class CountedMotions final : public ParameterisedCapabilities {
public:
    explicit CountedMotions(const ParameterisedCapabilities& motions) : motions_(motions) {}

    [[nodiscard]] ControlString expand(Motion motion, std::size_t first,
                                       std::size_t second) const override
    {
        ControlString expanded = motions_.expand(motion, first, second);
        if (!expanded.empty())
            ++count_;
        return expanded;
    }

    [[nodiscard]] std::size_t count() const { return count_; }

private:
    const ParameterisedCapabilities& motions_;
    mutable std::size_t count_ = 0;
};

}  // namespace

void report_motion_expansions(std::ostream& out)
{
    (void)std::setlocale(LC_CTYPE, "");
    const bool utf8 = names_utf8(nl_langinfo(CODESET));
    TerminfoMotions motions;
    TerminalEntry entry = read_terminfo_entry(STDOUT_FILENO, motions);
    entry.identity = terminal_identity();
    entry.newline_returns = driver_state(STDOUT_FILENO).line_feed_returns;
    const CountedMotions counted(motions);
    if (entry.parameterised != nullptr)
        entry.parameterised = &counted;
    const TerminalControls controls = decide_controls(entry, utf8);
    const std::size_t deciding = counted.count();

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
            before = counted.count();
        else
            bytes += buffer.size();  // pad characters included
    }
    const auto updates = static_cast<double>(frames - 1);
    out << "tparm calls: " << deciding << " deciding the controls, then "
        << static_cast<double>(counted.count() - before) / updates
        << " a frame over a pass of updates (" << static_cast<double>(bytes) / updates
        << " bytes a frame)\n";
}
