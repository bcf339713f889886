// screen_update.cpp - plans the fewest bytes from the screen the last frame left to the next.
// SPDX-License-Identifier: MIT
#include "screen_update.hpp"

#include <cstdint>
#include <limits>

namespace locomotive {

namespace {

// Where a line's update erases nothing.
constexpr std::size_t no_erase = frame_columns;

constexpr std::size_t impossible = std::numeric_limits<std::size_t>::max();

// Appends to the frame's buffer, or only counts, for weighing one way against another.
class UpdateWriter {
public:
    UpdateWriter() = default;  // counts only
    explicit UpdateWriter(FrameBuffer& out) : out_(&out) { out.clear(); }

    void put(std::string_view text, std::size_t times = 1)
    {
        if (out_ != nullptr)
            out_->append(text, times);
        size_ += text.size() * times;
    }

    [[nodiscard]] std::size_t size() const { return size_; }

private:
    FrameBuffer* out_ = nullptr;
    std::size_t size_ = 0;
};

struct Cursor {
    std::size_t row = cursor_rest_row;
    std::size_t column = 0;
    GlyphMode mode = GlyphMode::normal;
};

// A control string sent `times` times in a row.
struct MotionPiece {
    std::string_view text;
    std::size_t times = 0;
};

std::size_t cost_of(const MotionPiece& piece)
{
    return piece.text.size() * piece.times;
}

// A way from one cell to another, with the control strings it sends: up to two pieces (a row,
// a column).
struct Motion {
    std::array<ControlString, 2> texts{};
    std::array<std::size_t, 2> times{};
    std::size_t cost = impossible;
    std::size_t row = 0;  // where it goes
    std::size_t column = 0;
};

// `count` steps: the motion `by` with the count, expanded into `room`, or the single step
// `one` repeated, whichever is shorter; times 0 where neither exists.
MotionPiece steps_of(Cap by, const ControlString& one, std::size_t count,
                     const CursorMotions& motions, ControlString& room)
{
    MotionPiece best;
    if (count > 1)
        room = expand(motions, by, count);
    if (const ControlString& steps = count == 1 ? one : room; !steps.empty())
        best = {steps.text(), 1};
    if (!one.empty() && (best.times == 0 || one.size() * count < cost_of(best)))
        best = {one.text(), count};
    return best;
}

// The terminal as the planner sees it, fixed for one frame: its style and its motions.
struct Terminal {
    const FrameStyle& style;
    const CursorMotions& motions;
};

std::size_t switch_cost(const Terminal& terminal, GlyphMode from, GlyphMode to)
{
    return from == to ? 0
                      : switch_out_of(from, terminal.style).size() +
                            switch_into(to, terminal.style).size();
}

// The ways along a row from column `from` to `to`: nothing where they are the same; else the
// column address `address`, steps (expanded into `room`), and a carriage return to column 0,
// each where the terminal has it.
struct RowWays {
    std::array<MotionPiece, 3> ways{};
    std::size_t count = 0;
};

RowWays row_ways(std::size_t from, std::size_t to, std::string_view address,
                 const CursorMotions& motions, ControlString& room)
{
    RowWays row;
    if (from == to) {
        row.ways[row.count++] = {};
        return row;
    }
    if (!address.empty())
        row.ways[row.count++] = {address, 1};
    const MotionPiece step = to > from
                                 ? steps_of(Cap::right_by, motions.right, to - from, motions, room)
                                 : steps_of(Cap::left_by, motions.left, from - to, motions, room);
    if (step.times > 0)
        row.ways[row.count++] = step;
    if (to == 0 && !motions.carriage_return.empty())
        row.ways[row.count++] = {motions.carriage_return.text(), 1};
    return row;
}

// The shortest so far of the ways weighed: a row's piece, then a column's.
struct Choice {
    MotionPiece vertical;
    MotionPiece along;
    std::size_t cost = impossible;
};

// `vertical` then each of `row`'s ways, where that is shorter than `best`.
void consider(const MotionPiece& vertical, const RowWays& row, Choice& best)
{
    for (std::size_t way = 0; way < row.count; ++way) {
        const std::size_t cost = cost_of(vertical) + cost_of(row.ways[way]);
        if (cost < best.cost)
            best = {vertical, row.ways[way], cost};
    }
}

// Every control string a motion is weighed with is asked of the terminal once, and only the
// chosen ones are kept.
Motion best_motion(const Cursor& from, std::size_t row, std::size_t column,
                   const CursorMotions& motions)
{
    Choice best;
    const ControlString cell_address = expand(motions, Cap::to_cell, row, column);
    if (!cell_address.empty())
        best = {{cell_address.text(), 1}, {}, cell_address.size()};
    const ControlString column_address = expand(motions, Cap::to_column, column);
    ControlString steps_along;
    const RowWays along =
        row_ways(from.column, column, column_address.text(), motions, steps_along);
    ControlString row_address;
    ControlString steps_across;
    ControlString steps_from_start;
    if (row == from.row) {
        consider({}, along, best);
    } else {
        row_address = expand(motions, Cap::to_row, row);
        if (!row_address.empty())
            consider({row_address.text(), 1}, along, best);
        const MotionPiece vertical =
            row < from.row
                ? steps_of(Cap::up_by, motions.up, from.row - row, motions, steps_across)
                : steps_of(Cap::down_by, motions.down, row - from.row, motions, steps_across);
        if (vertical.times > 0)
            consider(vertical, along, best);
        if (row > from.row && motions.newline_returns)
            consider({"\n", row - from.row},
                     row_ways(0, column, column_address.text(), motions, steps_from_start), best);
    }
    Motion motion;
    motion.texts = {ControlString(best.vertical.text), ControlString(best.along.text)};
    motion.times = {best.vertical.times, best.along.times};
    motion.cost = best.cost;
    motion.row = row;
    motion.column = column;
    return motion;
}

// The mode `byte` is written in from `current`: its own, but a blank needs no switch out of
// the alternate set, which has a blank of its own.
GlyphMode mode_for(char byte, GlyphMode current, const Terminal& terminal)
{
    const GlyphMode own = terminal.style.cells[static_cast<unsigned char>(byte)].mode;
    if (own == GlyphMode::normal && byte == ' ' && current == GlyphMode::alternate)
        return current;
    return own;
}

// The mode an erase is sent in: not reverse video, which some terminals erase with.
GlyphMode erase_mode(GlyphMode current)
{
    return current == GlyphMode::reverse ? GlyphMode::normal : current;
}

void switch_mode(Cursor& cursor, GlyphMode mode, const Terminal& terminal, UpdateWriter& out)
{
    if (cursor.mode == mode)
        return;
    out.put(switch_out_of(cursor.mode, terminal.style));
    out.put(switch_into(mode, terminal.style));
    cursor.mode = mode;
}

void put_cell(Cursor& cursor, char byte, const Terminal& terminal, UpdateWriter& out)
{
    switch_mode(cursor, mode_for(byte, cursor.mode, terminal), terminal, out);
    out.put(text_of(terminal.style.cells[static_cast<unsigned char>(byte)]));
    ++cursor.column;
}

void put_motion(Cursor& cursor, const Motion& motion, UpdateWriter& out)
{
    for (std::size_t piece = 0; piece < motion.texts.size(); ++piece)
        out.put(motion.texts[piece].text(), motion.times[piece]);
    cursor.row = motion.row;
    cursor.column = motion.column;
}

// The cursor to `column` of `row`, where `next` is the mode needed there: by a motion, or by
// writing again the unchanged cells of `line` on the way where that is shorter. False where
// the terminal has no way there.
bool go_to(Cursor& cursor, std::size_t row, std::size_t column, GlyphMode next,
           const ScreenLine& line, const Terminal& terminal, UpdateWriter& out)
{
    if (cursor.row == row && cursor.column == column)
        return true;
    const Motion motion = best_motion(cursor, row, column, terminal.motions);
    std::size_t rewrite_cost = impossible;
    if (cursor.row == row && cursor.column < column && column <= written_columns) {
        UpdateWriter counter;
        Cursor rewritten = cursor;
        for (std::size_t at = cursor.column; at < column; ++at)
            put_cell(rewritten, line[at], terminal, counter);
        rewrite_cost = counter.size() + switch_cost(terminal, rewritten.mode, next);
    }
    if (motion.cost == impossible && rewrite_cost == impossible)
        return false;
    if (rewrite_cost != impossible &&
        (motion.cost == impossible ||
         rewrite_cost <= motion.cost + switch_cost(terminal, cursor.mode, next))) {
        for (std::size_t at = cursor.column; at < column; ++at)
            put_cell(cursor, line[at], terminal, out);
        return true;
    }
    put_motion(cursor, motion, out);
    return true;
}

// Brings screen row `row` from `shown` to `wanted`: writes the cells that differ before
// `erase_at`, then, unless that is no_erase, erases from there to the end of the line.
// False where that cannot give `wanted`.
bool draw_differences(Cursor& cursor, std::size_t row, const ScreenLine& shown,
                      const ScreenLine& wanted, std::size_t erase_at, const Terminal& terminal,
                      UpdateWriter& out)
{
    for (std::size_t column = 0; column < erase_at && column < frame_columns; ++column) {
        if (shown[column] == wanted[column])
            continue;
        if (column >= written_columns)
            return false;
        const char byte = wanted[column];
        if (!go_to(cursor, row, column, mode_for(byte, cursor.mode, terminal), wanted, terminal,
                   out))
            return false;
        put_cell(cursor, byte, terminal, out);
    }
    if (erase_at == no_erase)
        return true;
    if (!go_to(cursor, row, erase_at, erase_mode(cursor.mode), wanted, terminal, out))
        return false;
    switch_mode(cursor, erase_mode(cursor.mode), terminal, out);
    out.put(terminal.style.erase_line);
    return true;
}

// The line as a blank inserted at column 0 leaves it: what was there one column further right,
// and the last column's cell gone off the right edge (or, in a wider window, on into columns
// that the frames keep blank).
ScreenLine shifted_right(const ScreenLine& line)
{
    ScreenLine shifted{};
    shifted[0] = ' ';
    for (std::size_t column = 1; column < frame_columns; ++column)
        shifted[column] = line[column - 1];
    return shifted;
}

// One way of updating a line: with or without a blank inserted first, and where the erase
// goes.
struct LineUpdate {
    bool shift = false;
    std::size_t erase_at = no_erase;
};

bool draw_line(Cursor& cursor, std::size_t row, const ScreenLine& shown, const ScreenLine& wanted,
               LineUpdate way, const Terminal& terminal, UpdateWriter& out)
{
    if (!way.shift)
        return draw_differences(cursor, row, shown, wanted, way.erase_at, terminal, out);
    const Motion motion = best_motion(cursor, row, 0, terminal.motions);
    if (motion.cost == impossible)
        return false;
    put_motion(cursor, motion, out);
    // Inserted, like erased, in the normal attributes: some terminals fill with reverse video.
    switch_mode(cursor, erase_mode(cursor.mode), terminal, out);
    out.put(terminal.motions.insert_character.text());
    return draw_differences(cursor, row, shifted_right(shown), wanted, way.erase_at, terminal, out);
}

// Calls `visit` with no_erase, and with the column from which only blanks follow in `wanted`
// where something there differs from `from`: the erase that may pay off.
template <typename Visit>
void for_each_erase(const ScreenLine& from, const ScreenLine& wanted, Visit visit)
{
    visit(no_erase);
    std::size_t blanks_from = frame_columns;
    while (blanks_from > 0 && wanted[blanks_from - 1] == ' ')
        --blanks_from;
    bool differs = false;
    for (std::size_t column = blanks_from; column < frame_columns; ++column)
        differs = differs || from[column] != wanted[column];
    if (differs)
        visit(blanks_from);
}

}  // namespace

bool can_address(const CursorMotions& motions)
{
    return !expand(motions, Cap::to_cell, 0, 0).empty();
}

std::string_view update_screen(const FrameTexts& texts, const FrameStyle& style,
                               const CursorMotions& motions, WindowSize window, ScreenModel& screen,
                               FrameBuffer& out, std::string_view redraw_prefix)
{
    const FrameLines lines = frame_lines(texts);
    const std::array<ScreenLine, frame_line_count>& wanted = lines.cells;
    const bool fits = frame_fits(window);
    const auto redraw = [&] {
        screen.lines = wanted;
        // Without an erase the whole frame leaves whatever stood right of its lines.
        screen.known = fits && !style.erase_line.empty();
        return encode_frame(lines, style, out, redraw_prefix, window);
    };
    if (!screen.known || !fits || !can_address(motions))
        return redraw();

    const Terminal terminal{style, motions};

    UpdateWriter writer(out);
    Cursor cursor;
    const bool can_shift = !motions.insert_character.empty();
    for (std::size_t row = 0; row < frame_line_count; ++row) {
        const ScreenLine& shown = screen.lines[row];
        if (shown == wanted[row])
            continue;
        // Every way weighed by its bytes from where the cursor is; the shortest is sent.
        LineUpdate best_way;
        std::size_t best_cost = impossible;
        const auto consider = [&](LineUpdate way) {
            UpdateWriter counter;
            Cursor trial = cursor;
            if (draw_line(trial, row, shown, wanted[row], way, terminal, counter) &&
                counter.size() < best_cost) {
                best_cost = counter.size();
                best_way = way;
            }
        };
        for_each_erase(shown, wanted[row], [&](std::size_t erase_at) {
            consider({false, erase_at});
        });
        if (can_shift) {
            for_each_erase(shifted_right(shown), wanted[row], [&](std::size_t erase_at) {
                consider({true, erase_at});
            });
        }
        if (best_cost == impossible ||
            !draw_line(cursor, row, shown, wanted[row], best_way, terminal, writer))
            return redraw();
    }
    switch_mode(cursor, GlyphMode::normal, terminal, writer);
    if (!go_to(cursor, cursor_rest_row, 0, GlyphMode::normal, wanted[0], terminal, writer))
        return redraw();
    screen.lines = wanted;
    return out.text();
}

}  // namespace locomotive
