// screen_update.cpp - plans the fewest bytes from the screen the last frame left to the next.
// SPDX-License-Identifier: MIT
#include "screen_update.hpp"

#include <cstdint>
#include <limits>

namespace locomotive {

namespace {

// What a cell holds after a character was inserted in reverse video: a reverse blank, which no
// frame shows (its full blocks are written), so the cell is always written again.
constexpr char unknown_cell = '\0';

// Columns 0 to 78 are written; column 79 and beyond are only ever erased, so that no write
// reaches the last column of an 80-column terminal, where terminals differ on what follows.
constexpr std::size_t writable_columns = window_width;

constexpr std::size_t impossible = std::numeric_limits<std::size_t>::max();

// What a terminal is sent for one code page 437 byte, and in which mode.
struct CellForm {
    std::array<char, 3> bytes{};
    std::uint8_t size = 0;
    GlyphMode mode = GlyphMode::normal;
};
using CellForms = std::array<CellForm, 256>;

CellForm cell_form(char byte, const Rendition& rendition)
{
    CellForm form;
    if (rendition.encoding == Encoding::terminal_glyphs) {
        const TerminalGlyph shown = shown_terminal_glyph(byte, rendition);
        form.bytes[0] = shown.byte;
        form.size = 1;
        form.mode = shown.mode;
        return form;
    }
    const Utf8Character utf8 = utf8_of(
        rendition.encoding == Encoding::utf8 ? unicode_of(byte) : static_cast<unsigned char>(byte));
    form.bytes = utf8.bytes;
    form.size = static_cast<std::uint8_t>(utf8.size);
    return form;
}

// Appends to the frame's buffer, or only counts, for weighing one way against another.
class UpdateWriter {
public:
    UpdateWriter() = default;  // counts only
    explicit UpdateWriter(UpdateBuffer& out) : out_(&out) {}

    void put(std::string_view text, std::size_t times = 1)
    {
        for (; times > 0; --times) {
            if (out_ != nullptr) {
                if (size_ + text.size() > out_->size()) {
                    overflowed_ = true;
                    return;
                }
                text.copy(out_->data() + size_, text.size());
            }
            size_ += text.size();
        }
    }

    [[nodiscard]] std::size_t size() const { return size_; }
    [[nodiscard]] bool overflowed() const { return overflowed_; }
    [[nodiscard]] std::string_view written() const { return {out_->data(), size_}; }

private:
    UpdateBuffer* out_ = nullptr;
    std::size_t size_ = 0;
    bool overflowed_ = false;
};

struct Cursor {
    std::size_t row = rest_row;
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

// A way from one cell to another: up to three pieces (a row, a carriage return, a column).
struct Motion {
    std::array<MotionPiece, 3> pieces{};
    std::size_t cost = impossible;
    std::size_t row = 0;  // where it goes
    std::size_t column = 0;
};

// `count` steps with a table of counted steps: the counted one, or the single step repeated,
// whichever is shorter; times 0 where neither exists.
template <std::size_t Size>
MotionPiece counted(const std::array<std::string_view, Size>& steps, std::size_t count)
{
    MotionPiece best;
    if (count < Size && !steps[count].empty())
        best = {steps[count], 1};
    if (!steps[1].empty() && (best.times == 0 || steps[1].size() * count < cost_of(best)))
        best = {steps[1], count};
    return best;
}

// What the frame's state needs for planning: fixed for one frame.
struct Planning {
    const Rendition& rendition;
    const CursorMotions& motions;
    std::size_t columns = 0;
    CellForms forms{};
};

// The shortest way to column `to` on the cursor's row from column `from`: nothing, or up to
// two (a carriage return, then steps right).
void best_horizontal(std::size_t from, std::size_t to, const CursorMotions& motions,
                     std::size_t base_cost, const MotionPiece& vertical, Motion& best)
{
    const auto consider = [&](MotionPiece first, MotionPiece second) {
        const std::size_t cost = base_cost + cost_of(first) + cost_of(second);
        if (cost < best.cost)
            best = {{vertical, first, second}, cost};
    };
    if (from == to) {
        consider({}, {});
        return;
    }
    if (!motions.column_address[to].empty())
        consider({motions.column_address[to], 1}, {});
    const MotionPiece step =
        to > from ? counted(motions.right, to - from) : counted(motions.left, from - to);
    if (step.times > 0)
        consider(step, {});
    if (!motions.carriage_return.empty()) {
        const MotionPiece return_piece{motions.carriage_return, 1};
        if (to == 0) {
            consider(return_piece, {});
        } else {
            const MotionPiece right = counted(motions.right, to);
            if (right.times > 0)
                consider(return_piece, right);
        }
    }
}

Motion best_motion(const Cursor& from, std::size_t row, std::size_t column,
                   const CursorMotions& motions)
{
    Motion best;
    const std::string_view address = motions.cursor_address[row][column];
    if (!address.empty())
        best = {{MotionPiece{address, 1}}, address.size()};
    if (row == from.row) {
        best_horizontal(from.column, column, motions, 0, {}, best);
        best.row = row;
        best.column = column;
        return best;
    }
    if (!motions.row_address[row].empty()) {
        const MotionPiece vertical{motions.row_address[row], 1};
        best_horizontal(from.column, column, motions, cost_of(vertical), vertical, best);
    }
    const MotionPiece vertical = row < from.row ? counted(motions.up, from.row - row)
                                                : counted(motions.down, row - from.row);
    if (vertical.times > 0)
        best_horizontal(from.column, column, motions, cost_of(vertical), vertical, best);
    if (row > from.row && motions.newline_returns) {
        const MotionPiece newlines{"\n", row - from.row};
        best_horizontal(0, column, motions, cost_of(newlines), newlines, best);
    }
    best.row = row;
    best.column = column;
    return best;
}

std::size_t switch_cost(GlyphMode from, GlyphMode to, const Rendition& rendition)
{
    return from == to ? 0
                      : switch_out_of(from, rendition).size() + switch_into(to, rendition).size();
}

// The mode `byte` is written in from `current`: its own, but a blank needs no switch out of
// the alternate set, which has a blank of its own.
GlyphMode mode_for(char byte, GlyphMode current, const Planning& planning)
{
    const GlyphMode own = planning.forms[static_cast<unsigned char>(byte)].mode;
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
    out.put(switch_out_of(cursor.mode, planning.rendition));
    out.put(switch_into(mode, planning.rendition));
    cursor.mode = mode;
}

void put_cell(Cursor& cursor, char byte, const Planning& planning, UpdateWriter& out)
{
    switch_mode(cursor, mode_for(byte, cursor.mode, planning), planning, out);
    const CellForm& form = planning.forms[static_cast<unsigned char>(byte)];
    out.put({form.bytes.data(), form.size});
    ++cursor.column;
}

void put_motion(Cursor& cursor, const Motion& motion, UpdateWriter& out)
{
    for (const MotionPiece& piece : motion.pieces)
        out.put(piece.text, piece.times);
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
    if (cursor.row == row && cursor.column < column && column <= writable_columns) {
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
// `erase_at`, then, unless that is line_cells, erases from there to the end of the line.
// False where that cannot give `wanted`.
bool draw_differences(Cursor& cursor, std::size_t row, const ScreenLine& shown,
                      const ScreenLine& wanted, std::size_t erase_at, const Planning& planning,
                      UpdateWriter& out)
{
    for (std::size_t column = 0; column < erase_at && column < line_cells; ++column) {
        if (shown[column] == wanted[column])
            continue;
        if (column >= writable_columns)
            return false;
        const char byte = wanted[column];
        if (!go_to(cursor, row, column, mode_for(byte, cursor.mode, planning), wanted, planning,
                   out))
            return false;
        put_cell(cursor, byte, planning, out);
    }
    if (erase_at >= line_cells)
        return true;
    if (!go_to(cursor, row, erase_at, erase_mode(cursor.mode), wanted, planning, out))
        return false;
    switch_mode(cursor, erase_mode(cursor.mode), planning, out);
    out.put(planning.rendition.erase_line);
    return true;
}

// The line as a character inserted at column 0 leaves it: what was there one column further
// right, a blank at column 0, and the last column's cell gone off the right edge, or on into
// the columns from 80 on where the terminal is wider.
ScreenLine shifted_right(const ScreenLine& line, GlyphMode mode, std::size_t columns)
{
    ScreenLine shifted{};
    shifted[0] = mode == GlyphMode::reverse ? unknown_cell : ' ';
    for (std::size_t column = 1; column < frame_columns; ++column)
        shifted[column] = line[column - 1];
    const char beyond =
        line[frame_columns - 1] != ' ' ? line[frame_columns - 1] : line[frame_columns];
    shifted[frame_columns] = columns > frame_columns ? beyond : ' ';
    return shifted;
}

// One way of updating a line: with or without a character inserted first, and where the
// erase goes (line_cells: none).
struct LineWay {
    bool shift = false;
    std::size_t erase_at = line_cells;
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
    out.put(planning.motions.insert_character);
    return draw_differences(cursor, row, shifted_right(shown, cursor.mode, planning.columns),
                            wanted, way.erase_at, planning, out);
}

// Calls `visit` with every column where an erase may pay off, and line_cells for none: where
// only blanks follow in `wanted` and something after differs from `from`; and right after each
// cell there that must be written anyway, where the cursor already is.
template <typename Visit>
void for_each_erase(const ScreenLine& from, const ScreenLine& wanted, std::size_t columns,
                    Visit visit)
{
    visit(line_cells);
    std::size_t blanks_from = line_cells;
    while (blanks_from > 0 && wanted[blanks_from - 1] == ' ')
        --blanks_from;
    bool differs = false;
    for (std::size_t column = blanks_from; column < line_cells; ++column)
        differs = differs || from[column] != wanted[column];
    if (!differs || blanks_from >= columns)
        return;
    visit(blanks_from);
    for (std::size_t column = blanks_from; column < writable_columns; ++column) {
        if (from[column] != wanted[column] && column + 1 < columns)
            visit(column + 1);
    }
}

}  // namespace

bool can_address(const CursorMotions& motions)
{
    return !motions.cursor_address[0][0].empty();
}

std::array<ScreenLine, frame_line_count> frame_lines(const FrameTexts& texts)
{
    std::array<ScreenLine, frame_line_count> lines{};
    for (ScreenLine& line : lines)
        line.fill(' ');
    std::size_t row = 0;
    std::size_t column = 0;
    const auto line_end = [&] {
        ++row;
        column = 0;
    };
    for (const std::string_view text : texts) {
        for (const char byte : text) {
            if (byte == '\n') {
                line_end();
            } else if (row < frame_line_count && column < frame_columns) {
                lines[row][column++] = byte;
            }
        }
        line_end();
    }
    return lines;
}

std::string_view update_screen(const FrameTexts& texts, const Rendition& rendition,
                               const CursorMotions& motions, WindowSize window, ScreenModel& screen,
                               UpdateBuffer& out, std::string_view redraw_prefix)
{
    const std::array<ScreenLine, frame_line_count> wanted = frame_lines(texts);
    const bool fits = frame_fits(window);
    const auto redraw = [&] {
        screen.lines = wanted;
        // Without an erase the whole frame leaves whatever stood right of its lines.
        screen.known = fits && !rendition.erase_line.empty();
        return encode_frame(texts, rendition, out, redraw_prefix, window);
    };
    if (!screen.known || !fits || !can_address(motions))
        return redraw();

    const std::size_t columns = window.columns;
    Planning planning{rendition, motions, columns, {}};
    for (std::size_t byte = 0; byte < planning.forms.size(); ++byte)
        planning.forms[byte] = cell_form(static_cast<char>(byte), rendition);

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
        for_each_erase(shown, wanted[row], columns, [&](std::size_t erase_at) {
            consider({false, erase_at});
        });
        if (can_shift) {
            const ScreenLine shifted = shifted_right(shown, GlyphMode::normal, columns);
            for_each_erase(shifted, wanted[row], columns, [&](std::size_t erase_at) {
                consider({true, erase_at});
            });
        }
        if (best_cost == impossible ||
            !draw_line(cursor, row, shown, wanted[row], best_way, planning, writer))
            return redraw();
    }
    switch_mode(cursor, GlyphMode::normal, planning, writer);
    if (!go_to(cursor, rest_row, 0, GlyphMode::normal, wanted[0], planning, writer) ||
        writer.overflowed())
        return redraw();
    screen.lines = wanted;
    return writer.written();
}

}  // namespace locomotive
