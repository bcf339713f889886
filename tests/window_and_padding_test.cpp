// window_and_padding_test.cpp - the frame's place after resizes, sizes not known, the start's
// height, and padding left out.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <utility>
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
        bool fits = false;
    };
    for (const Case& c : {Case{{0, 0}, true}, Case{{24, 0}, true}, Case{{0, 80}, true},
                          Case{{14, 80}, true}, Case{{13, 0}, false}, Case{{0, 79}, false},
                          Case{{13, 80}, false}, Case{{24, 79}, false}}) {
        SCOPED_TRACE(std::to_string(c.window.rows) + "x" + std::to_string(c.window.columns));
        EXPECT_EQ(frame_fits(c.window), c.fits);
    }
    // Each of the driver's dimensions where it knows it, the terminal's where not.
    const WindowSize terminal{24, 80};
    for (const auto& [driver, known] : {std::pair<WindowSize, WindowSize>{{0, 0}, {24, 80}},
                                        {{50, 0}, {50, 80}},
                                        {{0, 132}, {24, 132}},
                                        {{10, 60}, {10, 60}}}) {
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
    for (const WindowSize window :
         {WindowSize{}, WindowSize{24, 80}, WindowSize{14, 80}, WindowSize{13, 80},
          WindowSize{10, 60}, WindowSize{24, 40}, WindowSize{1, 2}}) {
        SCOPED_TRACE(std::to_string(window.rows) + "x" + std::to_string(window.columns));
        FrameBuffer out{};
        const std::string_view frame = encode_frame(texts, style, out, {}, window);
        EXPECT_EQ(static_cast<std::size_t>(std::count(frame.begin(), frame.end(), '\n')),
                  cursor_row_after_frame(window));
    }
}

// A terminal's screen with a history, as far as the controls sent around a frame move it: the
// ANSI terminal's cursor up (ESC [ n A, stopping at the top row), carriage return, erase below
// (ESC [ J, whole rows from the cursor's: the cursor stands at column 0 there), erase to the
// line's end (ESC [ K), home and line feed, which at the bottom row scrolls the top row into
// the history. As in tmux and GNU screen, an erase below from the top-left corner is a clear
// screen, which first pushes the screen, down to its last written row, into the history.
struct HistoryScreen {
    std::deque<std::string> history;
    std::vector<std::string> rows;
    std::size_t row = 0;
    std::size_t column = 0;
};

void line_feed(HistoryScreen& screen)
{
    if (screen.row + 1 < screen.rows.size()) {
        ++screen.row;
        return;
    }
    screen.history.push_back(screen.rows.front());
    screen.rows.erase(screen.rows.begin());
    screen.rows.emplace_back();
}

// The control sequence at `at` carried out; where the next byte is.
std::size_t control_sequence(HistoryScreen& screen, std::string_view bytes, std::size_t at)
{
    std::size_t count = 0;
    for (at += 2; at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9'; ++at)
        count = count * 10 + static_cast<std::size_t>(bytes[at] - '0');
    const char final = at < bytes.size() ? bytes[at] : '\0';
    if (final == 'H') {
        screen.row = screen.column = 0;
    } else if (final == 'J') {
        EXPECT_EQ(screen.column, 0U) << "an erase below that leaves part of its row";
        if (screen.row == 0) {
            const auto written = std::find_if(screen.rows.rbegin(), screen.rows.rend(),
                                              [](const std::string& row) { return !row.empty(); });
            screen.history.insert(screen.history.end(), screen.rows.begin(), written.base());
        }
        std::fill(screen.rows.begin() + static_cast<std::ptrdiff_t>(screen.row), screen.rows.end(),
                  "");
    } else if (final == 'K') {
        screen.rows[screen.row].resize(std::min(screen.rows[screen.row].size(), screen.column));
    } else if (final == 'A') {
        screen.row -= std::min(screen.row, count);
    } else {
        ADD_FAILURE() << "a control the model does not know, ending in " << final;
    }
    return at + 1;
}

void feed(HistoryScreen& screen, std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        if (bytes.substr(at, 2) == "\033[") {
            at = control_sequence(screen, bytes, at);
            continue;
        }
        if (bytes[at] == '\n')
            line_feed(screen);
        else if (bytes[at] == '\r')
            screen.column = 0;
        else
            ADD_FAILURE() << "a byte the model does not know: " << int{bytes[at]};
        ++at;
    }
}

// A window of `rows` after a terminal pulled `pulled` lines back from its history ("p0", ...)
// above the last frame, whose rows are "f0" on, up to the cursor's, `cursor_row` (negative
// `pulled`: it pushed that many of the frame's rows into the history).
struct Resized {
    std::size_t rows = 0;
    std::size_t cursor_row = 0;
    int pulled = 0;
};

// The screen, and the lines pulled back.
std::pair<HistoryScreen, std::vector<std::string>> screen_after(const Resized& resize)
{
    HistoryScreen screen;
    std::vector<std::string> pulled_back;
    const int cursor = resize.pulled + static_cast<int>(resize.cursor_row);
    for (int row = 0; row < static_cast<int>(resize.rows); ++row) {
        const int frame_row = row - resize.pulled;
        screen.rows.push_back(frame_row < 0   ? "p" + std::to_string(row)
                              : row <= cursor ? "f" + std::to_string(frame_row)
                                              : "");
        if (frame_row < 0)
            pulled_back.push_back(screen.rows.back());
    }
    screen.row = static_cast<std::size_t>(cursor);
    screen.column = 7;
    return {screen, pulled_back};
}

TEST(Resize, TheNextFrameStartsWhereTheTerminalMovedTheLastOneAndWhatItPulledBackIsKept)
{
    // After the text sent before the next frame, the cursor is at the top-left corner of a
    // blank screen, and the history holds exactly the lines pulled back, in order: never a
    // row of the frame.
    const TerminalEntry entry = ansi_terminal(0);  // what the controls point into
    const TerminalControls controls = decide_controls(entry, true);
    for (const Resized& c :
         {Resized{24, 13, 0}, Resized{24, 13, 10}, Resized{24, 13, 4}, Resized{60, 13, 36},
          Resized{10, 13, -4}, Resized{24, 9, 14}, Resized{12, 9, 2}, Resized{1, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows, cursor in frame row " +
                     std::to_string(c.cursor_row) + ", " + std::to_string(c.pulled) + " pulled");
        auto [screen, pulled_back] = screen_after(c);
        feed(screen, after_resize_text(controls, c.cursor_row, {c.rows, 80}).text());
        EXPECT_EQ(std::vector<std::string>(screen.history.begin(), screen.history.end()),
                  pulled_back);
        EXPECT_EQ(screen.rows, std::vector<std::string>(c.rows));
        EXPECT_EQ(screen.row, 0U);
    }
}

TEST(Resize, AWholeFrameInASmallWindowStartsAtTheLastOnesFirstRow)
{
    // In a window the frame does not fit, each frame is whole: from the last frame's first
    // row, wherever a terminal has moved it meanwhile (the lines it pulled back stay above),
    // at column 0.
    const TerminalEntry entry = ansi_terminal(0);  // what the controls point into
    const TerminalControls controls = decide_controls(entry, true);
    for (const std::size_t pulled : {0U, 3U}) {
        for (const std::size_t cursor_row : {0U, 9U, 13U}) {
            HistoryScreen screen;
            screen.rows.resize(24);
            screen.row = pulled + cursor_row;
            screen.column = 59;
            feed(screen, to_last_frame_start(controls, cursor_row).text());
            EXPECT_EQ(screen.row, pulled) << cursor_row;
            EXPECT_EQ(screen.column, 0U) << cursor_row;
        }
    }
}

TEST(Start, ScrollsTheWholeWindowAtItsHeightNow)
{
    // From home, 2 * rows - 1 line feeds push every row of a window of `rows` into the
    // history; where the height is not known, the entry's rows; at most 1,000.
    const TerminalEntry entry = ansi_terminal(24);  // what the controls point into
    const TerminalControls controls = decide_controls(entry, true);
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
        feed(screen, start);
        EXPECT_EQ(std::vector<std::string>(screen.history.begin(), screen.history.end()), users);
        EXPECT_EQ(screen.history.size(), scrolled);
    }
}

TEST(Padding, LeftOutButWhereTheEntrySaysItIsNeededAlways)
{
    using Case = std::pair<std::string_view, std::string_view>;
    for (const auto& [raw, sent] : {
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
        EXPECT_EQ(without_padding(raw).text(), sent) << raw;
    }
    EXPECT_TRUE(without_padding(std::string(ControlString::room() + 1, 'x')).empty());
    EXPECT_EQ(without_padding(std::string(ControlString::room(), 'x') + "$<5>").size(),
              ControlString::room());
}

}  // namespace
}  // namespace locomotive
