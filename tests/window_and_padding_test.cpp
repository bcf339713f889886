// window_and_padding_test.cpp - the frame's place after resizes, sizes not known, the start's
// height, and padding left out.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "frame_encoding.hpp"
#include "frame_loop.hpp"
#include "line_bytes.hpp"
#include "screen_update.hpp"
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
    style.line_end = ControlString("\n");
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
// ANSI terminal's cursor up and down (ESC [ n A and B, stopping at the top and bottom rows),
// carriage return, erase below (ESC [ J, whole rows from the cursor's: the cursor stands at
// column 0 there), erase to the line's end (ESC [ K), home, the private modes (the cursor's
// visibility, the margins: nothing moves), line feed, which at the bottom row scrolls the top
// row into the history, and the characters, a byte a column. As in tmux and GNU screen, an
// erase below from the top-left corner is a clear screen, which first pushes the screen, down
// to its last written row, into the history.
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

void write_character(HistoryScreen& screen, char byte)
{
    std::string& row = screen.rows[screen.row];
    if (row.size() <= screen.column)
        row.resize(screen.column + 1, ' ');
    row[screen.column++] = byte;
}

// An erase below from the cursor's row, at its column 0.
void erase_below(HistoryScreen& screen)
{
    EXPECT_EQ(screen.column, 0U) << "an erase below that leaves part of its row";
    if (screen.row == 0) {
        const auto written = std::find_if(screen.rows.rbegin(), screen.rows.rend(),
                                          [](const std::string& row) { return !row.empty(); });
        screen.history.insert(screen.history.end(), screen.rows.begin(), written.base());
    }
    std::fill(screen.rows.begin() + static_cast<std::ptrdiff_t>(screen.row), screen.rows.end(), "");
}

// The control sequence at `at` carried out; where the next byte is.
std::size_t control_sequence(HistoryScreen& screen, std::string_view bytes, std::size_t at)
{
    std::size_t count = 0;
    at += 2;
    const bool private_mode = at < bytes.size() && bytes[at] == '?';
    at += private_mode ? 1 : 0;
    for (; at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9'; ++at)
        count = count * 10 + static_cast<std::size_t>(bytes[at] - '0');
    const char final = at < bytes.size() ? bytes[at] : '\0';
    if (private_mode) {
        EXPECT_TRUE(final == 'h' || final == 'l') << "a private control ending in " << final;
    } else if (final == 'H') {
        screen.row = screen.column = 0;
    } else if (final == 'J') {
        erase_below(screen);
    } else if (final == 'K') {
        screen.rows[screen.row].resize(std::min(screen.rows[screen.row].size(), screen.column));
    } else if (final == 'A') {
        screen.row -= std::min(screen.row, count);
    } else if (final == 'B') {
        screen.row = std::min(screen.row + count, screen.rows.size() - 1);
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
        else if (static_cast<unsigned char>(bytes[at]) >= ' ')
            write_character(screen, bytes[at]);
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

TEST(Resize, FramesDrawnForAHigherWindowThanTheTerminalHasPutNoneOfThemIntoTheHistory)
{
    // A terminal that has shrunk to 10 rows (tmux passes the size on late) pushed the frame's
    // top rows into its history and moved the cursor up with them; the program still draws
    // for the window it knows. A whole frame from the last one's first row in a small window,
    // or after the resize a terminal told of before it shrank again: the frame's lines go down
    // by steps that stop at the bottom row, and nothing of a frame is scrolled away. What
    // goes into the history is blank: the rows erased after a resize.
    const TerminalEntry entry = ansi_terminal(0);  // what the controls point into
    const TerminalControls controls = decide_controls(entry, true);
    DisplayLines display_lines{};
    fill_window(120, display_lines);
    const FrameLines lines = frame_lines(frame_texts(display_lines));
    struct Case {
        std::string_view name;
        WindowSize known;
        bool resized;
    };
    for (const Case& c : {Case{"every frame whole in a small window", {14, 60}, false},
                          Case{"the frame after a resize", {24, 80}, true}}) {
        SCOPED_TRACE(c.name);
        HistoryScreen screen;
        screen.rows.resize(10);
        screen.row = 9;
        for (int frame = 0; frame < 3; ++frame) {
            const std::size_t cursor_row = cursor_row_after_frame(c.known);
            const ControlText prefix = c.resized && frame == 0
                                           ? after_resize_text(controls, cursor_row, c.known)
                                           : to_last_frame_start(controls, cursor_row);
            FrameBuffer out{};
            feed(screen, encode_frame(lines, controls.style, out, prefix.padded(), c.known));
        }
        for (const std::string& row : screen.history)
            EXPECT_EQ(row, "") << "a row of a frame in the history";
        EXPECT_EQ(screen.rows[1].substr(0, 10), " R.V.  *- ");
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
        feed(screen, start_text(controls, rows).text());
        EXPECT_EQ(std::vector<std::string>(screen.history.begin(), screen.history.end()), users);
        EXPECT_EQ(screen.history.size(), scrolled);
    }
}

// The fastest line termios has, needing its padding.
constexpr LinePadding fastest{true, 4'000'000, '\0'};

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
        const ControlString control = with_pad_runs(c.raw, padding);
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
    EXPECT_EQ(with_pad_runs("\033[J$<50>", {true, 9600, '\177'}).padded().pad(), '\177');
    // A delay of a quarter of an hour and more, at the fastest line, still fits its count.
    EXPECT_EQ(runs_of(with_pad_runs("x$<99999999999>", {true, 4'000'000, '\0'}).padded()),
              "1+400000000");
}

TEST(Padding, AControlWhoseTextOrRunsDoNotFitIsLeftOutWhateverItsPadding)
{
    EXPECT_TRUE(with_pad_runs(std::string(ControlString::room() + 1, 'x'), fastest).empty());
    const ControlString full =
        with_pad_runs(std::string(ControlString::room(), 'x') + "$<300>", fastest);
    EXPECT_EQ(full.text().size(), ControlString::room());
    EXPECT_EQ(full.size(), ControlString::room() + 133'333);
    std::string runs;
    for (std::size_t at = 0; at <= pad_runs_per_control; ++at)
        runs += "x$<1>";
    EXPECT_TRUE(with_pad_runs(runs, fastest).empty());
    runs.erase(0, 5);
    EXPECT_EQ(with_pad_runs(runs, fastest).padded().run_count(), pad_runs_per_control);
}

// A made-up terminal at 4,000,000 baud whose every string has a delay: the ANSI forms with
// the alternate set, 20 ms on each switch and 300 ms on each erase.
TerminalEntry padded_terminal()
{
    TerminalEntry entry = ansi_terminal(24);
    const auto set = [&entry](Cap name, const std::string& raw) {
        capability(entry, name) = with_pad_runs(raw, fastest);
    };
    set(Cap::enter_alternate, "\033(0$<20>");
    set(Cap::leave_alternate, "\033(B$<20>");
    set(Cap::enter_reverse, "\033[7m$<20>");
    set(Cap::leave_attributes, "\033[m$<20>");
    set(Cap::erase_line, "\033[K$<300>");
    set(Cap::erase_below, "\033[J$<300>");
    entry.acsc = "qqxxllkkmmjjaa";
    entry.line_speed = fastest.speed;
    return entry;
}

// Each glyph from the alternate set, the block in reverse video, the double line (which no
// alternate set has) its look-alike.
void expect_glyphs_not_lookalikes(const FrameStyle& style)
{
    for (const Glyph& glyph : drawing_glyphs) {
        const GlyphMode mode = glyph.reverse_blank                  ? GlyphMode::reverse
                               : glyph.alternate_set_letter != '\0' ? GlyphMode::alternate
                                                                    : GlyphMode::normal;
        EXPECT_EQ(style.cells[glyph.cp437].mode, mode) << "glyph " << int{glyph.cp437};
    }
}

bool ends_with(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The pad characters of padded_terminal's control that `before` ends with; 0 for none.
std::size_t pads_after(std::string_view before)
{
    if (ends_with(before, "\033[K") || ends_with(before, "\033[J"))
        return 133'333;
    const bool a_switch = ends_with(before, "\033(0") || ends_with(before, "\033(B") ||
                          ends_with(before, "\033[7m") || ends_with(before, "\033[m");
    return a_switch ? 8888 : 0;
}

TEST(PadRuns, AtTheFastestLineNoSwitchOrEraseIsLeftOut)
{
    // 8,888 pad characters a switch and 133,333 an erase, far beyond a control's room: the
    // glyphs are still the alternate set's and reverse video, and the erases are there, in
    // the frame's style and in the restore.
    const TerminalEntry entry = padded_terminal();  // what the controls point into
    const TerminalControls controls = decide_controls(entry, false);
    const FrameStyle& style = controls.style;
    expect_glyphs_not_lookalikes(style);
    for (const PaddedView& control :
         {style.enter_alternate, style.leave_alternate, style.enter_reverse, style.leave_reverse})
        EXPECT_EQ(control.pads(), 8888U) << control.text();
    EXPECT_EQ(style.erase_line.size(), 3 + 133'333U);
    const ControlText restore = restore_text(controls, false);
    EXPECT_EQ(restore.text(), "\033(B\033[m\033[?25h\033[?7h\r\033[J");
    // Nothing but the pad characters' count is compared: a difference would fill the screen.
    EXPECT_TRUE(line_bytes(restore.padded()) ==
                "\033(B" + std::string(8888, '\0') + "\033[m" + std::string(8888, '\0') +
                    "\033[?25h\033[?7h\r\033[J" + std::string(133'333, '\0'));
}

// The runs of `frame` from its `first`: how many follow an erase, how many follow no control
// with that count, and their pad characters.
struct RunTally {
    std::size_t erases = 0;
    std::size_t misplaced = 0;
    std::size_t pads = 0;
};

RunTally tally_runs(const PaddedView& frame, std::size_t first)
{
    RunTally tally;
    for (std::size_t at = first; at < frame.run_count(); ++at) {
        const PadRun& run = frame.run(at);
        tally.pads += run.count;
        tally.erases += run.count == 133'333 ? 1U : 0U;
        tally.misplaced += run.count == pads_after(frame.text().substr(0, run.at)) ? 0U : 1U;
    }
    return tally;
}

TEST(PadRuns, AWholeFrameCarriesEachControlsPaddingWhereItStands)
{
    // Every run stands right after the control it belongs to, with that control's count, the
    // prefix's first; nothing else in the frame is padding.
    const TerminalEntry entry = padded_terminal();
    const TerminalControls controls = decide_controls(entry, false);
    ControlText prefix;
    prefix.append(with_pad_runs("\033[H$<7>", fastest).padded());
    FrameTexts texts{};
    DisplayLines lines{};
    fill_window(120, lines);
    texts = frame_texts(lines);
    FrameBuffer out{};
    const std::string_view text = encode_frame(texts, controls.style, out, prefix.padded());
    const PaddedView frame = out.padded();
    ASSERT_GT(frame.run_count(), 0U);
    EXPECT_EQ(text.substr(0, frame.run(0).at), "\033[H");
    EXPECT_EQ(frame.run(0).count, 3111U);
    const RunTally tally = tally_runs(frame, 1);
    EXPECT_EQ(tally.misplaced, 0U);
    EXPECT_EQ(tally.erases, frame_line_count + 1);  // each line's, and the one below
    const std::size_t pads = tally.pads + frame.run(0).count;
    EXPECT_EQ(frame.pads(), pads);
    EXPECT_EQ(line_bytes(frame).size(), text.size() + pads);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\0'), 0);
}

// Texts as long as a frame's, its line ends where they are, every other character an
// alternate-set glyph and a reverse-video block in turn; returns how many characters.
std::size_t alternating_texts(std::array<std::string, frame_text_count>& storage, FrameTexts& texts)
{
    DisplayLines lines{};
    fill_window(1, lines);
    const FrameTexts real = frame_texts(lines);
    std::size_t characters = 0;
    for (std::size_t i = 0; i < frame_text_count; ++i) {
        for (const char c : real[i]) {
            storage[i] += c == '\n' ? '\n' : storage[i].size() % 2 == 1 ? '\xC4' : '\xDB';
            characters += c == '\n' ? 0 : 1;
        }
        texts[i] = storage[i];
    }
    return characters;
}

// A control of `size` bytes `byte`, with as many runs as a control may have, of 4,000 each.
ControlString most_padded(char byte, std::size_t size)
{
    std::string raw(size, byte);
    for (std::size_t run = 0; run < pad_runs_per_control; ++run)
        raw.insert(5 * run, "$<9>");  // one after each of the first characters
    return with_pad_runs(raw, fastest);
}

// Line feeds, each with a run of 4,000 pad characters, as many as a start may have.
ControlText prefix_full_of_runs()
{
    ControlText prefix;
    for (std::size_t run = 0; run < ControlText::run_room(); ++run) {
        prefix.append('\n');
        prefix.pad(4000, '\0');
    }
    return prefix;
}

TEST(PadRuns, TheFrameBufferHoldsTheMostPaddedFrame)
{
    // Texts as long as a frame's, alternate-set glyph and reverse-video block alternating
    // (a switch out and one in for every character), each switch and erase as long as any is
    // sent and with as many runs as a control may have, after a prefix with as many runs as it
    // holds: nothing is left out, the runs no more than the text.
    std::array<std::string, frame_text_count> storage;
    FrameTexts texts{};
    const std::size_t characters = alternating_texts(storage, texts);
    const ControlString longest_switch_control = most_padded('S', longest_switch);
    const ControlString longest_erase_control = most_padded('E', longest_control);
    ASSERT_EQ(longest_switch_control.padded().run_count(), pad_runs_per_control);
    const ControlText prefix = prefix_full_of_runs();
    FrameStyle style;
    style.cells = cell_forms(Encoding::terminal_glyphs, terminal_glyphs("qq", true, true));
    style.enter_alternate = style.leave_alternate = longest_switch_control.padded();
    style.enter_reverse = style.leave_reverse = longest_switch_control.padded();
    style.erase_line = style.erase_below = longest_erase_control.padded();
    FrameBuffer out{};
    const std::string_view text = encode_frame(texts, style, out, prefix.padded());
    const auto switches =
        static_cast<std::size_t>(std::count(text.begin(), text.end(), 'S')) / longest_switch;
    const auto erases =
        static_cast<std::size_t>(std::count(text.begin(), text.end(), 'E')) / longest_control;
    // A line's first character has no switch out; the erase takes one out of reverse video.
    EXPECT_GE(switches, 2 * characters - frame_line_ends - 1);
    EXPECT_EQ(erases, frame_line_ends + 1);
    const std::size_t runs = ControlText::run_room() + (switches + erases) * pad_runs_per_control;
    EXPECT_EQ(out.padded().run_count(), runs);
    EXPECT_LE(runs, FrameBuffer::run_room());
    EXPECT_LT(text.size(), FrameBuffer::room());
    EXPECT_EQ(out.size(), text.size() + runs * 4000);
}

// Made-up motions with parameters: cuu with a 5 ms delay (at 4,000,000 baud, 2,222 pad
// characters) where `padded_up`, and hpa and cup without (cup, which updates need, is not
// what they go by where steps reach every cell).
class UpPadded final : public ParameterisedCapabilities {
public:
    explicit UpPadded(bool padded_up) noexcept : padded_up_(padded_up) {}

    [[nodiscard]] ControlString expand(Motion motion, std::size_t first,
                                       std::size_t second) const override
    {
        switch (motion) {
        case Motion::to_cell:
            return ControlString("\033[" + std::to_string(first + 1) + ";" +
                                 std::to_string(second + 1) + "H");
        case Motion::up_by:
            return with_pad_runs("\033[" + std::to_string(first) + "A" + (padded_up_ ? "$<5>" : ""),
                                 fastest);
        case Motion::to_column:
            return ControlString("\033[" + std::to_string(first + 1) + "G");
        default:
            return {};
        }
    }

private:
    bool padded_up_;
};

// The update that writes again one cell of row 5 of a frame, the cursor at its rest, with
// `motions`: what it starts with, and how many pad characters it has.
std::pair<std::string, std::size_t> rewrite_one_cell(const CursorMotions& motions)
{
    DisplayLines lines{};
    fill_window(120, lines);
    const FrameTexts texts = frame_texts(lines);
    FrameStyle style;
    style.erase_line = "\033[K";
    style.erase_below = "\033[J";
    ScreenModel screen;
    screen.lines = frame_lines(texts).cells;
    screen.known = true;
    screen.lines[4][9] = screen.lines[4][9] == 'X' ? 'Y' : 'X';
    FrameBuffer out{};
    const std::string_view update = update_screen(texts, style, motions, {24, 80}, screen, out, {});
    return {std::string(update.substr(0, 4)), out.padded().pads()};
}

// The motions of `parameterised`, cuu1, a carriage return and line feeds that return, their
// costs worked out.
CursorMotions motions_of(const ParameterisedCapabilities& parameterised)
{
    CursorMotions motions;
    motions.parameterised = &parameterised;
    motions.up = ControlString("\033[A");
    motions.carriage_return = ControlString("\r");
    motions.newline_returns = true;
    motions.costs = motion_costs(motions);
    motions.reach = cell_reach(motions);
    return motions;
}

TEST(PadRuns, TheMotionsCostsCountThePadCharactersAndThePlannerWeighsThem)
{
    // One cell of row 5 to write again, the cursor at its rest under the rail line: cuu 9
    // there is 4 bytes, and 2,226 with its padding, where cuu1 nine times is 27. The planner
    // takes cuu where it has no padding, cuu1 where it has; line feeds bring the cursor back
    // to its rest.
    struct Case {
        bool padded_up;
        std::size_t up_cost;
        std::string_view starts;
    };
    for (const Case& c : {Case{false, 4, "\033[9A"}, Case{true, 4 + 2222, "\033[A\033"}}) {
        SCOPED_TRACE(c.padded_up);
        const UpPadded parameterised(c.padded_up);
        const CursorMotions motions = motions_of(parameterised);
        EXPECT_EQ(motions.costs.up_by[9], c.up_cost);
        const auto [start, pads] = rewrite_one_cell(motions);
        EXPECT_EQ(start, c.starts);
        EXPECT_EQ(pads, 0U);
    }
}

TEST(RestoreWait, AQuarterSecondLongerOnlyByWhatTheLineTakesAndNeverForEver)
{
    // Ten bits a byte: at 4,000,000 bits a second 22,222 pad characters take 55 ms, at 300
    // twenty bytes take 666 ms; at 50, 4,096 bytes would take over 13 minutes.
    ControlString erase("\033[J");
    erase.pad(22'222, '\0');
    using Case = std::tuple<std::string_view, std::size_t, std::size_t, long>;
    for (const auto& [what, bytes, speed, wait] : {
             Case{"speed not known", 20, 0, 250},
             Case{"a fast line", 20, 4'000'000, 250},
             Case{"38,400 baud", 20, 38'400, 255},
             Case{"300 baud", 20, 300, 916},
             Case{"the slowest line", 4096, 50, 10'000},
         }) {
        EXPECT_EQ(restore_wait_milliseconds(std::string(bytes, 'x'), speed), wait) << what;
    }
    EXPECT_EQ(restore_wait_milliseconds(erase.padded(), 4'000'000), 250 + 55);
}

}  // namespace
}  // namespace locomotive
