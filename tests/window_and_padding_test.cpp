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
// (ESC [ J, whole rows from the cursor's: the cursor stands at column 0 there), home and line
// feed, which at the bottom row scrolls the top row into the history.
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
        std::fill(screen.rows.begin() + static_cast<std::ptrdiff_t>(screen.row), screen.rows.end(),
                  "");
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

// A control's pad runs as "at+count", one after another.
std::string runs_of(const PaddedView& padded)
{
    std::string runs;
    for (std::size_t at = 0; at < padded.run_count(); ++at) {
        runs += (at > 0 ? " " : "") + std::to_string(padded.run(at).at) + "+" +
                std::to_string(padded.run(at).count);
    }
    return runs;
}

struct Padded {
    std::string_view raw;
    std::string_view text;
    std::string_view runs;
};

void expect_padded(const std::vector<Padded>& cases, const LinePadding& padding)
{
    for (const Padded& c : cases) {
        SCOPED_TRACE(c.raw);
        const ControlString control = padded(c.raw, padding);
        EXPECT_EQ(control.text(), c.text);
        EXPECT_EQ(runs_of(control.padded()), c.runs);
    }
}

TEST(Padding, LeftOutButWhereTheEntrySaysItIsNeededAlways)
{
    // A line that needs no padding, at 9,600 bits a second: 200 ms are 213 pad characters.
    expect_padded(
        {
            {"\033[J$<50>", "\033[J", ""},
            {"\033[K$<3>", "\033[K", ""},
            {"\033(0$<2>x$<1.5>", "\033(0x", ""},
            {"$<.5>a", "a", ""},
            {"\033[A$<5*>", "\033[A", ""},
            {"\033[?5h$<200/>\033[?5l", "\033[?5h\033[?5l", "5+213"},
            {"a$<*/3>b", "a$<*/3>b", ""},  // the count comes first: not a delay
            {"a$<5/*>b$<2>", "ab", "1+5"},
            // Not delays: sent as they are.
            {"$<>", "$<>", ""},
            {"$<.>", "$<.>", ""},
            {"$<5", "$<5", ""},
            {"$<x>", "$<x>", ""},
            {"$$<3>$", "$$", ""},
            {"plain", "plain", ""},
        },
        {false, 9600, '\0'});
}

TEST(Padding, CountedAsCursesCountsThemAtTheLinesSpeedBesideTheText)
{
    // Milliseconds, tenths dropped, times the speed over 9,000: at 4,000,000 bits a second a
    // 20 ms switch has 8,888 pad characters and a 300 ms erase 133,333, none of them in the
    // text's room.
    expect_padded(
        {
            {"\033(0$<20>", "\033(0", "3+8888"},
            {"\033[J$<300>", "\033[J", "3+133333"},
            {"\033(0$<2>x$<1.5>", "\033(0x", "3+888 4+444"},
            {"$<5>\033[K", "\033[K", "0+2222"},
            {"\033[A$<5*>", "\033[A", "3+2222"},
            {"$<.5>a", "a", ""},  // less than a millisecond: nothing
            {"$<5>", "", ""},     // no text: no control
        },
        {true, 4'000'000, '\0'});
    expect_padded({{"\033[J$<50>", "\033[J", "3+53"}}, {true, 9600, '\0'});
    // Where the entry has no pad characters (npc), the speed given is 0: no runs.
    expect_padded({{"\033[J$<50>", "\033[J", ""}}, {true, 0, '\0'});
    EXPECT_EQ(padded("\033[J$<50>", {true, 9600, '\177'}).padded().pad(), '\177');
    // A delay of a quarter of an hour and more, at the fastest line, still fits its count.
    EXPECT_EQ(runs_of(padded("x$<99999999999>", {true, 4'000'000, '\0'}).padded()),
              "1+400000000");
}

TEST(Padding, AControlWhoseTextOrRunsDoNotFitIsLeftOutWhateverItsPadding)
{
    const LinePadding fastest{true, 4'000'000, '\0'};
    EXPECT_TRUE(padded(std::string(ControlString::room() + 1, 'x'), fastest).empty());
    const ControlString full = padded(std::string(ControlString::room(), 'x') + "$<300>", fastest);
    EXPECT_EQ(full.text().size(), ControlString::room());
    EXPECT_EQ(full.size(), ControlString::room() + 133'333);
    std::string runs;
    for (std::size_t at = 0; at <= pad_runs_per_control; ++at)
        runs += "x$<1>";
    EXPECT_TRUE(padded(runs, fastest).empty());
    runs.erase(0, 5);
    EXPECT_EQ(padded(runs, fastest).padded().run_count(), pad_runs_per_control);
}

}  // namespace
}  // namespace locomotive
