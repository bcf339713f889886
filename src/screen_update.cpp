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
    ControlString text;
    std::size_t times = 0;
};

std::size_t cost_of(const MotionPiece& piece)
{
    return piece.text.size() * piece.times;
}

// A way from one cell to another: up to two pieces (a row, a column).
struct Motion {
    std::array<MotionPiece, 2> pieces{};
    std::size_t cost = impossible;
    std::size_t row = 0;  // where it goes
    std::size_t column = 0;
};

// `count` steps: the motion `by` with the count, or the single step `one` repeated, whichever
// is shorter; times 0 where neither exists.
MotionPiece counted(Cap by, const ControlString& one, std::size_t count,
                    const CursorMotions& motions)
{
    MotionPiece best;
    if (ControlString steps = count == 1 ? one : motions.expand(by, count); !steps.empty())
        best = {steps, 1};
    if (!one.empty() && (best.times == 0 || one.size() * count < cost_of(best)))
        best = {one, count};
    return best;
}

// What the frame's state needs for planning: fixed for one frame.
struct Planning {
    const Rendition& rendition;
    const CursorMotions& motions;
};

// The shortest way to column `to` on the cursor's row from column `from`: nothing, or one
// piece.
void best_horizontal(std::size_t from, std::size_t to, const CursorMotions& motions,
                     std::size_t base_cost, const MotionPiece& vertical, Motion& best)
{
    const auto consider = [&](const MotionPiece& piece) {
        const std::size_t cost = base_cost + cost_of(piece);
        if (cost < best.cost)
            best = {{vertical, piece}, cost};
    };
    if (from == to) {
        consider({});
        return;
    }
    if (ControlString address = motions.expand(Cap::to_column, to); !address.empty())
        consider({address, 1});
    const MotionPiece step = to > from ? counted(Cap::right_by, motions.right, to - from, motions)
                                       : counted(Cap::left_by, motions.left, from - to, motions);
    if (step.times > 0)
        consider(step);
    if (to == 0 && !motions.carriage_return.empty())
        consider({motions.carriage_return, 1});
}

Motion best_motion(const Cursor& from, std::size_t row, std::size_t column,
                   const CursorMotions& motions)
{
    Motion best;
    if (ControlString address = motions.expand(Cap::to_cell, row, column); !address.empty()) {
        const std::size_t cost = address.size();
        best = {{MotionPiece{address, 1}}, cost};
    }
    if (row == from.row) {
        best_horizontal(from.column, column, motions, 0, {}, best);
        best.row = row;
        best.column = column;
        return best;
    }
    if (ControlString address = motions.expand(Cap::to_row, row); !address.empty()) {
        const MotionPiece vertical{address, 1};
        best_horizontal(from.column, column, motions, cost_of(vertical), vertical, best);
    }
    const MotionPiece vertical = row < from.row
                                     ? counted(Cap::up_by, motions.up, from.row - row, motions)
                                     : counted(Cap::down_by, motions.down, row - from.row, motions);
    if (vertical.times > 0)
        best_horizontal(from.column, column, motions, cost_of(vertical), vertical, best);
    if (row > from.row && motions.newline_returns) {
        const MotionPiece newlines{ControlString("\n"), row - from.row};
        best_horizontal(0, column, motions, cost_of(newlines), newlines, best);
    }
    best.row = row;
    best.column = column;
    return best;
}

std::size_t switch_cost(GlyphMode from, GlyphMode to, const Rendition& rendition)
{
    return from == to ? 0 : rendition.switch_out_of(from).size() + rendition.switch_into(to).size();
}

// The mode `byte` is written in from `current`: its own, but a blank needs no switch out of
// the alternate set, which has a blank of its own.
GlyphMode mode_for(char byte, GlyphMode current, const Planning& planning)
{
    const GlyphMode own = planning.rendition.cells[static_cast<unsigned char>(byte)].mode;
    if (own == GlyphMode::normal && byte == ' ' && current == GlyphMode::alternate)
        return current;
    return own;
}

// The mode an erase is sent in: not reverse video, which some terminals erase with.
GlyphMode erase_mode(GlyphMode current)
{
    return current == GlyphMode::reverse ? GlyphMode::normal : current;
}

void switch_mode(Cursor& cursor, GlyphMode mode, const Planning& planning, UpdateWriter& out)
{
    if (cursor.mode == mode)
        return;
    out.put(planning.rendition.switch_out_of(cursor.mode));
    out.put(planning.rendition.switch_into(mode));
    cursor.mode = mode;
}

void put_cell(Cursor& cursor, char byte, const Planning& planning, UpdateWriter& out)
{
    switch_mode(cursor, mode_for(byte, cursor.mode, planning), planning, out);
    out.put(planning.rendition.cells[static_cast<unsigned char>(byte)].text());
    ++cursor.column;
}

void put_motion(Cursor& cursor, const Motion& motion, UpdateWriter& out)
{
    for (const MotionPiece& piece : motion.pieces)
        out.put(piece.text.text(), piece.times);
    cursor.row = motion.row;
    cursor.column = motion.column;
}

// The cursor to `column` of `row`, where `next` is the mode needed there: by a motion, or by
// writing again the unchanged cells of `line` on the way where that is shorter. False where
// the terminal has no way there.
bool go_to(Cursor& cursor, std::size_t row, std::size_t column, GlyphMode next,
           const ScreenLine& line, const Planning& planning, UpdateWriter& out)
{
    if (cursor.row == row && cursor.column == column)
        return true;
    const Motion motion = best_motion(cursor, row, column, planning.motions);
    std::size_t rewrite_cost = impossible;
    if (cursor.row == row && cursor.column < column && column <= written_columns) {
        UpdateWriter counter;
        Cursor rewritten = cursor;
        for (std::size_t at = cursor.column; at < column; ++at)
            put_cell(rewritten, line[at], planning, counter);
        rewrite_cost = counter.size() + switch_cost(rewritten.mode, next, planning.rendition);
    }
    if (motion.cost == impossible && rewrite_cost == impossible)
        return false;
    if (rewrite_cost != impossible &&
        (motion.cost == impossible ||
         rewrite_cost <= motion.cost + switch_cost(cursor.mode, next, planning.rendition))) {
        for (std::size_t at = cursor.column; at < column; ++at)
            put_cell(cursor, line[at], planning, out);
        return true;
    }
    put_motion(cursor, motion, out);
    return true;
}

// Brings screen row `row` from `shown` to `wanted`: writes the cells that differ before
// `erase_at`, then, unless that is no_erase, erases from there to the end of the line.
// False where that cannot give `wanted`.
bool draw_differences(Cursor& cursor, std::size_t row, const ScreenLine& shown,
                      const ScreenLine& wanted, std::size_t erase_at, const Planning& planning,
                      UpdateWriter& out)
{
    for (std::size_t column = 0; column < erase_at && column < frame_columns; ++column) {
        if (shown[column] == wanted[column])
            continue;
        if (column >= written_columns)
            return false;
        const char byte = wanted[column];
        if (!go_to(cursor, row, column, mode_for(byte, cursor.mode, planning), wanted, planning,
                   out))
            return false;
        put_cell(cursor, byte, planning, out);
    }
    if (erase_at == no_erase)
        return true;
    if (!go_to(cursor, row, erase_at, erase_mode(cursor.mode), wanted, planning, out))
        return false;
    switch_mode(cursor, erase_mode(cursor.mode), planning, out);
    out.put(planning.rendition.erase_line);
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
struct LineWay {
    bool shift = false;
    std::size_t erase_at = no_erase;
};

bool draw_line(Cursor& cursor, std::size_t row, const ScreenLine& shown, const ScreenLine& wanted,
               LineWay way, const Planning& planning, UpdateWriter& out)
{
    if (!way.shift)
        return draw_differences(cursor, row, shown, wanted, way.erase_at, planning, out);
    const Motion motion = best_motion(cursor, row, 0, planning.motions);
    if (motion.cost == impossible)
        return false;
    put_motion(cursor, motion, out);
    // Inserted, like erased, in the normal attributes: some terminals fill with reverse video.
    switch_mode(cursor, erase_mode(cursor.mode), planning, out);
    out.put(planning.motions.insert_character.text());
    return draw_differences(cursor, row, shifted_right(shown), wanted, way.erase_at, planning, out);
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
    return !motions.expand(Cap::to_cell, 0, 0).empty();
}

std::string_view update_screen(const FrameTexts& texts, const Rendition& rendition,
                               const CursorMotions& motions, WindowSize window, ScreenModel& screen,
                               FrameBuffer& out, std::string_view redraw_prefix)
{
    const FrameLines lines = frame_lines(texts);
    const std::array<ScreenLine, frame_line_count>& wanted = lines.cells;
    const bool fits = frame_fits(window);
    const auto redraw = [&] {
        screen.lines = wanted;
        // Without an erase the whole frame leaves whatever stood right of its lines.
        screen.known = fits && !rendition.erase_line.empty();
        return encode_frame(lines, rendition, out, redraw_prefix, window);
    };
    if (!screen.known || !fits || !can_address(motions))
        return redraw();

    Planning planning{rendition, motions};

    UpdateWriter writer(out);
    Cursor cursor;
    const bool can_shift = !motions.insert_character.empty();
    for (std::size_t row = 0; row < frame_line_count; ++row) {
        const ScreenLine& shown = screen.lines[row];
        if (shown == wanted[row])
            continue;
        // Every way weighed by its bytes from where the cursor is; the shortest is sent.
        LineWay best_way;
        std::size_t best_cost = impossible;
        const auto consider = [&](LineWay way) {
            UpdateWriter counter;
            Cursor trial = cursor;
            if (draw_line(trial, row, shown, wanted[row], way, planning, counter) &&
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
            !draw_line(cursor, row, shown, wanted[row], best_way, planning, writer))
            return redraw();
    }
    switch_mode(cursor, GlyphMode::normal, planning, writer);
    if (!go_to(cursor, cursor_rest_row, 0, GlyphMode::normal, wanted[0], planning, writer))
        return redraw();
    screen.lines = wanted;
    return out.text();
}

}  // namespace locomotive
