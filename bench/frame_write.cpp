// frame_write.cpp - times how long the console takes to take one whole frame.
// usage: frame_write [FRAMES]. Writes FRAMES frames (default 200) to this process's console
// as the animation does, without pause or clear, and reports on standard error the median
// and the slowest microseconds a frame's write took.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "console.hpp"
#include "frame_loop.hpp"

namespace {

constexpr std::size_t most_frames = 10'000;

}  // namespace

int main(int argc, char** argv)
{
    using namespace locomotive;
    const long requested = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 200;
    const auto frames = static_cast<std::size_t>(std::clamp(requested, 1L, long{most_frames}));

    Console& console = process_console();
    DisplayLines display_lines{};
    static std::array<double, most_frames> microseconds{};
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const auto scroll_offset = static_cast<std::int32_t>(first_scroll_offset - frame % 243);
        fill_window(scroll_offset, display_lines);
        FrameTexts texts{banner, as_text(ruler)};
        for (std::size_t row = 0; row < picture_row_count; ++row)
            texts[2 + row] = as_text(display_lines[row]);
        texts.back() = as_text(rail_line);
        const auto start = std::chrono::steady_clock::now();
        console.write_frame(texts);
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        microseconds[frame] = took.count();
    }
    const auto used = microseconds.begin() + static_cast<std::ptrdiff_t>(frames);
    std::sort(microseconds.begin(), used);
    std::fprintf(stderr, "frame write: median %.1f us, slowest %.1f us, over %zu frames\n",
                 microseconds[frames / 2], microseconds[frames - 1], frames);
}
