// screen_update_test.cpp - the planned updates, byte for byte on small cases, and on a model
// terminal frame after frame against what a whole redraw shows.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "frame_loop.hpp"
#include "screen_update.hpp"
#include "terminal_controls.hpp"

namespace locomotive {
namespace {

// What a made-up terminal has, beyond cup.
struct Features {
    bool column_and_row_address = true;  // hpa, vpa
    bool counted_steps = true;           // cuf, cub, cuu, cud
    bool single_steps = true;            // cuf1, cub1 (backspace), cuu1
    bool carriage_return = true;
    bool newline_returns = true;
    std::string_view insert;  // ich1 or ich with 1; empty: none
    std::string_view up_one = "\033[A";
    std::size_t cup_rows = cursor_rest_row + 1;  // rows with cup: fewer where it is too long
    bool returns_cost_more = false;              // as in xterm: no carriage return, nor LF
};

// A made-up terminal's motions, formatted when asked for, and its style.
class MadeUpTerminal final : public ParameterisedCapabilities {
public:
    MadeUpTerminal(const Features& features, Encoding encoding, bool shift_out)
        : features_(features)
    {
        motions_.parameterised = this;
        if (features.single_steps) {
            motions_.right = ControlString("\033[C");
            motions_.left = ControlString("\b");
            motions_.up = ControlString(features.up_one);
        } else if (features.counted_steps) {
            motions_.right = ControlString("\033[1C");
            motions_.left = ControlString("\033[1D");
            motions_.up = ControlString("\033[1A");
        }
        if (features.counted_steps)
            motions_.down = ControlString("\033[1B");
        if (features.carriage_return)
            motions_.carriage_return = ControlString("\r");
        motions_.newline_returns = features.newline_returns;
        motions_.returns_cost_more = features.returns_cost_more;
        motions_.insert_character = ControlString(features.insert);
        motions_.costs = motion_costs(motions_);
        motions_.reach = cell_reach(motions_);

        utf8_ = encoding == Encoding::utf8;
        style_.cells = cell_forms(encoding);
        style_.line_end = ControlString(features.newline_returns ? "\n" : "\r\n");
        style_.erase_line = "\033[K";
        style_.erase_below = "\033[J";
        if (encoding == Encoding::terminal_glyphs) {
            style_.enter_alternate = shift_out ? "\016" : "\033(0";
            style_.leave_alternate = shift_out ? "\017" : "\033(B";
            style_.enter_reverse = "\033[7m";
            style_.leave_reverse = shift_out ? "\033[m\017" : "\033(B\033[m";
            style_.cells = cell_forms(encoding, terminal_glyphs("qqxxllkkmmjjaa", true, true));
        }
    }

    [[nodiscard]] ControlString expand(Motion motion, std::size_t first,
                                       std::size_t second) const override
    {
        ControlString expanded = expansion(motion, first, second);
        expansions_.emplace_back(expanded.text());
        return expanded;
    }

    // What was expanded since the last call, in order; each empty where the motion was absent.
    [[nodiscard]] std::vector<std::string> take_expansions() const
    {
        return std::exchange(expansions_, {});
    }

    [[nodiscard]] const CursorMotions& motions() const { return motions_; }
    [[nodiscard]] const FrameStyle& style() const { return style_; }
    [[nodiscard]] bool utf8() const { return utf8_; }

private:
    [[nodiscard]] ControlString expansion(Motion motion, std::size_t first,
                                          std::size_t second) const
    {
        const auto sequence = [](std::size_t number, std::string_view final) {
            return ControlString("\033[" + std::to_string(number) + std::string(final));
        };
        const bool counted = features_.counted_steps;
        const bool address = features_.column_and_row_address;
        switch (motion) {
        case Motion::to_cell:
            return first < features_.cup_rows
                       ? sequence(first + 1, ";" + std::to_string(second + 1) + "H")
                       : ControlString{};
        case Motion::to_column:
            return address ? sequence(first + 1, "G") : ControlString{};
        case Motion::to_row:
            return address ? sequence(first + 1, "d") : ControlString{};
        case Motion::right_by:
            return counted ? sequence(first, "C") : ControlString{};
        case Motion::left_by:
            return counted ? sequence(first, "D") : ControlString{};
        case Motion::up_by:
            return counted ? sequence(first, "A") : ControlString{};
        case Motion::down_by:
            return counted ? sequence(first, "B") : ControlString{};
        default:
            return {};
        }
    }

    Features features_;
    CursorMotions motions_;
    FrameStyle style_;
    bool utf8_ = false;
    mutable std::vector<std::string> expansions_;
};

// A model of a VT100-family terminal that understands exactly the controls above, with a
// driver that turns a line feed into CR LF or not. A cell shows a character, in reverse video
// or not.
class ModelTerminal {
public:
    ModelTerminal(std::size_t columns, bool utf8, std::size_t rows = 24,
                  bool line_feed_returns = true)
        : columns_(columns), utf8_(utf8), line_feed_returns_(line_feed_returns),
          cells_(rows, std::vector<Cell>(columns))
    {
    }

    void feed(std::string_view bytes)
    {
        for (std::size_t at = 0; at < bytes.size();)
            at = step(bytes, at);
    }

    // Each row as text, a reverse cell as '~' and its character.
    [[nodiscard]] std::vector<std::string> rows() const
    {
        std::vector<std::string> text;
        for (const std::vector<Cell>& row : cells_) {
            std::string line;
            for (const Cell& cell : row) {
                if (cell.reverse)
                    line += '~';
                append_utf8(line, cell.character);
            }
            text.push_back(line);
        }
        return text;
    }

    // As a terminal that grows and pulls `count` lines back from its history, each all 'p':
    // they come in at the top, and the rows and the cursor go down with them (the bottom rows
    // are dropped, to keep the height).
    void pull_back(std::size_t count)
    {
        for (; count > 0; --count) {
            cells_.insert(cells_.begin(), std::vector<Cell>(columns_, Cell{U'p'}));
            cells_.pop_back();
            ++row_;
        }
    }

    // As mlterm, which draws a glyph of its own for a blank in the alternate set.
    void draw_alternate_blank_as(char32_t glyph) { alternate_blank_ = glyph; }

    [[nodiscard]] std::pair<std::size_t, std::size_t> cursor() const { return {row_, column_}; }
    [[nodiscard]] bool normal_mode() const { return !alternate_ && !reverse_; }
    [[nodiscard]] std::size_t last_column_writes() const { return last_column_writes_; }

private:
    struct Cell {
        char32_t character = U' ';
        bool reverse = false;
    };

    static void append_utf8(std::string& text, char32_t c)
    {
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    static char32_t line_drawing(char letter)
    {
        switch (letter) {
        case 'q':
            return U'\u2500';
        case 'x':
            return U'\u2502';
        case 'l':
            return U'\u250C';
        case 'k':
            return U'\u2510';
        case 'm':
            return U'\u2514';
        case 'j':
            return U'\u2518';
        case 'a':
            return U'\u2592';
        default:
            return static_cast<unsigned char>(letter);
        }
    }

    void print(char32_t character)
    {
        if (wrap_pending_) {
            wrap_pending_ = false;
            column_ = 0;
            ++row_;
        }
        if (row_ >= cells_.size()) {
            ADD_FAILURE() << "wrote below the screen";
            return;
        }
        if (column_ == columns_ - 1)
            ++last_column_writes_;
        cells_[row_][column_] = {character, reverse_};
        if (column_ + 1 < columns_)
            ++column_;
        else
            wrap_pending_ = true;
    }

    std::size_t control_sequence(std::string_view bytes, std::size_t at)
    {
        std::vector<std::size_t> numbers{0};
        for (; at < bytes.size() && (bytes[at] == ';' || (bytes[at] >= '0' && bytes[at] <= '9'));
             ++at) {
            if (bytes[at] == ';')
                numbers.push_back(0);
            else
                numbers.back() = numbers.back() * 10 + static_cast<std::size_t>(bytes[at] - '0');
        }
        if (at == bytes.size()) {
            ADD_FAILURE() << "a control sequence cut short";
            return at;
        }
        wrap_pending_ = false;
        if (!move(bytes[at], numbers) && !edit(bytes[at], numbers))
            ADD_FAILURE() << "unknown control sequence ending in " << bytes[at];
        column_ = std::min(column_, columns_ - 1);
        return at + 1;
    }

    bool move(char final, const std::vector<std::size_t>& numbers)
    {
        const std::size_t count = numbers[0] == 0 ? 1 : numbers[0];
        switch (final) {
        case 'H':
            row_ = count - 1;
            column_ = (numbers.size() > 1 && numbers[1] > 0 ? numbers[1] : 1) - 1;
            return true;
        case 'G':
            column_ = count - 1;
            return true;
        case 'd':
            row_ = count - 1;
            return true;
        case 'C':
            column_ += count;
            return true;
        case 'D':
            column_ -= std::min(column_, count);
            return true;
        case 'A':
            row_ -= std::min(row_, count);
            return true;
        case 'B':
            row_ += count;
            return true;
        default:
            return false;
        }
    }

    bool edit(char final, const std::vector<std::size_t>& numbers)
    {
        const std::size_t count = numbers[0] == 0 ? 1 : numbers[0];
        switch (final) {
        case '@': {
            std::vector<Cell>& line = cells_.at(row_);
            line.insert(line.begin() + static_cast<std::ptrdiff_t>(column_), count,
                        Cell{U' ', reverse_});
            line.resize(columns_);
            return true;
        }
        case 'K':
            for (std::size_t c = column_; c < columns_; ++c)
                cells_.at(row_)[c] = {U' ', reverse_};
            return true;
        case 'J':
            for (std::size_t r = row_; r < cells_.size(); ++r)
                for (std::size_t c = r == row_ ? column_ : 0; c < columns_; ++c)
                    cells_[r][c] = {U' ', reverse_};
            return true;
        case 'm':
            for (const std::size_t n : numbers)
                reverse_ = n == 7;
            return true;
        default:
            return false;
        }
    }

    std::size_t escape(std::string_view bytes, std::size_t at)
    {
        const std::string_view rest = bytes.substr(at + 1);
        if (rest.substr(0, 1) == "[")
            return control_sequence(bytes, at + 2);
        if (rest.substr(0, 2) == "(0" || rest.substr(0, 2) == "(B") {
            alternate_ = rest[1] == '0';
            return at + 3;
        }
        if (rest.substr(0, 1) == "M") {
            EXPECT_GT(row_, 0U) << "reverse index at the top";
            row_ -= std::min<std::size_t>(row_, 1);
            wrap_pending_ = false;
            return at + 2;
        }
        ADD_FAILURE() << "unknown escape";
        return at + 1;
    }

    std::size_t print_utf8(std::string_view bytes, std::size_t at)
    {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        const std::size_t length = lead >= 0xE0 ? 3 : 2;
        char32_t character = lead & (length == 3 ? 0x0FU : 0x1FU);
        for (std::size_t i = 1; i < length; ++i)
            character = (character << 6) | (static_cast<unsigned char>(bytes.at(at + i)) & 0x3FU);
        print(character);
        return at + length;
    }

    std::size_t step(std::string_view bytes, std::size_t at)
    {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        switch (byte) {
        case '\033':
            return escape(bytes, at);
        case '\016':
        case '\017':
            alternate_ = byte == '\016';
            return at + 1;
        case '\r':
            column_ = 0;
            wrap_pending_ = false;
            return at + 1;
        case '\n':
            EXPECT_LT(row_ + 1, cells_.size()) << "a line feed would scroll";
            ++row_;
            if (line_feed_returns_)
                column_ = 0;
            wrap_pending_ = false;
            return at + 1;
        case '\b':
            column_ -= std::min<std::size_t>(column_, 1);
            wrap_pending_ = false;
            return at + 1;
        default:
            break;
        }
        if (byte < 0x20 || byte == 0x7F) {
            ADD_FAILURE() << "unknown control character " << static_cast<int>(byte);
            return at + 1;
        }
        if (!utf8_ || byte < 0x80) {
            print(!alternate_   ? byte
                  : byte == ' ' ? alternate_blank_
                                : line_drawing(static_cast<char>(byte)));
            return at + 1;
        }
        return print_utf8(bytes, at);
    }

    std::size_t columns_;
    bool utf8_;
    bool line_feed_returns_;
    std::vector<std::vector<Cell>> cells_;
    std::size_t row_ = 0;
    std::size_t column_ = 0;
    bool wrap_pending_ = false;
    bool alternate_ = false;
    char32_t alternate_blank_ = U' ';
    bool reverse_ = false;
    std::size_t last_column_writes_ = 0;
};

constexpr std::string_view home = "\033[1;1H";
constexpr WindowSize window_80x24{24, 80};

// The screen a whole redraw of `texts` gives on an empty terminal.
std::vector<std::string> redrawn(const FrameTexts& texts, const MadeUpTerminal& terminal,
                                 std::size_t columns)
{
    ModelTerminal screen(columns, terminal.utf8(), 24, terminal.motions().newline_returns);
    FrameBuffer buffer{};
    screen.feed(encode_frame(texts, terminal.style(), buffer, home));
    return screen.rows();
}

struct PropertyCase {
    std::string_view name;
    Features features;
    Encoding encoding;
    bool shift_out;
    std::size_t columns;
    std::size_t update_bytes;  // all updates but the first frame's, as planned now
    std::size_t whole_bytes;   // every frame drawn whole instead
};

// Only the motions sent in `bytes` were expanded since the last call, in the order they are
// sent: the weighing goes by the costs worked out once.
void expect_only_sent_motions_expanded(const MadeUpTerminal& terminal, std::string_view bytes,
                                       std::int32_t frame)
{
    std::size_t at = 0;
    for (const std::string& expanded : terminal.take_expansions()) {
        at = expanded.empty() ? std::string_view::npos : bytes.find(expanded, at);
        if (at == std::string_view::npos) {
            ADD_FAILURE() << "frame " << frame << ": \"" << expanded.substr(1)
                          << "\" expanded, not sent";
            return;
        }
        at += expanded.size();
    }
}

// An update (a frame after the first) on a terminal to which a carriage return costs more:
// none, nor a line feed, which the driver sends with one.
void expect_no_carriage_return_where_it_costs_more(const Features& features, std::string_view bytes,
                                                   std::int32_t frame)
{
    if (frame > 0 && features.returns_cost_more) {
        EXPECT_EQ(bytes.find_first_of("\r\n"), std::string_view::npos) << "frame " << frame;
    }
}

// Frame after frame through more than a pass, the model terminal shows after each update
// what a whole redraw of that frame shows, with the cursor at its rest in the normal mode.
void expect_whole_redraw_screens(const PropertyCase& c)
{
    constexpr std::int32_t frames = first_scroll_offset + 30;
    const MadeUpTerminal terminal(c.features, c.encoding, c.shift_out);
    (void)terminal.take_expansions();  // those of the costs, once
    ModelTerminal screen(c.columns, c.encoding == Encoding::utf8, 24, c.features.newline_returns);
    ScreenModel model;
    DisplayLines display_lines{};
    FrameBuffer buffer{};
    FrameBuffer whole{};
    std::size_t planned_bytes = 0;
    std::size_t whole_bytes = 0;
    for (std::int32_t frame = 0; frame < frames; ++frame) {
        const std::int32_t offset = first_scroll_offset - frame % first_scroll_offset;
        fill_window(offset, display_lines);
        const FrameTexts texts = frame_texts(display_lines);
        const std::string_view bytes = update_screen(texts, terminal.style(), terminal.motions(),
                                                     {24, c.columns}, model, buffer, home);
        if (frame > 0)
            planned_bytes += bytes.size();
        expect_no_carriage_return_where_it_costs_more(c.features, bytes, frame);
        screen.feed(bytes);
        expect_only_sent_motions_expanded(terminal, bytes, frame);
        // The rows, then where the cursor is and whether in the normal mode.
        std::vector<std::string> shown = screen.rows();
        shown.push_back(std::to_string(screen.cursor().first) + "," +
                        std::to_string(screen.cursor().second) +
                        (screen.normal_mode() ? " normal" : " switched"));
        std::vector<std::string> wanted = redrawn(texts, terminal, c.columns);
        wanted.push_back(std::to_string(cursor_rest_row) + ",0 normal");
        ASSERT_EQ(shown, wanted) << "frame " << frame << ", offset " << offset;
        whole_bytes += encode_frame(texts, terminal.style(), whole, home).size();
    }
    // The whole redraw writes the ruler's last column; the updates never do.
    EXPECT_EQ(screen.last_column_writes(), c.columns == 80 ? 1U : 0U);
    // Pinned: a planner that sends a byte more, or less, on any of these terminals shows here.
    EXPECT_EQ(planned_bytes, c.update_bytes);
    // The whole frames, written by the same writer of cells: a switch more shows here too.
    EXPECT_EQ(whole_bytes, c.whole_bytes);
}

TEST(ScreenUpdate, EveryFrameOfMoreThanAPassGivesTheWholeRedrawScreen)
{
    const std::array<PropertyCase, 9> cases{{
        {"xterm-like, UTF-8",
         {true, true, true, true, true, "\033[1@"},
         Encoding::utf8,
         false,
         80,
         17956,
         357486},
        {"xterm-like, glyphs, wider",
         {true, true, true, true, true, "\033[1@"},
         Encoding::terminal_glyphs,
         false,
         100,
         18584,
         257014},
        {"tmux-like: shift out, ich1, cuu1 reverse index",
         {true, true, true, true, true, "\033[@", "\033M"},
         Encoding::terminal_glyphs,
         true,
         80,
         15689,
         247306},
        {"vt100-like: no insert, no hpa or vpa",
         {false, true, true, true, true, ""},
         Encoding::terminal_glyphs,
         true,
         80,
         48537,
         247306},
        {"cup only",
         {false, false, false, false, false, ""},
         Encoding::utf8,
         false,
         81,
         69328,
         361035},
        {"cup for the top rows only",
         {false, true, true, true, true, "\033[@", "\033[A", 6},
         Encoding::terminal_glyphs,
         false,
         80,
         16769,
         257014},
        // xterm itself: rows by cud, columns by hpa, never a carriage return.
        {"xterm, no insert, no carriage return",
         {true, true, true, true, true, "", "\033[A", cursor_rest_row + 1, true},
         Encoding::utf8,
         false,
         80,
         64165,
         357486},
        // Updates though the terminal has no cup: the steps reach every cell.
        {"steps, no cup",
         {true, true, true, true, true, "", "\033[A", 0},
         Encoding::terminal_glyphs,
         false,
         80,
         56749,
         257014},
        {"cup and insert only, wide",
         {false, false, false, false, false, "\033[@"},
         Encoding::utf8,
         false,
         132,
         28006,
         361035},
    }};
    for (const PropertyCase& c : cases) {
        SCOPED_TRACE(c.name);
        expect_whole_redraw_screens(c);
    }
}

// Small frames: the banner row, the ruler row and display lines of a few characters.
struct SmallFrame {
    std::array<std::string, picture_row_count> display_lines;
};

FrameTexts texts_of(const SmallFrame& frame)
{
    FrameTexts texts{"\nB\n", "R"};
    for (std::size_t row = 0; row < picture_row_count; ++row)
        texts[2 + row] = frame.display_lines[row];
    texts.back() = "=";
    return texts;
}

// The update from `before` to `after`, where the screen shows `before`, on an xterm-like
// terminal of 80 columns.
std::string update(const SmallFrame& before, const SmallFrame& after,
                   const Features& features = {true, true, true, true, true, "\033[1@"},
                   Encoding encoding = Encoding::utf8)
{
    const MadeUpTerminal terminal(features, encoding, false);
    ScreenModel model;
    FrameBuffer buffer{};
    (void)update_screen(texts_of(before), terminal.style(), terminal.motions(), window_80x24, model,
                        buffer, home);
    return std::string(update_screen(texts_of(after), terminal.style(), terminal.motions(),
                                     window_80x24, model, buffer, home));
}

TEST(ScreenUpdate, ChoosesTheFewestBytes)
{
    // A line to the window's last column, and the same one column further right.
    std::string full;
    for (std::size_t column = 0; column < window_width; ++column)
        full += static_cast<char>('a' + column % 26);
    const std::string full_shifted = "Z" + full.substr(0, window_width - 1);
    const Features no_insert{true, true, true, true, true, ""};
    struct Case {
        std::string_view what;
        SmallFrame before;
        SmallFrame after;
        std::string expected;
        Features features = {true, true, true, true, true, "\033[1@"};  // xterm's
    };
    // Display line 1 is screen row 4; the cursor rests on row 13.
    const std::vector<Case> cases{
        {"an unchanged frame: nothing, the cursor already rests", {{"abc"}}, {{"abc"}}, ""},
        // Rows by steps from the cursor's, never by address: up, then the column's address;
        // down then a carriage return back.
        {"one cell", {{"abcdefghijk"}}, {{"abcdefghijX"}}, "\033[9A\033[11GX\033[9B\r"},
        {"a short gap rewritten",
         {{"abcdefghijklm"}},
         {{"abcdefghijXlX"}},
         "\033[9A\033[11GXlX\033[9B\r"},
        {"a long gap jumped",
         {{std::string(40, 'a')}},
         {{"aaaaaaaaaaX" + std::string(20, 'a') + "X" + std::string(8, 'a')}},
         "\033[9A\033[11GX\033[32GX\033[9B\r"},
        // Then ich and the new character; a backspace as short as a carriage return.
        {"a shifted line", {{"abcdef"}}, {{"Zabcdef"}}, "\033[9A\033[1@Z\033[9B\b"},
        {"a shifted line where the terminal cannot insert: rewritten",
         {{"abcdef"}},
         {{"Zabcdef"}},
         "\033[9AZabcdef\033[9B\r",
         no_insert},
        // What the shift pushes into column 79 is erased.
        {"a shifted full line",
         {{full}},
         {{full_shifted}},
         "\033[9A\033[1@Z\033[80G\033[K\033[9B\r"},
        {"a blank at the end written", {{"abc"}}, {{"ab"}}, "\033[9A\033[3G \033[9B\r"},
        {"a line emptied erased", {{"abcdef"}}, {{""}}, "\033[9A\033[K\033[9B"},
        // Rows 4 and 5: a line feed reaches the next row's column 0.
        {"two lines", {{"abc", "abc"}}, {{"Xbc", "Xbc"}}, "\033[9AX\nX\033[8B\b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(update(c.before, c.after, c.features), c.expected);
    }
}

TEST(ScreenUpdate, AlternateSetRunsSwitchAsLittleAsTheyNeed)
{
    const Features xterm{true, true, true, true, true, "\033[1@"};
    const std::string horizontals(5, '\xC4');  // ─
    struct Case {
        std::string_view what;
        std::string before;
        std::string after;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"a run", "abcde", horizontals, "\033[9A\033(0qqqqq\033(B\033[9B\r"},
        // A blank needs no switch out of the alternate set.
        {"a blank inside", "abcde", "\xC4\xC4 \xC4\xC4", "\033[9A\033(0qq qq\033(B\033[9B\r"},
        {"split by a letter", "abcde", "\xC4\xC4X\xC4\xC4",
         "\033[9A\033(0qq\033(BX\033(0qq\033(B\033[9B\r"},
        // The unchanged full block between the changes is cheaper jumped over (3 bytes) than
        // rewritten in reverse video (4 and a blank, and 6 back out).
        {"a full block left alone",
         "a\xDB"
         "b",
         "X\xDBX", "\033[9AX\033[CX\033[9B\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(update({{c.before}}, {{c.after}}, xterm, Encoding::terminal_glyphs), c.expected);
    }
}

// An xterm-like terminal without insert-character, as mlterm gets it: each update rewrites
// the line, blanks and all.
const Features without_insert{true, true, true, true, true, ""};

// Whether a pass of frames, the first whole and the rest updates, ever shows a glyph for a
// blank on a terminal that draws one (here ␣) for a blank in the alternate set.
bool a_pass_shows_the_alternate_blank(const FrameStyle& style)
{
    const MadeUpTerminal terminal(without_insert, Encoding::terminal_glyphs, false);
    ModelTerminal screen(80, false);
    screen.draw_alternate_blank_as(U'\u2423');
    ScreenModel model;
    DisplayLines display_lines{};
    FrameBuffer buffer{};
    // From the middle of a pass, so that the first frame, drawn whole, shows the carriages.
    for (std::int32_t frame = 0; frame < first_scroll_offset; ++frame) {
        fill_window((first_scroll_offset + 150 - frame - 1) % first_scroll_offset + 1,
                    display_lines);
        screen.feed(update_screen(frame_texts(display_lines), style, terminal.motions(), {24, 80},
                                  model, buffer, home));
        const std::vector<std::string> rows = screen.rows();
        if (std::any_of(rows.begin(), rows.end(), [](const std::string& row) {
                return row.find("\u2423") != std::string::npos;
            }))
            return true;
    }
    return false;
}

TEST(ScreenUpdate, NoBlankInTheAlternateSetWhereTheTerminalDrawsAGlyphForIt)
{
    const MadeUpTerminal terminal(without_insert, Encoding::terminal_glyphs, false);
    FrameStyle style = terminal.style();
    // The carriages' insides and the trail behind the locomotive: blanks between line glyphs.
    ASSERT_TRUE(a_pass_shows_the_alternate_blank(style));
    style.blank_in_alternate = false;
    EXPECT_FALSE(a_pass_shows_the_alternate_blank(style));
}

// `rows` moved down by `count` lines pulled back above them, each all 'p'.
std::vector<std::string> moved_down(std::vector<std::string> rows, std::size_t count)
{
    rows.erase(rows.end() - static_cast<std::ptrdiff_t>(count), rows.end());
    rows.insert(rows.begin(), count, std::string(80, 'p'));
    return rows;
}

// Four frames updated one after another, with 4 lines pulled back before the third.
void expect_updates_follow_the_frame(const Features& features, Encoding encoding)
{
    constexpr std::size_t pulled = 4;
    const MadeUpTerminal terminal(features, encoding, false);
    ModelTerminal screen(80, terminal.utf8(), 24, features.newline_returns);
    ScreenModel model;
    FrameBuffer buffer{};
    DisplayLines display_lines{};
    std::size_t moved = 0;
    for (const std::int32_t offset : {120, 119, 118, 117}) {
        fill_window(offset, display_lines);
        const FrameTexts texts = frame_texts(display_lines);
        if (offset == 118) {
            screen.pull_back(pulled);
            moved = pulled;
        }
        screen.feed(update_screen(texts, terminal.style(), terminal.motions(), window_80x24, model,
                                  buffer, home));
        ASSERT_EQ(screen.rows(), moved_down(redrawn(texts, terminal, 80), moved))
            << "offset " << offset;
        EXPECT_EQ(screen.cursor().first, cursor_rest_row + moved);
    }
}

TEST(ScreenUpdate, UpdatesFindTheFrameWhereTheTerminalMovedItWithTheCursor)
{
    // A terminal that resizes before it has read an update moves the frame and the cursor
    // with the lines it pulls back from its history: the update, sent for the screen as it
    // was, still draws the frame's cells, below those lines, and leaves them as they were.
    struct Case {
        std::string_view what;
        Features features;
        Encoding encoding;
    };
    const std::vector<Case> cases{
        {"xterm-like", {true, true, true, true, true, "\033[1@"}, Encoding::utf8},
        {"tmux-like", {true, true, true, true, true, "\033[@", "\033M"}, Encoding::terminal_glyphs},
        {"vt100-like", {false, true, true, true, true, ""}, Encoding::terminal_glyphs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_updates_follow_the_frame(c.features, c.encoding);
    }
}

TEST(ScreenUpdate, WholeRedrawWhereTheScreenIsNotKnownOrCannotBeAddressed)
{
    const MadeUpTerminal terminal({}, Encoding::utf8, false);
    const SmallFrame frame{{"abc"}};  // the texts point into it
    const FrameTexts texts = texts_of(frame);
    FrameBuffer whole{};
    const std::string redraw(encode_frame(texts, terminal.style(), whole, home));
    FrameBuffer buffer{};

    ScreenModel unknown;
    EXPECT_EQ(update_screen(texts, terminal.style(), terminal.motions(), window_80x24, unknown,
                            buffer, home),
              redraw);
    EXPECT_TRUE(unknown.known);

    // Without cup, and without a step up: no way to every cell.
    CursorMotions no_way = terminal.motions();
    no_way.parameterised = nullptr;
    no_way.up = {};
    no_way.costs = motion_costs(no_way);
    no_way.reach = cell_reach(no_way);
    EXPECT_EQ(no_way.reach, CellReach::none);
    EXPECT_EQ(update_screen(texts, terminal.style(), no_way, window_80x24, unknown, buffer, home),
              redraw);

    // Without an erase a redraw leaves what stood right of the lines: never known.
    FrameStyle no_erase = terminal.style();
    no_erase.erase_line = {};
    ScreenModel model;
    (void)update_screen(texts, no_erase, terminal.motions(), window_80x24, model, buffer, home);
    EXPECT_FALSE(model.known);
}

TEST(ScreenUpdate, WholeRedrawCutWhereTheWindowIsSmallerThanTheFrame)
{
    const MadeUpTerminal terminal({}, Encoding::utf8, false);
    const SmallFrame frame{{"abc"}};  // the texts point into it
    const FrameTexts texts = texts_of(frame);
    FrameBuffer buffer{};
    // Too narrow or too low: only what fits, and the screen is not known after it.
    for (const WindowSize small : {WindowSize{24, 79}, WindowSize{13, 80}}) {
        ScreenModel model;
        model.known = true;
        FrameBuffer cut{};
        EXPECT_EQ(
            update_screen(texts, terminal.style(), terminal.motions(), small, model, buffer, home),
            encode_frame(texts, terminal.style(), cut, home, small));
        EXPECT_FALSE(model.known);
    }
}

// A frame with the cab windows' full blocks and a slash and a backslash at either end.
FrameTexts frame_at(std::int32_t scroll_offset, DisplayLines& display_lines)
{
    fill_window(scroll_offset, display_lines);
    return frame_texts(display_lines);
}

TEST(WholeFrame, InASmallerWindowOnlyWhatFitsWithNothingWrappedOrScrolled)
{
    // Look-alikes only: one byte a cell, so that a row is cut by its length.
    FrameStyle ascii;
    ascii.cells = cell_forms(Encoding::terminal_glyphs);
    ascii.erase_line = "\033[K";
    ascii.erase_below = "\033[J";
    DisplayLines display_lines{};
    const FrameTexts texts = frame_at(114, display_lines);
    FrameBuffer buffer{};
    ModelTerminal whole(80, false);
    whole.feed(encode_frame(texts, ascii, buffer, home));

    for (const WindowSize window : {WindowSize{10, 60}, WindowSize{13, 80}, WindowSize{14, 79},
                                    WindowSize{24, 40}, WindowSize{1, 2}}) {
        SCOPED_TRACE(std::to_string(window.columns) + "x" + std::to_string(window.rows));
        // The model fails the test at a line feed that would scroll and a write below it.
        ModelTerminal screen(window.columns, false, window.rows);
        screen.feed(encode_frame(texts, ascii, buffer, home, window));
        // Nothing reaches the last column of a window narrower than the frame.
        const std::size_t shown = window.columns < 80 ? window.columns - 1 : 80;
        std::vector<std::string> wanted;
        for (std::size_t row = 0; row < window.rows; ++row)
            wanted.push_back(whole.rows()[row].substr(0, shown) +
                             std::string(window.columns - shown, ' '));
        EXPECT_EQ(screen.rows(), wanted);
        if (window.columns < 80) {
            EXPECT_EQ(screen.last_column_writes(), 0U);
        }
    }
}

TEST(WholeFrame, RightWhetherOrNotTheDriverReturnsTheCarriage)
{
    DisplayLines display_lines{};
    const FrameTexts texts = frame_at(114, display_lines);
    FrameBuffer buffer{};
    for (const bool utf8 : {true, false}) {
        TerminalEntry entry = ansi_terminal(24);
        entry.newline_returns = true;
        ModelTerminal returning(80, utf8);
        returning.feed(encode_frame(texts, decide_controls(entry, utf8).style, buffer, home));

        entry.newline_returns = false;
        ModelTerminal straight_down(80, utf8, 24, false);
        straight_down.feed(encode_frame(texts, decide_controls(entry, utf8).style, buffer, home));
        EXPECT_EQ(straight_down.rows(), returning.rows()) << (utf8 ? "UTF-8" : "glyphs");
    }
}

}  // namespace
}  // namespace locomotive
