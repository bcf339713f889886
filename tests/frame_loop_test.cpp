// frame_loop_test.cpp - the window onto the picture and the order of one frame's output.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame_loop.hpp"

namespace locomotive {
namespace {

std::string text_of(const DisplayLine& line)
{
    return {line.begin(), line.end()};
}

std::string blank_line()
{
    std::string line(window_width, ' ');  // not braces: that would be two characters
    return line;
}

// Display lines as the last frame of a pass leaves them, locomotive and all.
DisplayLines after_last_frame()
{
    DisplayLines lines{};
    fill_window(1, lines);
    return lines;
}

TEST(Window, FirstFrameOfAPassShowsOnlyTheBlankLastColumn)
{
    DisplayLines lines = after_last_frame();
    fill_window(243, lines);
    for (const DisplayLine& line : lines)
        EXPECT_EQ(text_of(line), blank_line());
}

TEST(Window, RightEndEntersAtScreenColumnZeroAtOffset241)
{
    DisplayLines lines = after_last_frame();
    fill_window(241, lines);
    for (std::size_t row = 0; row < picture_row_count; ++row) {
        std::string expected = blank_line();
        if (row == 6)
            expected[0] = '\\';
        if (row == 7)
            expected[0] = '/';
        EXPECT_EQ(text_of(lines[row]), expected) << "display line " << row + 1;
    }
}

TEST(Window, ColumnsPastThePictureAreBlankAfterAFullFrame)
{
    for (std::int32_t offset = 243; offset >= 166; --offset) {
        DisplayLines lines = after_last_frame();
        fill_window(offset, lines);
        const auto first_past_picture = static_cast<std::size_t>(244 - offset);
        for (std::size_t row = 0; row < picture_row_count; ++row)
            for (std::size_t column = first_past_picture; column < window_width; ++column)
                ASSERT_EQ(lines[row][column], ' ')
                    << "offset " << offset << " display line " << row + 1 << " column " << column;
    }
}

TEST(Window, LastFrameOfAPassShowsColumnsOneTo79)
{
    const DisplayLines lines = after_last_frame();
    for (std::size_t row = 0; row < picture_row_count; ++row)
        EXPECT_EQ(text_of(lines[row]),
                  std::string(picture_rows[row].begin() + 1, picture_rows[row].begin() + 80));
    EXPECT_EQ(lines[6][54], '/');
    EXPECT_EQ(lines[7][54], '\\');
    EXPECT_EQ(text_of(lines[0]), blank_line());
    EXPECT_EQ(text_of(lines[1]), blank_line());
}

// A countdown that counts the values it is given, and checks that each is one below the last.
class CountedCountdown {
public:
    explicit CountedCountdown(std::int32_t start) : value_(start) {}
    CountedCountdown& operator=(std::int32_t value)
    {
        by_one_ = by_one_ && value == value_ - 1;
        value_ = value;
        ++steps_;
        return *this;
    }
    friend bool operator>(const CountedCountdown& countdown, std::int32_t bound)
    {
        return countdown.value_ > bound;
    }
    friend std::int32_t operator-(const CountedCountdown& countdown, std::int32_t amount)
    {
        return countdown.value_ - amount;
    }
    [[nodiscard]] std::int32_t value() const { return value_; }
    [[nodiscard]] std::int64_t steps() const { return steps_; }
    [[nodiscard]] bool by_one() const { return by_one_; }

private:
    std::int32_t value_;
    std::int64_t steps_ = 0;
    bool by_one_ = true;
};

// The pace is the countdown's steps, counted here rather than timed: a pause of 10,000,000
// (every frame of the program's) takes as many, one at a time, down to 0; none is no pause.
TEST(Pause, TakesAsManyStepsAsItIsGivenOneAtATime)
{
    EXPECT_EQ(pause_steps, 10'000'000);
    const std::vector<std::int32_t> starts{0, 1, 2, 7, 100'000, pause_steps};
    for (const std::int32_t start : starts) {
        CountedCountdown countdown(start);
        count_down(countdown);
        EXPECT_EQ(countdown.steps(), start) << "from " << start;
        EXPECT_EQ(countdown.value(), 0) << "from " << start;
        EXPECT_TRUE(countdown.by_one()) << "from " << start;
    }
}

// Keeps what the frame loop sends, in order: each frame's texts, then "<end of frame>"; the
// end as the text "<end>".
class RecordingConsole final : public Console {
public:
    void show_frame(const FrameTexts& texts) override
    {
        calls_.insert(calls_.end(), texts.begin(), texts.end());
        calls_.emplace_back("<end of frame>");
    }
    void end_frame() override { calls_.emplace_back("<end>"); }
    [[nodiscard]] const std::vector<std::string>& calls() const { return calls_; }

private:
    std::vector<std::string> calls_;
};

TEST(Frame, ShowsElevenTextsAsOneFrameThenEndsIt)
{
    RecordingConsole console;
    DisplayLines lines = after_last_frame();
    play_frame(241, lines, console, 1);

    // At offset 241 only the picture's right end shows, at screen column 0 of rows 7 and 8.
    std::vector<std::string> expected{"\n R.V.  *-  TYPE CONTROL C TO END\n",
                                      std::string(79, '_') + " "};
    for (std::size_t row = 0; row < picture_row_count; ++row)
        expected.emplace_back(blank_line());
    expected[2 + 6][0] = '\\';
    expected[2 + 7][0] = '/';
    expected.emplace_back(std::string(79, static_cast<char>(0xC4)));
    expected.emplace_back("<end of frame>");
    expected.emplace_back("<end>");
    EXPECT_EQ(console.calls(), expected);
}

}  // namespace
}  // namespace locomotive
