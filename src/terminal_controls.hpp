// terminal_controls.hpp - what a terminal is sent besides the frame's characters, decided from
// its terminfo entry as plain data, so that every fallback can be tried on made-up terminals.
// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "capabilities.hpp"
#include "frame_encoding.hpp"
#include "frame_plan.hpp"

namespace locomotive {

// What the terminal says of itself in the environment it gives its child: TERM, and whether
// the variables are set that xterm (XTERM_VERSION) and mlterm (MLTERM) set. An ssh login
// carries neither.
struct TerminalIdentity {
    std::string_view term;
    bool xterm_version = false;
    bool mlterm = false;
};

// Whether the terminal that draws is one whose insert-character costs it, and its X server,
// more than rewriting the line: xterm or mlterm, with a TERM of its own family, or with tmux or
// GNU screen inside it, which pass the inserts on.
bool insert_costs_more(const TerminalIdentity& identity);

// Whether the terminal is xterm itself, to which a carriage return costs more than the
// motions that do without it: XTERM_VERSION set, with a TERM of xterm's family.
bool returns_cost_more(const TerminalIdentity& identity);

// Whether the terminal that draws may be mlterm, which draws a glyph of its own for a blank in
// its alternate character set: where TERM is of its family (an ssh login brings TERM alone), or
// where MLTERM is set, whatever TERM says (mlterm names itself xterm by default, and tmux and
// GNU screen inside it may pass the blank on as they got it).
bool alternate_blank_is_a_glyph(const TerminalIdentity& identity);

// Whether the terminal is tmux or GNU screen, by its TERM: their entries (but screen's for
// xterm) leave out the switches of automatic margins (rmam, smam), though both carry out the
// VT100's.
bool tmux_or_screen(const TerminalIdentity& identity);

// A terminal as its terminfo entry, its driver and its environment describe it.
struct TerminalEntry {
    bool hardcopy = false;  // a hardcopy terminal, which can only print line after line
    // The window the entry gives (curses puts the driver's there, where it knew one at the
    // start), 0 where it gives none.
    int rows = 0;
    int cols = 0;  // columns, as terminfo names them
    // Those without parameters, by Cap; empty where the terminal lacks one.
    std::array<ControlString, index_of(Cap::count)> strings{};
    std::string_view acsc;  // pairs: a VT100 line-drawing letter, the terminal's byte
    const ParameterisedCapabilities* parameterised = nullptr;  // the motions, when asked for
    bool newline_returns = false;  // the driver sends a line feed as CR LF (ONLCR)
    std::size_t line_speed = 0;    // the line's output speed in bits a second, 0 where not known
    TerminalIdentity identity;
    // Outside UTF-8, the drawing characters the locale's character set has (KOI8-R's ═, ▒, █
    // and the lines), which the terminal then draws as the characters they are.
    LocaleGlyphs locale_glyphs{};
};

// The entry's string for `name`, one of those without parameters; the motions with parameters
// are CursorMotions' to expand.
// cppcheck-suppress constParameter
inline ControlString& capability(TerminalEntry& entry, Cap name)
{
    return entry.strings[index_of(name)];
}
inline const ControlString& capability(const TerminalEntry& entry, Cap name)
{
    return entry.strings[index_of(name)];
}

// The ANSI forms of the capability tables, for a terminal that terminfo does not know: erases,
// home, reverse video, the cursor's visibility and the VT100's cursor motions, but no alternate
// character set.
TerminalEntry ansi_terminal(int rows);

// How `motions`, their costs worked out, reach every cell, if they do.
CellReach cell_reach(const CursorMotions& motions);

// Every motion with parameters of `motions`, for every number a frame can need, weighed once,
// as curses weighs a terminal's motions once it has its entry: the planner then expands only
// the motions it sends.
MotionCosts motion_costs(const CursorMotions& motions);

// The terminal glyphs of the drawing characters: the character of the locale's character set
// where `locale` has one that can be sent, else a reverse-video blank for the full block where
// `reverse` is set, the alternate character where `acsc` maps the glyph's letter to a printable
// byte and `alternate` is set, the look-alike elsewhere.
TerminalGlyphs terminal_glyphs(std::string_view acsc, bool alternate, bool reverse,
                               const LocaleGlyphs& locale = {});

// Everything the console sends besides the frames' characters, decided once.
struct TerminalControls {
    FrameStyle style;             // the glyphs, their switches, the erases
    PaddedView enable_alternate;  // enacs, sent at the start and after a stop
    PaddedView hide_cursor;       // civis, only where cnorm brings it back
    PaddedView show_cursor;       // cnorm
    PaddedView wrap_off;          // rmam, only where smam brings the wrap back
    PaddedView wrap_on;           // smam
    PaddedView home;              // the top-left corner, before a whole frame
    PaddedView erase_screen;      // where there is no home: every frame on a clean screen
    int rows = 24;                // what the start scrolls into the history
    CursorMotions motions;        // for drawing only what changed, their costs worked out
};

// The controls for `entry`, in a UTF-8 locale or not, pointing into it. A UTF-8 locale keeps the
// glyphs as UTF-8; any other draws them with the alternate character set, reverse video and
// look-alikes. The motions' costs are worked out here, once; insert-character is left out where
// it costs the terminal more than it saves (insert_costs_more). Hardcopy terminals get no
// controls at all.
TerminalControls decide_controls(const TerminalEntry& entry, bool utf8);

// Sent before the first frame, and after a stop: the alternate set readied, the cursor hidden,
// the automatic margins off (a window that a terminal narrows before the program knows then cuts
// the lines drawn for the wider one at its edge rather than wrapping them and scrolling the
// frame into its history), and what is on the screen scrolled up into the terminal's history (line
// feeds at the bottom row) rather than erased, then the cursor at the top-left corner where the
// first frame starts. The line feeds are counted for a window of `rows` as it is now, or where that
// is not known (0), of the rows the entry gave.
ControlText start_text(const TerminalControls& controls, std::size_t rows = 0);

// Sent before a whole frame but the first: back to the top-left corner where it starts (home,
// or clear where there is no home); nothing where frames simply follow one another.
PaddedView to_frame_start(const TerminalControls& controls);

// Sent before a whole frame in a window that it does not fit, with the cursor in the last
// frame's row `cursor_row`: back to that frame's first row, wherever the terminal has moved
// it, rather than to the top-left corner (to_frame_start where the terminal has no motion
// up). A terminal busy with the frames before may resize meanwhile, pull lines back from its
// history and move the frame down with them: those lines stay above it.
ControlText to_last_frame_start(const TerminalControls& controls, std::size_t cursor_row);

// Sent before the first frame after a resize, with the cursor where the last frame left it, in
// the frame's row `cursor_row`, in `window` as it is now (its rows 0: not known). A terminal moves
// the cursor with the lines it pushes into its history or pulls back from it: up from the cursor is
// the frame's first row, or the window's top where that went into the history. From there the last
// frame is erased, and the line feeds down to the bottom row scroll exactly the lines above it
// (what the terminal pulled back) into the history again, unwritten; then up to the top row, where
// the next frame is drawn. So a resize leaves no copy of a frame in the history. Without a motion
// up, only to_frame_start.
ControlText after_resize_text(const TerminalControls& controls, std::size_t cursor_row,
                              WindowSize window);

// What a frame's bytes begin with, as its plan has it (`start`), with the cursor where the last
// frame left it, in the frame's row `cursor_row`, in a window of `size` as it is now.
ControlText frame_start_text(const TerminalControls& controls, FrameStart start,
                             std::size_t cursor_row, WindowSize size);

// Sent by an interrupt or stop: the normal character set and attributes, the cursor shown, the
// automatic margins on again, and nothing of the frame left from the start of the cursor's line
// down, where the shell writes next. After a frame cut short (`after_cut`) the cursor may stand
// anywhere in a row of it: first to the start of the line below, so that the shell's next line
// is a line of its own.
ControlText restore_text(const TerminalControls& controls, bool after_cut);

// What a terminal's line needs for the delays of its entry, decided once from the entry and the
// line's speed.
struct LinePadding {
    bool needed = false;    // every delay is padded, not only those marked as needed always
    std::size_t speed = 0;  // the line's output speed in bits a second; 0: no pad characters
    char character = '\0';  // pc
};

// `capability` as the terminal must receive it: each delay $<...> as pad runs of as many
// characters as the line carries meanwhile (milliseconds, tenths dropped, times the speed over
// 9,000, as curses counts them), where `padding` is needed or the entry marks the delay as
// needed always ($<20/>), else left out; nothing where its text or its runs do not fit.
ControlString with_pad_runs(std::string_view capability, const LinePadding& padding);

// How long an interrupt's restore waits for a terminal that has stopped reading: a quarter of a
// second, longer by the time `restore` (its padding included) takes at the line's `speed` (bits
// a second, ten a byte; 0 where not known), and never more than ten seconds.
long restore_wait_milliseconds(const PaddedView& restore, std::size_t speed);

}  // namespace locomotive
