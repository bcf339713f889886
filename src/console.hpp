// console.hpp - what the frame loop needs of its platform, and where a frame stands on the screen.
// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "picture.hpp"

namespace locomotive {

// The texts of one frame in the order they are written, each followed by a line end: the
// banner, the ruler, display lines 1 to 8 and the rail line.
inline constexpr std::size_t frame_text_count = 2 + picture_row_count + 1;
using FrameTexts = std::array<std::string_view, frame_text_count>;

// The frame's place on the screen, from its top-left corner. It covers 13 rows: the banner's
// three, the ruler, the display lines and the rail line.
inline constexpr std::size_t frame_line_count = 3 + 1 + picture_row_count + 1;
// Its widest line, the ruler, has 80 columns; the 80th is the ruler's blank.
inline constexpr std::size_t frame_columns = ruler.size();
// Only the first 79 columns are ever written where the screen is updated; the 80th is only
// erased, so that no update writes into the last column of an 80-column window, where
// terminals differ on where the cursor goes next.
inline constexpr std::size_t written_columns = window_width;
// Between frames the cursor rests at column 0 of the row under the rail line.
inline constexpr std::size_t cursor_rest_row = frame_line_count;

// A terminal's window, in rows and columns; 0 where nobody knows.
struct WindowSize {
    std::size_t rows = 0;
    std::size_t columns = 0;
};

// Whether a frame, with the cursor at its rest under the rail line, fits in `window`. A size
// nobody knows (a serial line's driver reports 0 by 0) is taken to fit: most such lines end at
// a terminal of at least 80 by 24, and a frame cut for a window that is not small would only
// cost every frame its updates.
constexpr bool frame_fits(WindowSize window)
{
    return (window.columns == 0 || window.columns >= frame_columns) &&
           (window.rows == 0 || window.rows > cursor_rest_row);
}

// The window as far as anyone knows it: each of `driver`'s rows and columns, or where the
// driver gives 0, the terminal's own (its terminfo entry's lines and cols), or 0.
constexpr WindowSize known_window(WindowSize driver, WindowSize terminal)
{
    return {driver.rows > 0 ? driver.rows : terminal.rows,
            driver.columns > 0 ? driver.columns : terminal.columns};
}

// The frame's row in which the cursor stands after a whole frame in `window`: its rest under
// the rail line, or the window's last row where the frame is cut at the window's height.
constexpr std::size_t cursor_row_after_frame(WindowSize window)
{
    return window.rows > 0 && window.rows <= frame_line_count ? window.rows - 1 : cursor_rest_row;
}

class Console {
public:
    Console() = default;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
    Console(Console&&) = delete;
    Console& operator=(Console&&) = delete;
    virtual ~Console() = default;

    // Shows the frame's texts, each followed by a line end, before its pause. On a console or
    // terminal the frame is on the screen when this returns; into a file or pipe it may be held
    // until end_frame.
    virtual void show_frame(const FrameTexts& texts) = 0;

    // Ends the frame once its pause is over. A file or pipe is sent what is held, with a form
    // feed after the frame; the Windows console is cleared (by "cls", which sends a form feed
    // where it is redirected); on a terminal the next frame simply draws over this one.
    virtual void end_frame() = 0;
};

// The console of this process, set up on first use. Each operating system has its own.
Console& process_console();

}  // namespace locomotive
