// window_and_padding_test.cpp - the frame's place after resizes, sizes not known, the start's
// height, and padding left out.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "frame_encoding.hpp"
#include "frame_loop.hpp"
#include "terminal_controls.hpp"

namespace locomotive {
namespace {

TEST(WindowSize, ASizeNobodyKnowsIsTakenToFitAndFilledFromTheEntry)
{
    struct Case {
        WindowSize window;
        bool fits;
    };
    for (const Case& c : {Case{{0, 0}, true}, Case{{24, 0}, true}, Case{{0, 80}, true},
                          Case{{14, 80}, true}, Case{{13, 0}, false}, Case{{0, 79}, false},
                          Case{{13, 80}, false}, Case{{24, 79}, false}}) {
        SCOPED_TRACE(std::to_string(c.window.rows) + "x" + std::to_string(c.window.columns));
        EXPECT_EQ(frame_fits(c.window), c.fits);
    }
    // Each of the driver's dimensions where it knows it, the terminal's where not.
    const WindowSize terminal{24, 80};
    for (const auto& [driver, known] :
         {std::pair<WindowSize, WindowSize>{{0, 0}, {24, 80}}, {{50, 0}, {50, 80}},
          {{0, 132}, {24, 132}}, {{10, 60}, {10, 60}}}) {
        const WindowSize got = known_window(driver, terminal);
        EXPECT_EQ(got.rows, known.rows);
        EXPECT_EQ(got.columns, known.columns);
    }
    EXPECT_EQ(known_window({0, 0}, {}).rows, 0U);
}

TEST(WindowSize, TheCursorsRowAfterAWholeFrameIsWhereTheFrameLeavesIt)
{
    // A whole frame starts at its first row and each line end goes a row down: the cursor
    // ends as many rows down as the frame has line ends.
    FrameTexts texts{};
    DisplayLines lines{};
    fill_window(120, lines);
    texts = frame_texts(lines);
    FrameStyle style;
    style.line_end = "\n";
    for (const WindowSize window : {WindowSize{}, WindowSize{24, 80}, WindowSize{14, 80},
                                    WindowSize{13, 80}, WindowSize{10, 60}, WindowSize{24, 40},
                                    WindowSize{1, 2}}) {
        SCOPED_TRACE(std::to_string(window.rows) + "x" + std::to_string(window.columns));
        FrameBuffer out{};
        const std::string_view frame = encode_frame(texts, style, out, {}, window);
        EXPECT_EQ(static_cast<std::size_t>(std::count(frame.begin(), frame.end(), '\n')),
                  cursor_row_after_frame(window));
    }
}

// A terminal's screen with a history, as far as the controls sent around a frame move it: the
// ANSI terminal's cursor up (ESC [ n A, stopping at the top row), carriage return, erase below
// (ESC [ J, whole rows from the cursor's: the cursor stands at column 0 there), home and line
// feed, which at the bottom row scrolls the top row into the history.
struct HistoryScreen {
    std::deque<std::string> history;
    std::vector<std::string> rows;
    std::size_t row = 0;
    std::size_t column = 0;

    void feed(std::string_view bytes)
    {
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            if (bytes[at] == '\n') {
                if (row + 1 < rows.size()) {
                    ++row;
                } else {
                    history.push_back(rows.front());
                    rows.erase(rows.begin());
                    rows.emplace_back();
                }
            } else if (bytes[at] == '\r') {
                column = 0;
            } else if (bytes.substr(at, 3) == "\033[H") {
                row = column = 0;
                at += 2;
            } else if (bytes.substr(at, 3) == "\033[J") {
                EXPECT_EQ(column, 0U) << "an erase below that leaves part of its row";
                std::fill(rows.begin() + static_cast<std::ptrdiff_t>(row), rows.end(), "");
                at += 2;
            } else if (bytes.substr(at, 2) == "\033[") {
                std::size_t count = 0;
                for (at += 2; bytes[at] >= '0' && bytes[at] <= '9'; ++at)
                    count = count * 10 + static_cast<std::size_t>(bytes[at] - '0');
                ASSERT_EQ(bytes[at], 'A') << "a control the model does not know";
                row -= std::min(row, count);
            } else {
                ADD_FAILURE() << "a byte the model does not know: " << int{bytes[at]};
            }
        }
    }
};

TEST(Resize, TheNextFrameStartsWhereTheTerminalMovedTheLastOneAndWhatItPulledBackIsKept)
{
    // The last frame's rows are "f0" to "f12" (or those that fitted), with the cursor in the
    // frame's row `cursor_row`; a terminal pulled `pulled` lines back from its history above
    // them ("p0", ...), or pushed rows of the frame into it (negative), as it resized to
    // `rows`. After the text sent before the next frame, the cursor is at the top-left corner
    // of a blank screen, and the history holds exactly the lines pulled back, in order: never
    // a row of the frame.
    struct Case {
        std::size_t rows;
        std::size_t cursor_row;
        int pulled;
    };
    const TerminalControls controls = decide_controls(ansi_terminal(0), true);
    for (const Case& c : {Case{24, 13, 0}, Case{24, 13, 10}, Case{24, 13, 4}, Case{60, 13, 36},
                          Case{10, 13, -4}, Case{24, 9, 14}, Case{12, 9, 2}, Case{1, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, cursor in frame row " +
                     std::to_string(c.cursor_row) + ", " + std::to_string(c.pulled) + " pulled");
        HistoryScreen screen;
        const auto top = static_cast<std::ptrdiff_t>(c.pulled);
        std::vector<std::string> pulled;
        for (std::ptrdiff_t row = 0; row < static_cast<std::ptrdiff_t>(c.rows); ++row) {
            const std::ptrdiff_t frame_row = row - top;
            screen.rows.push_back(frame_row < 0 ? "p" + std::to_string(row)
                                  : frame_row <= static_cast<std::ptrdiff_t>(c.cursor_row)
                                      ? "f" + std::to_string(frame_row)
                                      : "");
            if (frame_row < 0)
                pulled.push_back(screen.rows.back());
        }
        screen.row = static_cast<std::size_t>(top + static_cast<std::ptrdiff_t>(c.cursor_row));
        screen.column = 7;
        screen.feed(after_resize_text(controls, c.cursor_row, c.rows).text());
        EXPECT_EQ(std::vector<std::string>(screen.history.begin(), screen.history.end()),
                  pulled);
        EXPECT_EQ(screen.rows, std::vector<std::string>(c.rows));
        EXPECT_EQ(screen.row, 0U);
    }
}

TEST(Resize, AWholeFrameInASmallWindowStartsAtTheLastOnesFirstRow)
{
    // In a window the frame does not fit, each frame is whole: from the last frame's first
    // row, wherever a terminal has moved it meanwhile (the lines it pulled back stay above),
    // at column 0.
    const TerminalControls controls = decide_controls(ansi_terminal(0), true);
    for (const std::size_t pulled : {0U, 3U}) {
        for (const std::size_t cursor_row : {0U, 9U, 13U}) {
            HistoryScreen screen;
            screen.rows.resize(24);
            screen.row = pulled + cursor_row;
            screen.column = 59;
            screen.feed(to_last_frame_start(controls, cursor_row).text());
            EXPECT_EQ(screen.row, pulled) << cursor_row;
            EXPECT_EQ(screen.column, 0U) << cursor_row;
        }
    }
}

TEST(Start, ScrollsTheWholeWindowAtItsHeightNow)
{
    // From home, 2 * rows - 1 line feeds push every row of a window of `rows` into the
    // history; where the height is not known, the entry's rows; at most 1,000.
    const TerminalControls controls = decide_controls(ansi_terminal(24), true);
    using Case = std::pair<std::size_t, std::size_t>;
    for (const auto& [rows, scrolled] :
         {Case{0, 24}, Case{24, 24}, Case{60, 60}, Case{5, 5}, Case{5000, 1000}}) {
        SCOPED_TRACE(rows);
        HistoryScreen screen;
        screen.rows.resize(std::min<std::size_t>(rows == 0 ? 24 : rows, 1000));
        for (std::size_t row = 0; row < screen.rows.size(); ++row)
            screen.rows[row] = "u" + std::to_string(row);
        const std::vector<std::string> users = screen.rows;
        std::string start(start_text(controls, rows).text());
        start.erase(0, start.find('\033', 1));  // the cursor hidden: not modelled
        screen.feed(start);
        EXPECT_EQ(std::vector<std::string>(screen.history.begin(), screen.history.end()), users);
        EXPECT_EQ(screen.history.size(), scrolled);
    }
}

TEST(Padding, LeftOutButWhereTheEntrySaysItIsNeededAlways)
{
    using Case = std::pair<std::string_view, std::string_view>;
    for (const auto& [capability, sent] : {
             Case{"\033[J$<50>", "\033[J"},
             Case{"\033[K$<3>", "\033[K"},
             Case{"\033(0$<2>x$<1.5>", "\033(0x"},
             Case{"$<.5>a", "a"},
             Case{"\033[A$<5*>", "\033[A"},
             Case{"\033[?5h$<200/>\033[?5l", "\033[?5h$<200/>\033[?5l"},
             Case{"a$<*/3>b", "a$<*/3>b"},  // the count comes first: not a delay
             Case{"a$<5/*>b$<2>", "a$<5/*>b"},
             // Not delays: sent as they are.
             Case{"$<>", "$<>"},
             Case{"$<.>", "$<.>"},
             Case{"$<5", "$<5"},
             Case{"$<x>", "$<x>"},
             Case{"$$<3>$", "$$"},
             Case{"plain", "plain"},
         }) {
        EXPECT_EQ(without_padding(capability).text(), sent) << capability;
    }
    EXPECT_TRUE(without_padding(std::string(ControlString::room() + 1, 'x')).empty());
    EXPECT_EQ(without_padding(std::string(ControlString::room(), 'x') + "$<5>").size(),
              ControlString::room());
}

}  // namespace
}  // namespace locomotive
