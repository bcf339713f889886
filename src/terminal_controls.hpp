// terminal_controls.hpp - what a terminal is sent besides the frame's characters, decided from
// its terminfo entry as plain data, so that every fallback can be tried on made-up terminals.
// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "frame_encoding.hpp"
#include "screen_update.hpp"

namespace locomotive {

// A capability string as the terminal must receive it, padding carried out; empty where the
// terminal lacks it. `too_long` where it did not fit where it was read into: never sent.
struct Capability {
    std::string_view text;
    bool too_long = false;
};

// What setupterm made of $TERM: an entry it read, no entry (or $TERM unset), or a hardcopy
// terminal, which can only print line after line.
enum class TerminalKind { described, unknown, hardcopy };

// The cursor motions of a terminfo entry; the parameterised ones expanded for every value a
// frame can need: rows 0 to 13, columns 0 to 80, counts 1 to 80 (and to 13 up or down).
struct MotionCapabilities {
    std::array<std::array<Capability, line_cells>, rest_row + 1> to_cell;  // cup
    std::array<Capability, line_cells> to_column;                          // hpa
    std::array<Capability, rest_row + 1> to_row;                           // vpa
    std::array<Capability, line_cells> parm_right;                         // cuf
    std::array<Capability, line_cells> parm_left;                          // cub
    std::array<Capability, rest_row + 1> parm_up;                          // cuu
    std::array<Capability, rest_row + 1> parm_down;                        // cud
    Capability right;                                                      // cuf1
    Capability left;                                                       // cub1
    Capability up;                                                         // cuu1
    Capability down;                                                       // cud1
    Capability to_line_start;                                              // cr
    Capability insert_one;                                                 // ich1
    Capability parm_insert_one;                                            // ich with 1
};

// A terminal as its terminfo entry and its driver describe it.
struct TerminalEntry {
    TerminalKind kind = TerminalKind::unknown;
    int rows = 0;                 // lines of the window, 0 where nobody knows
    Capability erase_line;        // el
    Capability erase_below;       // ed
    Capability home;              // home
    Capability erase_screen;      // clear
    Capability enter_alternate;   // smacs
    Capability leave_alternate;   // rmacs
    Capability enable_alternate;  // enacs
    Capability enter_reverse;     // rev
    Capability enter_standout;    // smso
    Capability leave_standout;    // rmso
    Capability leave_attributes;  // sgr0
    Capability hide_cursor;       // civis
    Capability show_cursor;       // cnorm
    std::string_view acsc;        // pairs: a VT100 line-drawing letter, the terminal's byte
    MotionCapabilities motions;
    bool newline_returns = false;  // the driver sends a line feed as CR LF (ONLCR)
};

// The ANSI forms, for a terminal that terminfo does not know: erases, home, reverse video, the
// cursor's visibility and the VT100's cursor motions, but no alternate character set.
TerminalEntry ansi_terminal(int rows);

// The terminal glyphs of the drawing characters: the alternate character where `acsc` maps the
// glyph's letter to a printable byte and `alternate` is set, a reverse-video blank for the full
// block where `reverse` is set, the look-alike elsewhere.
TerminalGlyphs terminal_glyphs(std::string_view acsc, bool alternate, bool reverse);

// Everything the console sends besides the frames' characters, decided once.
struct TerminalControls {
    Rendition rendition;                // the glyphs, their switches, the erases
    std::string_view enable_alternate;  // enacs, sent at the start and after a stop
    std::string_view hide_cursor;       // civis, only where cnorm brings it back
    std::string_view show_cursor;       // cnorm
    std::string_view home;              // the top-left corner, before a whole frame
    std::string_view erase_screen;      // where there is no home: every frame on a clean screen
    int rows = 24;                      // what the start scrolls into the history
    CursorMotions motions;              // for drawing only what changed
};

// The controls for `entry`, in a UTF-8 locale or not. A UTF-8 locale keeps the glyphs as UTF-8;
// any other draws them with the alternate character set, reverse video and look-alikes.
// Hardcopy terminals get no controls at all; unknown ones the ANSI forms.
TerminalControls decide_controls(const TerminalEntry& entry, bool utf8);

// One of the texts below, in room of its own; what does not fit is left out.
class ControlText {
public:
    void append(std::string_view text);
    void append_line_feeds(std::size_t count);
    [[nodiscard]] std::string_view text() const { return {bytes_.data(), size_}; }

private:
    std::array<char, longest_frame_prefix> bytes_{};
    std::size_t size_ = 0;
};

// Sent before the first frame: the alternate set readied, the cursor hidden, and what is on the
// screen scrolled up into the terminal's history (line feeds at the bottom row) rather than
// erased, then the cursor at the top-left corner where the first frame starts.
ControlText start_text(const TerminalControls& controls);

// Sent before a whole frame but the first: back to the top-left corner where it starts.
std::string_view between_frames(const TerminalControls& controls);

// Sent by an interrupt or stop that may come in the middle of a frame: the normal character
// set and attributes, the cursor shown, and nothing of the frame left from the cursor down,
// where the shell writes next.
ControlText restore_text(const TerminalControls& controls);

}  // namespace locomotive
