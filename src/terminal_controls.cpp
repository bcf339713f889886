// terminal_controls.cpp - the terminal's controls and glyphs, decided from its entry.
// SPDX-License-Identifier: MIT
#include "terminal_controls.hpp"

#include <algorithm>
#include <cstdint>

namespace locomotive {

namespace {

// Larger windows are rare; scrolling this many lines keeps the start text within its room.
constexpr int most_rows_scrolled = 1000;

// The rows of a window whose lines a start scrolls: `rows` as it is now where known, or those
// the entry gave.
std::size_t rows_scrolled(const TerminalControls& controls, std::size_t rows)
{
    return rows > 0 ? std::min(rows, static_cast<std::size_t>(most_rows_scrolled))
                    : static_cast<std::size_t>(controls.rows);
}

// A delay in a capability: $< milliseconds [. tenths], then * (for each line affected) and /
// (needed always) in any order, then >. Where it ends (just past the >), or `at` where what
// starts there is not one.
struct DelayForm {
    std::size_t end = 0;
    bool always = false;
    std::size_t milliseconds = 0;  // whole ones: curses drops the tenths
};

// Longer delays than this (a quarter of an hour) are taken as this; none is anywhere near.
constexpr std::size_t longest_delay_milliseconds = 900'000;

DelayForm delay_form(std::string_view text, std::size_t at)
{
    std::size_t end = at + 2;
    std::size_t digits = 0;
    std::size_t milliseconds = 0;
    for (; end < text.size() && text[end] >= '0' && text[end] <= '9'; ++end) {
        ++digits;
        milliseconds = std::min(milliseconds * 10 + static_cast<std::size_t>(text[end] - '0'),
                                longest_delay_milliseconds);
    }
    if (end < text.size() && text[end] == '.') {
        for (++end; end < text.size() && text[end] >= '0' && text[end] <= '9'; ++end)
            ++digits;
    }
    bool always = false;
    for (; end < text.size() && (text[end] == '*' || text[end] == '/'); ++end)
        always = always || text[end] == '/';
    if (digits == 0 || end == text.size() || text[end] != '>')
        return {at, false, 0};
    return {end + 1, always, milliseconds};
}

// The pad characters of `form` on the line: none where its padding is not needed.
std::size_t pads_of(const DelayForm& form, const LinePadding& padding)
{
    if (!padding.needed && !form.always)
        return 0;
    // 64 bits: a long delay at 4,000,000 bits a second overflows the int curses counts in.
    return static_cast<std::size_t>(std::uint64_t{form.milliseconds} * padding.speed / 9000);
}

// `count` rows up, in the fewest bytes; false where the terminal has no motion up.
bool append_up(ControlText& text, const CursorMotions& motions, std::size_t count)
{
    if (count == 0)
        return true;
    const ControlString counted = expand(motions, Motion::up_by, count);
    const PaddedView one = motions.up.padded();
    if (!counted.empty() && (one.empty() || counted.size() < one.size() * count))
        return text.append(counted.padded());
    return !one.empty() && text.append(one, count);
}

// A capability that can be sent whole as a switch, or nothing; its padding takes no room.
PaddedView usable_switch(const ControlString& capability)
{
    return capability.text().size() <= longest_switch ? capability.padded() : PaddedView{};
}

bool is_control_character(char byte)
{
    const auto value = static_cast<unsigned char>(byte);
    return value < 0x20 || value == 0x7F;
}

// The terminal's byte for the VT100 line-drawing `letter`, or '\0' where `acsc` has none that
// the screen can show: a control character there would move the cursor or start a sequence.
char alternate_byte(std::string_view acsc, char letter)
{
    // Pairs: a letter, then what the terminal is sent for it; a letter left alone at the end
    // counts for nothing.
    for (std::size_t at = 0; at + 1 < acsc.size(); at += 2) {
        if (acsc[at] == letter)
            return is_control_character(acsc[at + 1]) ? '\0' : acsc[at + 1];
    }
    return '\0';
}

// Whether a drawing character as the locale has it can be sent: one to three bytes, none of
// them a control character, which would move the cursor or start a sequence.
bool usable_locale_character(const CellForm& form)
{
    if (form.size == 0 || form.size > form.bytes.size())
        return false;
    const std::string_view text = text_of(form);
    return std::none_of(text.begin(), text.end(), is_control_character);
}

// The shortest way out of reverse video: sgr0, or rmso where standout is reverse video.
PaddedView leave_reverse(const TerminalEntry& entry, const PaddedView& enter_reverse)
{
    const PaddedView all_off = usable_switch(capability(entry, Cap::leave_attributes));
    const PaddedView standout_off = usable_switch(capability(entry, Cap::leave_standout));
    const bool standout_is_reverse =
        !enter_reverse.empty() &&
        usable_switch(capability(entry, Cap::enter_standout)) == enter_reverse;
    if (standout_is_reverse && !standout_off.empty() &&
        (all_off.empty() || standout_off.size() < all_off.size()))
        return standout_off;
    return all_off;
}

void append_number(ControlString& control, std::size_t number)
{
    std::array<char, 20> digits{};
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    while (count > 0)
        control.append(digits[--count]);
}

// The ANSI forms with parameters, made when asked for: each '#' of the form a number.
class AnsiMotions final : public ParameterisedCapabilities {
public:
    [[nodiscard]] ControlString expand(Motion motion, std::size_t first,
                                       std::size_t second) const override
    {
        const MotionRow& row = row_of(motion);
        // Rows and columns are counted from 1 in ANSI, from 0 here.
        const std::size_t from = row.parameters == Parameters::count ? 0 : 1;
        const std::array<std::size_t, 2> numbers{first + from, second + from};
        std::size_t next = 0;
        ControlString control;
        for (const char c : row.ansi) {
            if (c == '#')
                append_number(control, numbers.at(next++));
            else
                control.append(c);
        }
        return control;
    }
};
const AnsiMotions ansi_motions;

// The shorter of a single step and the counted step for 1, or either where only one is there.
ControlString shorter(const ControlString& single, const ControlString& counted_one)
{
    if (single.empty() || (!counted_one.empty() && counted_one.size() < single.size()))
        return counted_one;
    return single;
}

// The length of `motion` with `first` and `second`; 0 where there is none.
MotionCosts::Length cost_of(const CursorMotions& motions, Motion motion, std::size_t first,
                            std::size_t second = 0)
{
    return static_cast<MotionCosts::Length>(expand(motions, motion, first, second).size());
}

// One row down: the shorter of cud1 and cud with 1, a cud1 that is a line feed left out where
// `no_line_feed`; nothing where the terminal has neither.
ControlString one_row_down(const TerminalEntry& entry, const CursorMotions& motions,
                           bool no_line_feed)
{
    const ControlString& single = capability(entry, Cap::down);
    return shorter(no_line_feed && single.text() == "\n" ? ControlString{} : single,
                   expand(motions, Motion::down_by, 1));
}

CursorMotions decide_motions(const TerminalEntry& entry)
{
    CursorMotions motions;
    motions.parameterised = entry.parameterised;
    motions.right = shorter(capability(entry, Cap::right), expand(motions, Motion::right_by, 1));
    motions.left = shorter(capability(entry, Cap::left), expand(motions, Motion::left_by, 1));
    motions.up = shorter(capability(entry, Cap::up), expand(motions, Motion::up_by, 1));
    // A line feed goes to column 0 as well where the driver adds a carriage return: that is a
    // motion of its own, not one row down.
    motions.down = one_row_down(entry, motions, entry.newline_returns);
    motions.carriage_return = capability(entry, Cap::carriage_return);
    if (!insert_costs_more(entry.identity)) {
        motions.insert_character =
            shorter(capability(entry, Cap::insert_one), expand(motions, Motion::insert_by, 1));
    }
    motions.newline_returns = entry.newline_returns;
    motions.returns_cost_more = returns_cost_more(entry.identity);
    motions.costs = motion_costs(motions);
    motions.reach = cell_reach(motions);
    return motions;
}

// The automatic margins' switches: the entry's pair, or where it lacks one, the VT100's in tmux
// and GNU screen, which carry them out though their entries leave them out; none unless both.
void decide_wrap(const TerminalEntry& entry, TerminalControls& controls)
{
    static constexpr std::string_view vt100_wrap_off = "\033[?7l";
    static constexpr std::string_view vt100_wrap_on = "\033[?7h";
    PaddedView off = capability(entry, Cap::wrap_off).padded();
    PaddedView on = capability(entry, Cap::wrap_on).padded();
    if ((off.empty() || on.empty()) && tmux_or_screen(entry.identity)) {
        off = vt100_wrap_off;
        on = vt100_wrap_on;
    }
    if (!off.empty() && !on.empty()) {
        controls.wrap_off = off;
        controls.wrap_on = on;
    }
}

// Whether `term` is `family` or one of its variants ("xterm-256color" of "xterm").
bool of_family(std::string_view term, std::string_view family)
{
    return term.substr(0, family.size()) == family &&
           (term.size() == family.size() || term[family.size()] == '-');
}

// Out of both glyph modes, whichever the terminal is in: each switch out leaves only its own.
void leave_glyph_modes(const TerminalControls& controls, ControlText& text)
{
    text.append(controls.style.leave_alternate);
    text.append(controls.style.leave_reverse);
}

}  // namespace

MotionCosts motion_costs(const CursorMotions& motions)
{
    MotionCosts costs;
    for (std::size_t row = 0; row < costs.to_cell.size(); ++row) {
        for (std::size_t column = 0; column < frame_columns; ++column)
            costs.to_cell[row][column] = cost_of(motions, Motion::to_cell, row, column);
        costs.to_row[row] = cost_of(motions, Motion::to_row, row);
        costs.up_by[row] = cost_of(motions, Motion::up_by, row);
        costs.down_by[row] = cost_of(motions, Motion::down_by, row);
    }
    for (std::size_t number = 0; number < costs.to_column.size(); ++number) {
        costs.to_column[number] = cost_of(motions, Motion::to_column, number);
        costs.right_by[number] = cost_of(motions, Motion::right_by, number);
        costs.left_by[number] = cost_of(motions, Motion::left_by, number);
    }
    return costs;
}

CellReach cell_reach(const CursorMotions& motions)
{
    const auto either = [](const ControlString& one, const MotionCosts::Lengths& counted) {
        return !one.empty() || counted[1] > 0;
    };
    const bool column = motions.costs.to_column[1] > 0;
    const bool steps =
        either(motions.up, motions.costs.up_by) &&
        (either(motions.down, motions.costs.down_by) || motions.newline_returns) &&
        (column || either(motions.right, motions.costs.right_by)) &&
        (column || either(motions.left, motions.costs.left_by) || !motions.carriage_return.empty());
    if (steps)
        return CellReach::steps;
    return motions.costs.to_cell[0][0] > 0 ? CellReach::addresses : CellReach::none;
}

bool insert_costs_more(const TerminalIdentity& identity)
{
    // Measured under an X server (docs/benchmarks.md): in these an insert costs the emulator
    // and its X server more than the characters it saves, in the others (konsole among them)
    // nothing or less. mlterm names itself xterm by default. tmux and GNU screen inside one of
    // them pass the inserts on to it.
    const bool xterm_like = of_family(identity.term, "xterm");
    const bool multiplexed = tmux_or_screen(identity);
    return (identity.xterm_version && (xterm_like || multiplexed)) ||
           (identity.mlterm && (xterm_like || multiplexed || of_family(identity.term, "mlterm")));
}

bool alternate_blank_is_a_glyph(const TerminalIdentity& identity)
{
    return identity.mlterm || of_family(identity.term, "mlterm");
}

bool returns_cost_more(const TerminalIdentity& identity)
{
    // Measured in xterm (docs/benchmarks.md): rows reached by cud and hpa rather than by a
    // carriage return and a line feed cost it and its X server markedly less.
    return identity.xterm_version && of_family(identity.term, "xterm");
}

bool tmux_or_screen(const TerminalIdentity& identity)
{
    // screen.linux, screen.rxvt and the like: GNU screen in the terminal named after the dot.
    return of_family(identity.term, "tmux") || of_family(identity.term, "screen") ||
           identity.term.substr(0, 7) == "screen.";
}

TerminalEntry ansi_terminal(int rows)
{
    TerminalEntry entry;
    entry.rows = rows;
    for (const StringRow& row : string_rows)
        capability(entry, row.capability) = ControlString(row.ansi);
    entry.parameterised = &ansi_motions;
    return entry;
}

TerminalGlyphs terminal_glyphs(std::string_view acsc, bool alternate, bool reverse,
                               const LocaleGlyphs& locale)
{
    TerminalGlyphs glyphs = lookalike_glyphs();
    for (std::size_t i = 0; i < drawing_glyphs.size(); ++i) {
        const Glyph& glyph = drawing_glyphs[i];
        if (usable_locale_character(locale[i])) {
            glyphs[i] = {locale[i].bytes, locale[i].size, GlyphMode::normal};
        } else if (glyph.reverse_blank && reverse) {
            glyphs[i] = {{' '}, 1, GlyphMode::reverse};
        } else if (glyph.alternate_set_letter != '\0' && alternate) {
            const char byte = alternate_byte(acsc, glyph.alternate_set_letter);
            if (byte != '\0')
                glyphs[i] = {{byte}, 1, GlyphMode::alternate};
        }
    }
    return glyphs;
}

TerminalControls decide_controls(const TerminalEntry& entry, bool utf8)
{
    TerminalControls controls;
    controls.style.cells = cell_forms(utf8 ? Encoding::utf8 : Encoding::terminal_glyphs);
    // A whole frame sends its line starts itself where the driver does not.
    controls.style.line_end = ControlString(entry.newline_returns ? "\n" : "\r\n");
    if (entry.hardcopy)
        return controls;
    if (entry.rows > 0)
        controls.rows = std::min(entry.rows, most_rows_scrolled);

    FrameStyle& style = controls.style;
    style.erase_line = capability(entry, Cap::erase_line).padded();
    style.erase_below = capability(entry, Cap::erase_below).padded();
    controls.home = capability(entry, Cap::home).padded();
    controls.erase_screen = capability(entry, Cap::erase_screen).padded();
    controls.show_cursor = capability(entry, Cap::show_cursor).padded();
    if (!controls.show_cursor.empty())
        controls.hide_cursor = capability(entry, Cap::hide_cursor).padded();
    decide_wrap(entry, controls);
    controls.motions = decide_motions(entry);
    if (!to_frame_start(controls).empty()) {
        // Drawn in place, a frame goes down its lines by a step that stops at the bottom row,
        // where a line feed would scroll: in a window that a terminal has made lower before
        // the program knows, the frame's top rows then stay out of the history.
        ControlString line_end(controls.motions.carriage_return.padded());
        const ControlString down = one_row_down(entry, controls.motions, true);
        if (!line_end.empty() && !down.empty() && line_end.append(down.padded()))
            style.line_end = line_end;
    }
    if (utf8)
        return controls;

    const PaddedView enter_alternate = usable_switch(capability(entry, Cap::enter_alternate));
    const PaddedView leave_alternate = usable_switch(capability(entry, Cap::leave_alternate));
    const bool alternate = !enter_alternate.empty() && !leave_alternate.empty();
    if (alternate) {
        style.enter_alternate = enter_alternate;
        style.leave_alternate = leave_alternate;
        style.blank_in_alternate = !alternate_blank_is_a_glyph(entry.identity);
        controls.enable_alternate = capability(entry, Cap::enable_alternate).padded();
    }
    const PaddedView enter_reverse = usable_switch(capability(entry, Cap::enter_reverse));
    const PaddedView leave = leave_reverse(entry, enter_reverse);
    const bool reverse = !enter_reverse.empty() && !leave.empty();
    if (reverse) {
        style.enter_reverse = enter_reverse;
        style.leave_reverse = leave;
    }
    style.cells = cell_forms(Encoding::terminal_glyphs,
                             terminal_glyphs(entry.acsc, alternate, reverse, entry.locale_glyphs));
    return controls;
}

ControlText start_text(const TerminalControls& controls, std::size_t rows)
{
    ControlText text;
    text.append(controls.enable_alternate);
    text.append(controls.hide_cursor);
    text.append(controls.wrap_off);
    const PaddedView top_left = to_frame_start(controls);
    if (top_left.empty())  // frames follow one another: nothing to scroll away
        return text;
    // From the top row, rows - 1 line feeds reach the bottom one and rows more scroll every
    // line of the screen into the history. Without home the cursor may stand lower: then a
    // few blank lines more go with them.
    text.append(controls.home);
    text.append("\n", 2 * rows_scrolled(controls, rows) - 1);
    text.append(top_left);
    return text;
}

PaddedView to_frame_start(const TerminalControls& controls)
{
    return controls.home.empty() ? controls.erase_screen : controls.home;
}

ControlText to_last_frame_start(const TerminalControls& controls, std::size_t cursor_row)
{
    const PaddedView top_left = to_frame_start(controls);
    ControlText text;
    if (top_left.empty() || controls.home.empty() || controls.motions.carriage_return.empty() ||
        !append_up(text, controls.motions, cursor_row))
        return ControlText(top_left);
    text.append(controls.motions.carriage_return.padded());
    return text;
}

ControlText after_resize_text(const TerminalControls& controls, std::size_t cursor_row,
                              WindowSize window)
{
    const PaddedView top_left = to_frame_start(controls);
    if (top_left.empty())
        return {};
    const std::size_t window_rows = rows_scrolled(controls, window.rows);
    ControlText text;
    if (!append_up(text, controls.motions, cursor_row))
        return ControlText(top_left);
    text.append(controls.motions.carriage_return.padded());
    // Erased first: where the terminal has meanwhile got lower still, the line feeds scroll
    // blank lines into the history after those it pulled back, not rows of the frame. The
    // first row by itself and the rest from the row below it, where the terminal can erase a
    // line: an erase below from the top-left corner is a clear screen to tmux and GNU screen,
    // which first push the whole screen, the last frame, into their history.
    // A terminal stops the cursor at its top row; a line feed at its bottom row scrolls.
    std::size_t line_feeds = window_rows - 1;
    if (controls.style.erase_line.empty()) {
        text.append(controls.style.erase_below);
    } else {
        text.append(controls.style.erase_line);
        if (line_feeds > 0) {
            text.append("\n");
            --line_feeds;
            text.append(controls.style.erase_below);
        }
    }
    text.append("\n", line_feeds);
    // Up rather than home: where the terminal has meanwhile got higher still and pulled back
    // more, what the line feeds left of that stays above the frame, and the next frame, which
    // finds the window resized again, scrolls it away in its turn.
    if (controls.home.empty() || !append_up(text, controls.motions, window_rows - 1))
        text.append(top_left);
    return text;
}

ControlText frame_start_text(const TerminalControls& controls, FrameStart start,
                             std::size_t cursor_row, WindowSize size)
{
    switch (start) {
    case FrameStart::start:
        return start_text(controls, size.rows);
    case FrameStart::start_after_stop: {
        // The restore before a stop may not have reached a terminal that had stopped reading,
        // which then still draws in the glyph mode of the frame it cut.
        ControlText text;
        leave_glyph_modes(controls, text);
        text.append(start_text(controls, size.rows).padded());
        return text;
    }
    case FrameStart::after_resize:
        return after_resize_text(controls, cursor_row, size);
    case FrameStart::last_frame_start:
        return to_last_frame_start(controls, cursor_row);
    case FrameStart::top_left:
        break;
    }
    return ControlText(to_frame_start(controls));
}

ControlText restore_text(const TerminalControls& controls, bool after_cut)
{
    ControlText text;
    leave_glyph_modes(controls, text);
    text.append(controls.show_cursor);
    text.append(controls.wrap_on);
    // A line feed, which scrolls at the bottom row where a step down would not; the carriage
    // return for a driver that adds none.
    if (after_cut)
        text.append("\r\n");
    // A frame written whole leaves the cursor at the start of a line. But the terminal's own
    // interrupt key discards what the driver still holds for a terminal that is behind, and
    // what reached it may end anywhere in a row: that row is erased from its start.
    else if (!controls.style.erase_below.empty())
        text.append("\r");
    text.append(controls.style.erase_below);
    return text;
}

ControlString with_pad_runs(std::string_view capability, const LinePadding& padding)
{
    ControlString text;
    std::size_t kept_from = 0;
    std::size_t search_from = 0;
    for (;;) {
        const std::size_t delay = capability.find("$<", search_from);
        if (delay == std::string_view::npos)
            break;
        const DelayForm form = delay_form(capability, delay);
        if (form.end == delay) {  // not a delay: sent as it is
            search_from = delay + 2;
            continue;
        }
        if (!text.append(capability.substr(kept_from, delay - kept_from)) ||
            !text.pad(pads_of(form, padding), padding.character))
            return {};
        kept_from = search_from = form.end;
    }
    if (!text.append(capability.substr(kept_from)))
        return {};
    return text.empty() ? ControlString{} : text;
}

long restore_wait_milliseconds(const PaddedView& restore, std::size_t speed)
{
    constexpr long quarter_second = 250;
    constexpr std::uint64_t longest = 10'000;
    constexpr std::uint64_t bits_a_byte = 10;  // a start bit, eight, a stop bit
    if (speed == 0)
        return quarter_second;
    const std::uint64_t sending = std::uint64_t{restore.size()} * bits_a_byte * 1000 / speed;
    return static_cast<long>(std::min<std::uint64_t>(quarter_second + sending, longest));
}

}  // namespace locomotive
