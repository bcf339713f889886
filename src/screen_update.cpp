// screen_update.cpp - plans the fewest bytes from the screen the last frame left to the next.
// SPDX-License-Identifier: MIT
#include "screen_update.hpp"

#include <limits>

namespace locomotive {

namespace {

// Where a line's update erases nothing.
constexpr std::size_t no_erase = frame_columns;

constexpr std::size_t impossible = std::numeric_limits<std::size_t>::max();

// A piece of a line's update: a control string or a cell's form sent `times` times, or,
// where `parameterised`, a motion with parameters, `motion` with `first` and `second`, expanded
// only if that update is sent; `cost` bytes, its pad characters included.
struct Piece {
    PaddedView text;
    std::size_t times = 0;  // 0: nothing
    bool parameterised = false;
    Motion motion = Motion::to_cell;
    std::size_t first = 0;
    std::size_t second = 0;
    std::size_t cost = 0;
};

Piece text_piece(const PaddedView& text, std::size_t times)
{
    Piece piece;
    piece.text = text;
    piece.times = times;
    piece.cost = text.size() * times;
    return piece;
}

// `motion` with its numbers where it costs anything, that is, where the terminal has it.
Piece motion_piece(Motion motion, std::size_t cost, std::size_t first, std::size_t second = 0)
{
    Piece piece;
    piece.times = cost > 0 ? 1 : 0;
    piece.parameterised = true;
    piece.motion = motion;
    piece.first = first;
    piece.second = second;
    piece.cost = cost;
    return piece;
}

// Room for one line's update however it is drawn: for each cell its two switches, its form
// and a motion of two pieces, and an insert and an erase with theirs.
constexpr std::size_t most_line_pieces = 5 * frame_columns + 10;

// One line's update drawn one way, as the pieces it would send, which point into the style and
// the motions; one that does not fit is no way at all.
struct LineDraw {
    std::array<Piece, most_line_pieces> pieces{};
    std::size_t count = 0;
    std::size_t size = 0;  // the bytes it sends, pad characters included
    bool fits = true;
};

void clear(LineDraw& draw)
{
    draw.count = 0;
    draw.size = 0;
    draw.fits = true;
}

void put_piece(LineDraw& out, const Piece& piece)
{
    if (piece.times == 0 || (!piece.parameterised && piece.text.empty()))
        return;
    if (out.count == out.pieces.size()) {
        out.fits = false;
        return;
    }
    out.pieces[out.count++] = piece;
    out.size += piece.cost;
}

void put(LineDraw& out, const PaddedView& text, std::size_t times = 1)
{
    put_piece(out, text_piece(text, times));
}

// Appends `draw` to `out`, each of its motions with parameters expanded now, for the one time
// it is sent. False where it does not fit, or a motion is not as long as its cost said.
bool send(const LineDraw& draw, const CursorMotions& motions, FrameBuffer& out)
{
    for (std::size_t at = 0; at < draw.count; ++at) {
        const Piece& piece = draw.pieces[at];
        if (!piece.parameterised) {
            if (!out.append(piece.text, piece.times))
                return false;
            continue;
        }
        const ControlString expanded = expand(motions, piece.motion, piece.first, piece.second);
        if (expanded.size() != piece.cost || !out.append(expanded.padded()))
            return false;
    }
    return true;
}

struct Cursor {
    std::size_t row = cursor_rest_row;
    std::size_t column = 0;
    GlyphMode mode = GlyphMode::normal;
};

// `count` steps: the motion `by` with the count (`costs` by count), or the single step `one`
// repeated, whichever is shorter; times 0 where neither exists.
Piece steps_of(Motion by, const MotionCosts::Lengths& costs, const ControlString& one,
               std::size_t count)
{
    Piece best;
    if (count == 1 && !one.empty())
        best = text_piece(one.padded(), 1);
    else if (count > 1)
        best = motion_piece(by, costs[count], count);
    if (!one.empty() && (best.times == 0 || one.size() * count < best.cost))
        best = text_piece(one.padded(), count);
    return best;
}

// The ways along a row from column `from` to `to`: nothing where they are the same; else the
// column address, steps, and a carriage return to column 0, each where the terminal has it.
struct RowWays {
    std::array<Piece, 3> ways{};
    std::size_t count = 0;
};

RowWays row_ways(std::size_t from, std::size_t to, const CursorMotions& motions)
{
    RowWays row;
    if (from == to) {
        row.ways[row.count++] = {};
        return row;
    }
    if (const Piece address = motion_piece(Motion::to_column, motions.costs.to_column[to], to);
        address.times > 0)
        row.ways[row.count++] = address;
    const Piece step =
        to > from ? steps_of(Motion::right_by, motions.costs.right_by, motions.right, to - from)
                  : steps_of(Motion::left_by, motions.costs.left_by, motions.left, from - to);
    if (step.times > 0)
        row.ways[row.count++] = step;
    if (to == 0 && !motions.carriage_return.empty() && !motions.returns_cost_more)
        row.ways[row.count++] = text_piece(motions.carriage_return.padded(), 1);
    return row;
}

// A way from one cell to another: a row's piece, then a column's, and what they cost together.
struct Route {
    Piece vertical;
    Piece along;
    std::size_t cost = impossible;
};

// `vertical` then each of `row`'s ways, where that is shorter than `best`.
void consider(const Piece& vertical, const RowWays& row, Route& best)
{
    for (std::size_t way = 0; way < row.count; ++way) {
        const std::size_t cost = vertical.cost + row.ways[way].cost;
        if (cost < best.cost)
            best = {vertical, row.ways[way], cost};
    }
}

// The shortest way from `from` to `column` of `row`, by the costs alone: nothing is expanded.
// Addresses only where `addresses`: on a terminal whose steps do not reach every cell.
Route best_route(const Cursor& from, std::size_t row, std::size_t column,
                 const CursorMotions& motions, bool addresses)
{
    Route best;
    if (const Piece address =
            motion_piece(Motion::to_cell, motions.costs.to_cell[row][column], row, column);
        addresses && address.times > 0)
        best = {address, {}, address.cost};
    const RowWays along = row_ways(from.column, column, motions);
    if (row == from.row) {
        consider({}, along, best);
        return best;
    }
    if (const Piece address = motion_piece(Motion::to_row, motions.costs.to_row[row], row);
        addresses && address.times > 0)
        consider(address, along, best);
    const Piece vertical =
        row < from.row
            ? steps_of(Motion::up_by, motions.costs.up_by, motions.up, from.row - row)
            : steps_of(Motion::down_by, motions.costs.down_by, motions.down, row - from.row);
    if (vertical.times > 0)
        consider(vertical, along, best);
    if (row > from.row && motions.newline_returns && !motions.returns_cost_more)
        consider(text_piece("\n", row - from.row), row_ways(0, column, motions), best);
    return best;
}

std::size_t switch_cost(const FrameStyle& style, GlyphMode from, GlyphMode to)
{
    return from == to ? 0 : switch_out_of(from, style).size() + switch_into(to, style).size();
}

// Draws updates in one terminal's style with its motions, from where `cursor` stands.
class Planner {
public:
    Planner(const FrameStyle& style, const CursorMotions& motions)
        : style_(style), motions_(motions), addresses_(motions.reach == CellReach::addresses)
    {
    }

    void switch_mode(Cursor& cursor, GlyphMode mode, LineDraw& out) const
    {
        if (cursor.mode == mode)
            return;
        put(out, switch_out_of(cursor.mode, style_));
        put(out, switch_into(mode, style_));
        cursor.mode = mode;
    }

    void put_cell(Cursor& cursor, char byte, LineDraw& out) const
    {
        const CellWrite cell = write_cell(style_, cursor.mode, byte);
        put(out, cell.leave);
        put(out, cell.enter);
        put(out, cell.form);
        cursor.mode = cell.mode;
        ++cursor.column;
    }

    // The cursor to `column` of `row`, where `next` is the mode needed there: by a motion, or
    // by writing again the unchanged cells of `line` on the way where that is shorter. False
    // where the terminal has no way there.
    bool go_to(Cursor& cursor, std::size_t row, std::size_t column, GlyphMode next,
               const ScreenLine& line, LineDraw& out) const
    {
        if (cursor.row == row && cursor.column == column)
            return true;
        const Route route = best_route(cursor, row, column, motions_, addresses_);
        std::size_t rewrite_cost = impossible;
        if (cursor.row == row && cursor.column < column && column <= written_columns) {
            std::size_t cost = 0;
            GlyphMode mode = cursor.mode;
            for (std::size_t at = cursor.column; at < column; ++at) {
                const CellWrite cell = write_cell(style_, mode, line[at]);
                cost += size_of(cell);
                mode = cell.mode;
            }
            rewrite_cost = cost + switch_cost(style_, mode, next);
        }
        if (route.cost == impossible && rewrite_cost == impossible)
            return false;
        if (rewrite_cost != impossible &&
            (route.cost == impossible ||
             rewrite_cost <= route.cost + switch_cost(style_, cursor.mode, next))) {
            for (std::size_t at = cursor.column; at < column; ++at)
                put_cell(cursor, line[at], out);
            return true;
        }
        put_piece(out, route.vertical);
        put_piece(out, route.along);
        cursor.row = row;
        cursor.column = column;
        return true;
    }

    // Brings screen row `row` from `shown` to `wanted`: writes the cells that differ before
    // `erase_at`, then, unless that is no_erase, erases from there to the end of the line.
    // False where that cannot give `wanted`.
    bool draw_differences(Cursor& cursor, std::size_t row, const ScreenLine& shown,
                          const ScreenLine& wanted, std::size_t erase_at, LineDraw& out) const
    {
        for (std::size_t column = 0; column < erase_at && column < frame_columns; ++column) {
            if (shown[column] == wanted[column])
                continue;
            if (column >= written_columns)
                return false;
            const char byte = wanted[column];
            if (!go_to(cursor, row, column, write_cell(style_, cursor.mode, byte).mode, wanted,
                       out))
                return false;
            put_cell(cursor, byte, out);
        }
        if (erase_at == no_erase)
            return true;
        if (!go_to(cursor, row, erase_at, blanking_mode(cursor.mode), wanted, out))
            return false;
        switch_mode(cursor, blanking_mode(cursor.mode), out);
        put(out, style_.erase_line);
        return true;
    }

    // The row drawn with a blank inserted at its column 0 first, or not.
    bool draw_line(Cursor& cursor, std::size_t row, const ScreenLine& shown,
                   const ScreenLine& wanted, bool shift, std::size_t erase_at, LineDraw& out) const;

private:
    const FrameStyle& style_;
    const CursorMotions& motions_;
    const bool addresses_;  // rows and cells by address, where steps cannot reach them all
};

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

bool Planner::draw_line(Cursor& cursor, std::size_t row, const ScreenLine& shown,
                        const ScreenLine& wanted, bool shift, std::size_t erase_at,
                        LineDraw& out) const
{
    if (!shift)
        return draw_differences(cursor, row, shown, wanted, erase_at, out);
    if (!go_to(cursor, row, 0, blanking_mode(cursor.mode), wanted, out))
        return false;
    switch_mode(cursor, blanking_mode(cursor.mode), out);
    put(out, motions_.insert_character.padded());
    return draw_differences(cursor, row, shifted_right(shown), wanted, erase_at, out);
}

// Where a line's update may erase: nowhere, and from the column after which only blanks
// follow in `wanted`, where something there differs from `from`.
struct Erases {
    std::array<std::size_t, 2> at{no_erase, no_erase};
    std::size_t count = 1;
};

Erases erases_of(const ScreenLine& from, const ScreenLine& wanted)
{
    Erases erases;
    std::size_t blanks_from = frame_columns;
    while (blanks_from > 0 && wanted[blanks_from - 1] == ' ')
        --blanks_from;
    bool differs = false;
    for (std::size_t column = blanks_from; column < frame_columns; ++column)
        differs = differs || from[column] != wanted[column];
    if (differs)
        erases.at[erases.count++] = blanks_from;
    return erases;
}

// Draws each way of updating `row` from `shown` to `wanted` (with an erase or not, after an
// insert or not where `can_shift`) once into `drawn`, and returns the index of the shortest,
// with `cursor` where it leaves the cursor; drawn.size() where there is no way.
std::size_t shortest_way(const Planner& planner, Cursor& cursor, std::size_t row,
                         const ScreenLine& shown, const ScreenLine& wanted, bool can_shift,
                         std::array<LineDraw, 2>& drawn)
{
    std::size_t best = drawn.size();
    Cursor best_cursor;
    for (const bool shift : {false, true}) {
        if (shift && !can_shift)
            continue;
        const ScreenLine& from = shift ? shifted_right(shown) : shown;
        const Erases erases = erases_of(from, wanted);
        for (std::size_t at = 0; at < erases.count; ++at) {
            const std::size_t room = best == 0 ? 1 : 0;
            LineDraw& trial = drawn[room];
            clear(trial);
            Cursor moved = cursor;
            if (planner.draw_line(moved, row, shown, wanted, shift, erases.at[at], trial) &&
                trial.fits && (best == drawn.size() || trial.size < drawn[best].size)) {
                best = room;
                best_cursor = moved;
            }
        }
    }
    if (best != drawn.size())
        cursor = best_cursor;
    return best;
}

}  // namespace

std::string_view update_screen(const FrameTexts& texts, const FrameStyle& style,
                               const CursorMotions& motions, WindowSize window, ScreenModel& screen,
                               FrameBuffer& out, const PaddedView& redraw_prefix)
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
    if (!screen.known || !fits || motions.reach == CellReach::none)
        return redraw();

    const Planner planner(style, motions);
    // Each way of a line is drawn once, into the room the best so far does not hold, and only
    // the shortest is sent, its motions with parameters expanded then.
    std::array<LineDraw, 2> drawn{};
    out.clear();
    Cursor cursor;
    for (std::size_t row = 0; row < frame_line_count; ++row) {
        if (screen.lines[row] == wanted[row])
            continue;
        const std::size_t best = shortest_way(planner, cursor, row, screen.lines[row], wanted[row],
                                              !motions.insert_character.empty(), drawn);
        if (best == drawn.size() || !send(drawn[best], motions, out))
            return redraw();
    }
    LineDraw& rest = drawn[0];
    clear(rest);
    planner.switch_mode(cursor, GlyphMode::normal, rest);
    if (!planner.go_to(cursor, cursor_rest_row, 0, GlyphMode::normal, wanted[0], rest) ||
        !rest.fits || !send(rest, motions, out))
        return redraw();
    screen.lines = wanted;
    return out.text();
}

}  // namespace locomotive
