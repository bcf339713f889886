// terminal_controls_test.cpp - controls and glyphs decided for made-up terminals.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "line_bytes.hpp"
#include "screen_update.hpp"
#include "terminal_controls.hpp"

namespace locomotive {
namespace {

constexpr std::string_view xterm_acsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~00";

// A glyph's form, '*' before an alternate one and '~' before a reverse one.
std::string shown(const CellForm& form)
{
    const std::string_view mode = form.mode == GlyphMode::alternate ? "*"
                                  : form.mode == GlyphMode::reverse ? "~"
                                                                    : "";
    return std::string(mode) + std::string(text_of(form));
}

// The nine glyphs in table order.
std::string shown(const TerminalGlyphs& glyphs)
{
    std::string text;
    for (const CellForm& glyph : glyphs)
        text += shown(glyph);
    return text;
}

// The same for the cells of the nine glyphs as a style has them.
std::string shown(const CellForms& cells)
{
    std::string text;
    for (const Glyph& glyph : drawing_glyphs)
        text += shown(cells[glyph.cp437]);
    return text;
}

// A locale's forms of the nine glyphs in table order, each of `size` bytes from `bytes`, none
// where a byte is '\0'.
LocaleGlyphs locale_forms(std::string_view bytes, std::size_t size = 1)
{
    LocaleGlyphs glyphs{};
    for (std::size_t i = 0; i < glyphs.size() && (i + 1) * size <= bytes.size(); ++i) {
        const std::string_view form = bytes.substr(i * size, size);
        if (form.find('\0') == std::string_view::npos)
            glyphs[i] = {{form[0], size > 1 ? form[1] : '\0'}, size, GlyphMode::normal};
    }
    return glyphs;
}

TEST(TerminalGlyphs, AlternateCharactersComeFromAcscAndTheBlockFromReverseVideo)
{
    struct Case {
        std::string_view terminal;
        std::string_view acsc;
        bool alternate;
        bool reverse;
        std::string_view expected;
    };
    const std::array<Case, 9> cases{{
        // The block is never the alternate set's '0', which multiplexers pass on as a digit.
        {"xterm", xterm_acsc, true, true, "*q*x*l*k*m*j=*a~ "},
        {"xterm without rev", xterm_acsc, true, false, "*q*x*l*k*m*j=*a#"},
        {"no switches", xterm_acsc, false, true, "-|++++=:~ "},
        {"vt100, no block", "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~", true, false,
         "*q*x*l*k*m*j=*a#"},
        // Broken where a hex escape would run on into the next character.
        {"code page 437 (ansi)",
         "+\x10,\x11-\x18.\x19"
         "0\xDB`\x04"
         "a\xB1"
         "f\xF8g\xF1h\xB0j\xD9k\xBFl\xDAm\xC0n\xC5o~"
         "p\xC4q\xC4r\xC4s_t\xC3u\xB4v\xC1w\xC2x\xB3y\xF3z\xF2{\xE3|\xD8}\x9C~\xFE",
         true, true, "*\xC4*\xB3*\xDA*\xBF*\xC0*\xD9=*\xB1~ "},
        {"none", "", true, true, "-|++++=:~ "},
        // Only the first of each pair is a letter: 'q' as a target names nothing, and a
        // letter left without its target at the end is ignored.
        {"odd", "+qx", true, false, "-|++++=:#"},
        // A control character would move the cursor or start a sequence: absent.
        {"control bytes", "q\nx\033l\rk\tm\x7Fjj", true, false, "-|+++*j=:#"},
        {"first pair wins", "qQqq", true, false, "*Q|++++=:#"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terminal);
        EXPECT_EQ(shown(terminal_glyphs(c.acsc, c.alternate, c.reverse)), c.expected);
    }
}

// Made-up motions with parameters, each as its terminfo name and its parameters: "cup2,3".
class NamedMotions final : public ParameterisedCapabilities {
public:
    explicit NamedMotions(bool with_cup) noexcept : with_cup_(with_cup) {}

    [[nodiscard]] ControlString expand(Motion motion, std::size_t first,
                                       std::size_t second) const override
    {
        if (motion == Motion::to_cell && !with_cup_)
            return {};
        std::string text(row_of(motion).terminfo);
        text += std::to_string(first);
        if (motion == Motion::to_cell)
            text += "," + std::to_string(second);
        return ControlString(text);
    }

private:
    bool with_cup_;
};
const NamedMotions named_motions(true);
const NamedMotions named_motions_without_cup(false);

// A terminal with every capability, each a visible stand-in: its terminfo name in brackets.
TerminalEntry full_terminal()
{
    TerminalEntry entry;
    entry.rows = 3;
    for (const StringRow& row : string_rows)
        capability(entry, row.capability) = ControlString("<" + std::string(row.terminfo) + ">");
    entry.acsc = xterm_acsc;
    entry.parameterised = &named_motions;
    return entry;
}

// All that the controls decide, part by part, as the line carries each.
using Summary = std::map<std::string, std::string>;
Summary summary(const TerminalControls& controls)
{
    const FrameStyle& r = controls.style;
    return {
        {"glyphs", shown(r.cells)},
        {"smacs", line_bytes(r.enter_alternate)},
        {"rmacs", line_bytes(r.leave_alternate)},
        {"rev", line_bytes(r.enter_reverse)},
        {"leave rev", line_bytes(r.leave_reverse)},
        {"el", line_bytes(r.erase_line)},
        {"ed", line_bytes(r.erase_below)},
        {"start", line_bytes(start_text(controls).padded())},
        {"between", line_bytes(to_frame_start(controls))},
        {"restore", line_bytes(restore_text(controls, false).padded())},
        {"line end", line_bytes(r.line_end.padded())},
    };
}

// The parts of what `controls` decide that differ from what the full terminal's do.
Summary differences(const TerminalControls& controls)
{
    const Summary full = summary(decide_controls(full_terminal(), false));
    Summary different;
    for (const auto& [part, text] : summary(controls))
        if (full.at(part) != text)
            different[part] = text;
    return different;
}

TEST(TerminalGlyphs, TheLocalesOwnCharactersComeBeforeTheAlternateSetAndReverseVideo)
{
    using namespace std::string_view_literals;
    // KOI8-R has all nine: ─ │ ┌ ┐ └ ┘ ═ ▒ █.
    const std::string_view koi8_r = "\x80\x81\x82\x83\x84\x85\xA0\x91\x8D";
    struct Case {
        std::string_view locale;
        LocaleGlyphs glyphs;
        std::string_view expected;
    };
    const std::array<Case, 5> cases{{
        {"KOI8-R", locale_forms(koi8_r), koi8_r},
        {"none: ISO-8859-1, or C", {}, "*q*x*l*k*m*j=*a~ "},
        {"some: the double line and the shade alone", locale_forms("\0\0\0\0\0\0\xA0\x91\0"sv),
         "*q*x*l*k*m*j\xA0\x91~ "},
        // Two bytes each, as EUC-JP writes the lines.
        {"two bytes", locale_forms("\xA8\xA1\xA8\xA2\xA8\xA3\xA8\xA4\xA8\xA6\xA8\xA5"sv, 2),
         "\xA8\xA1\xA8\xA2\xA8\xA3\xA8\xA4\xA8\xA6\xA8\xA5=*a~ "},
        // A control character would move the cursor or start a sequence: not sent.
        {"control bytes", locale_forms("\x1B\n\x7F\x83\x84\x85\xA0\x91\x8D"sv),
         "*q*x*l\x83\x84\x85\xA0\x91\x8D"},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(shown(terminal_glyphs(xterm_acsc, true, true, c.glyphs)), c.expected);
    }
    // And as decide_controls gives them to a terminal outside UTF-8.
    TerminalEntry entry = full_terminal();
    entry.locale_glyphs = locale_forms(koi8_r);
    EXPECT_EQ(shown(decide_controls(entry, false).style.cells), koi8_r);
    EXPECT_EQ(shown(decide_controls(entry, true).style.cells), "─│┌┐└┘═▒█");
}

TEST(TerminalControls, EveryCapability)
{
    // Three rows: from home, two line feeds reach the bottom row and three more scroll the
    // whole screen into the history.
    const Summary expected{
        {"glyphs", "*q*x*l*k*m*j=*a~ "},
        {"smacs", "<smacs>"},
        {"rmacs", "<rmacs>"},
        {"rev", "<rev>"},
        {"leave rev", "<sgr0>"},
        {"el", "<el>"},
        {"ed", "<ed>"},
        {"start", "<enacs><civis><rmam><home>\n\n\n\n\n<home>"},
        {"between", "<home>"},
        {"restore", "<rmacs><sgr0><cnorm><smam>\r<ed>"},
        {"line end", "<cr>cud1"},
    };
    EXPECT_EQ(summary(decide_controls(full_terminal(), false)), expected);
}

TEST(TerminalControls, FallbacksForMissingCapabilities)
{
    const std::string too_long_switch(longest_switch + 1, 'S');
    struct Case {
        std::string_view terminal;
        std::function<void(TerminalEntry&)> change;
        Summary differences;  // from every capability
    };
    using namespace std::string_literals;
    using namespace std::string_view_literals;
    const std::string no_switches = "-|++++=:#";
    const Summary margins_as_they_are{{"start", "<enacs><civis><home>\n\n\n\n\n<home>"},
                                      {"restore", "<rmacs><sgr0><cnorm>\r<ed>"}};
    const Summary vt100_margins{{"start", "<enacs><civis>\033[?7l<home>\n\n\n\n\n<home>"},
                                {"restore", "<rmacs><sgr0><cnorm>\033[?7h\r<ed>"}};
    const auto without_rmam_in = [](std::string_view term) {
        return [term](TerminalEntry& e) {
            capability(e, Cap::wrap_off) = {};
            e.identity.term = term;
        };
    };
    const std::vector<Case> cases{
        {"no home: each frame on a cleared screen",
         [](TerminalEntry& e) { capability(e, Cap::home) = {}; },
         {{"start", "<enacs><civis><rmam>\n\n\n\n\n<clear>"}, {"between", "<clear>"}}},
        {"neither home nor clear: frames follow one another, nothing scrolled",
         [](TerminalEntry& e) { capability(e, Cap::home) = capability(e, Cap::erase_screen) = {}; },
         {{"start", "<enacs><civis><rmam>"}, {"between", ""}, {"line end", "\r\n"}}},
        {"no cr: CR LF line ends",
         [](TerminalEntry& e) { capability(e, Cap::carriage_return) = {}; },
         {{"line end", "\r\n"}}},
        {"no cud, and cud1 a line feed: CR LF line ends",
         [](TerminalEntry& e) {
             e.parameterised = nullptr;
             capability(e, Cap::down) = ControlString("\n");
         },
         {{"line end", "\r\n"}}},
        {"no smam: the margins as they are",
         [](TerminalEntry& e) { capability(e, Cap::wrap_on) = {}; }, margins_as_they_are},
        {"neither rmam nor smam in tmux: the VT100's",
         [](TerminalEntry& e) {
             capability(e, Cap::wrap_off) = capability(e, Cap::wrap_on) = {};
             e.identity.term = "tmux-256color";
         },
         vt100_margins},
        {"no rmam in GNU screen: the VT100's", without_rmam_in("screen"), vt100_margins},
        {"no rmam in GNU screen in the Linux console: the VT100's", without_rmam_in("screen.linux"),
         vt100_margins},
        {"no rmam elsewhere: the margins as they are", without_rmam_in("xterm-screen"),
         margins_as_they_are},
        {"no rev: the block is '#'",
         [](TerminalEntry& e) { capability(e, Cap::enter_reverse) = {}; },
         {{"glyphs", "*q*x*l*k*m*j=*a#"},
          {"rev", ""},
          {"leave rev", ""},
          {"restore", "<rmacs><cnorm><smam>\r<ed>"}}},
        {"no sgr0 and standout is not reverse: no reverse video",
         [](TerminalEntry& e) { capability(e, Cap::leave_attributes) = {}; },
         {{"glyphs", "*q*x*l*k*m*j=*a#"},
          {"rev", ""},
          {"leave rev", ""},
          {"restore", "<rmacs><cnorm><smam>\r<ed>"}}},
        {"standout is reverse and rmso is shorter than sgr0",
         [](TerminalEntry& e) {
             capability(e, Cap::enter_standout) = ControlString("<rev>");
             capability(e, Cap::leave_standout) = ControlString("<so>");
         },
         {{"leave rev", "<so>"}, {"restore", "<rmacs><so><cnorm><smam>\r<ed>"}}},
        {"no civis, or no cnorm to bring the cursor back: the cursor stays",
         [](TerminalEntry& e) { capability(e, Cap::show_cursor) = {}; },
         {{"start", "<enacs><rmam><home>\n\n\n\n\n<home>"},
          {"restore", "<rmacs><sgr0><smam>\r<ed>"}}},
        {"no alternate set: look-alikes, no enacs",
         [](TerminalEntry& e) { capability(e, Cap::leave_alternate) = {}; },
         {{"glyphs", "-|++++=:~ "},
          {"smacs", ""},
          {"rmacs", ""},
          {"start", "<civis><rmam><home>\n\n\n\n\n<home>"},
          {"restore", "<sgr0><cnorm><smam>\r<ed>"}}},
        {"switches too long to send",
         [&](TerminalEntry& e) {
             capability(e, Cap::enter_alternate) = ControlString(too_long_switch);
             capability(e, Cap::enter_reverse) = ControlString(too_long_switch);
         },
         {{"glyphs", no_switches},
          {"smacs", ""},
          {"rmacs", ""},
          {"rev", ""},
          {"leave rev", ""},
          {"start", "<civis><rmam><home>\n\n\n\n\n<home>"},
          {"restore", "<cnorm><smam>\r<ed>"}}},
        {"no erases",
         [](TerminalEntry& e) {
             capability(e, Cap::erase_line) = capability(e, Cap::erase_below) = {};
         },
         {{"el", ""}, {"ed", ""}, {"restore", "<rmacs><sgr0><cnorm><smam>"}}},
        {"padding carried out is sent as it is",
         [](TerminalEntry& e) { capability(e, Cap::home) = ControlString("<home>\0\0"sv); },
         {{"start", "<enacs><civis><rmam><home>\0\0\n\n\n\n\n<home>\0\0"s},
          {"between", "<home>\0\0"s}}},
        {"hardcopy: nothing but the characters",
         [](TerminalEntry& e) { e.hardcopy = true; },
         {{"glyphs", no_switches},
          {"smacs", ""},
          {"rmacs", ""},
          {"rev", ""},
          {"leave rev", ""},
          {"el", ""},
          {"ed", ""},
          {"start", ""},
          {"between", ""},
          {"restore", ""},
          {"line end", "\r\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terminal);
        TerminalEntry entry = full_terminal();
        c.change(entry);
        EXPECT_EQ(differences(decide_controls(entry, false)), c.differences);
    }
}

TEST(TerminalControls, TheRestoreAfterACutFrameStartsTheShellsLineOnALineOfItsOwn)
{
    // The cursor may stand in the middle of a row: to the start of the next line, by a line
    // feed that scrolls at the bottom row, before the erase below.
    struct Case {
        std::string_view terminal;
        std::function<void(TerminalEntry&)> change;
        std::string after_cut;
    };
    const std::vector<Case> cases{
        {"every capability", [](TerminalEntry&) {}, "<rmacs><sgr0><cnorm><smam>\r\n<ed>"},
        {"no erase below", [](TerminalEntry& e) { capability(e, Cap::erase_below) = {}; },
         "<rmacs><sgr0><cnorm><smam>\r\n"},
        {"hardcopy", [](TerminalEntry& e) { e.hardcopy = true; }, "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terminal);
        TerminalEntry entry = full_terminal();
        c.change(entry);
        const TerminalControls controls = decide_controls(entry, false);
        EXPECT_EQ(line_bytes(restore_text(controls, true).padded()), c.after_cut);
    }
}

TEST(TerminalControls, AUtf8LocaleSwitchesNoGlyphModes)
{
    const Summary expected{
        {"glyphs", "\u2500\u2502\u250C\u2510\u2514\u2518\u2550\u2592\u2588"},
        {"smacs", ""},
        {"rmacs", ""},
        {"rev", ""},
        {"leave rev", ""},
        {"start", "<civis><rmam><home>\n\n\n\n\n<home>"},
        {"restore", "<cnorm><smam>\r<ed>"},
    };
    EXPECT_EQ(differences(decide_controls(full_terminal(), true)), expected);
}

TEST(TerminalControls, AnUnknownTerminalGetsTheAnsiForms)
{
    const Summary expected{
        {"glyphs", "-|++++=:~ "},
        {"smacs", ""},
        {"rmacs", ""},
        {"rev", "\033[7m"},
        {"leave rev", "\033[m"},
        {"el", "\033[K"},
        {"ed", "\033[J"},
        {"start", "\033[?25l\033[?7l\033[H\n\n\n\033[H"},
        {"between", "\033[H"},
        {"restore", "\033[m\033[?25h\033[?7h\r\033[J"},
        {"line end", "\r\033[1B"},
    };
    EXPECT_EQ(summary(decide_controls(ansi_terminal(2), false)), expected);
}

TEST(TerminalControls, AnUnknownTerminalGetsTheVt100Motions)
{
    TerminalEntry entry = ansi_terminal(0);
    entry.newline_returns = true;
    const CursorMotions motions = decide_controls(entry, true).motions;
    EXPECT_EQ(motions.reach, CellReach::steps);
    EXPECT_EQ(expand(motions, Motion::to_cell, 4, 0).text(), "\033[5;1H");
    EXPECT_EQ(expand(motions, Motion::to_cell, cursor_rest_row, 79).text(), "\033[14;80H");
    EXPECT_EQ(expand(motions, Motion::right_by, 12).text(), "\033[12C");
    EXPECT_EQ(motions.left.text(), "\b");
    EXPECT_EQ(expand(motions, Motion::up_by, 13).text(), "\033[13A");
    EXPECT_EQ(expand(motions, Motion::down_by, 2).text(), "\033[2B");
    EXPECT_EQ(motions.carriage_return.text(), "\r");
    EXPECT_TRUE(motions.newline_returns);
    // Not every terminal that terminfo does not know has these.
    EXPECT_EQ(expand(motions, Motion::to_column, 3).text(), "");
    EXPECT_EQ(expand(motions, Motion::to_row, 3).text(), "");
    EXPECT_EQ(motions.insert_character.text(), "");
}

TEST(TerminalControls, MotionsTheShorterOfEachPair)
{
    struct Case {
        std::string_view terminal;
        std::function<void(TerminalEntry&)> change;
        std::string expected;  // right, left, up, down, insert, cup(2,3), how cells are reached
    };
    const std::vector<Case> cases{
        {"single steps shorter", [](TerminalEntry&) {}, "<r> <l> <u> <d> <i> cup2,3 steps"},
        // NamedMotions spells a motion with its count: "cuf1" here is cuf with 1, not the
        // single step cuf1, which is "<longer>".
        {"counted ones shorter: cuf, cub, cuu, cud and ich with 1",
         [](TerminalEntry& e) {
             for (const Cap single : {Cap::right, Cap::left, Cap::up, Cap::down, Cap::insert_one})
                 capability(e, single) = ControlString("<longer>");
         },
         "cuf1 cub1 cuu1 cud1 ich1 cup2,3 steps"},
        // Under ONLCR a line feed is a new line, not a step down.
        {"cud1 a line feed",
         [](TerminalEntry& e) {
             capability(e, Cap::down) = ControlString("\n");
             e.newline_returns = true;
         },
         "<r> <l> <u> cud1 <i> cup2,3 steps"},
        {"cud1 a line feed, no ONLCR",
         [](TerminalEntry& e) { capability(e, Cap::down) = ControlString("\n"); },
         "<r> <l> <u> \n <i> cup2,3 steps"},
        // The steps reach every cell: updates all the same.
        {"no cup", [](TerminalEntry& e) { e.parameterised = &named_motions_without_cup; },
         "<r> <l> <u> <d> <i>  steps"},
        {"hardcopy", [](TerminalEntry& e) { e.hardcopy = true; }, "      none"},
        {"xterm says who it is: no insert",
         [](TerminalEntry& e) {
             e.identity = {"xterm-256color", true, false};
         },
         "<r> <l> <u> <d>  cup2,3 steps"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terminal);
        TerminalEntry entry = full_terminal();
        capability(entry, Cap::right) = ControlString("<r>");
        capability(entry, Cap::left) = ControlString("<l>");
        capability(entry, Cap::up) = ControlString("<u>");
        capability(entry, Cap::down) = ControlString("<d>");
        capability(entry, Cap::insert_one) = ControlString("<i>");
        c.change(entry);
        const CursorMotions motions = decide_controls(entry, false).motions;
        std::string got;
        for (const ControlString* part :
             {&motions.right, &motions.left, &motions.up, &motions.down, &motions.insert_character})
            got += std::string(part->text()) + " ";
        got += std::string(expand(motions, Motion::to_cell, 2, 3).text()) + " " +
               (motions.reach == CellReach::steps       ? "steps"
                : motions.reach == CellReach::addresses ? "addresses"
                                                        : "none");
        EXPECT_EQ(got, c.expected);
    }
}

TEST(TerminalControls, WhatTheTerminalThatDrawsSaysOfItselfDecidesInsertsReturnsAndBlanks)
{
    // Insert-character only where it costs the terminal no more than the line rewritten; rows
    // without a carriage return only in xterm itself; a blank left in the alternate set but
    // where mlterm may draw it.
    struct Case {
        TerminalIdentity identity;
        bool insert_costs_more = false;
        bool returns_cost_more = false;
        bool blank_in_alternate = true;
    };
    const std::array<Case, 17> cases{{
        {{"xterm", true, false}, true, true, true},
        {{"xterm-256color", true, false}, true, true, true},
        {{"mlterm", false, true}, true, false, false},
        {{"xterm", false, true}, true, false, false},  // mlterm's own default
        // tmux and GNU screen inside one of them pass its inserts, and mlterm's blank, on to
        // it, but draw xterm's screen themselves.
        {{"tmux-256color", true, false}, true, false, true},
        {{"tmux-256color", false, true}, true, false, false},
        {{"screen", false, true}, true, false, false},
        {{"screen.xterm-256color", true, false}, true, false, true},
        {{"screen.mlterm", false, false}, false, false, true},  // GNU screen draws the blank
        // konsole, which names itself xterm-256color and sets no variable of ours: an insert
        // costs it no more than the line rewritten.
        {{"xterm-256color", false, false}, false, false, true},
        {{"tmux-256color", false, false}, false, false, true},
        // Over ssh none of the variables comes along: TERM alone.
        {{"xterm", false, false}, false, false, true},
        {{"mlterm-256color", false, false}, false, false, false},
        {{"vt100", false, false}, false, false, true},
        // The variable of one with the TERM of another family.
        {{"mlterm", true, false}, false, false, false},
        {{"xtermlike", true, false}, false, false, true},
        {{"", true, true}, false, false, false},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.identity.term) +
                     (c.identity.xterm_version ? " XTERM_VERSION" : "") +
                     (c.identity.mlterm ? " MLTERM" : ""));
        EXPECT_EQ(insert_costs_more(c.identity), c.insert_costs_more);
        TerminalEntry entry = full_terminal();
        entry.identity = c.identity;
        const TerminalControls controls = decide_controls(entry, false);
        EXPECT_EQ(controls.motions.returns_cost_more, c.returns_cost_more);
        EXPECT_EQ(controls.style.blank_in_alternate, c.blank_in_alternate);
    }
}

TEST(TerminalControls, RowsScrolledAtTheStart)
{
    // Unknown rows: a screen of 24. A huge window: as many as the start text holds.
    using Case = std::pair<int, std::size_t>;
    for (const auto& [rows, line_feeds] :
         {Case{0, 47}, Case{1, 1}, Case{100, 199}, Case{1'000'000, 1999}}) {
        SCOPED_TRACE(rows);
        TerminalEntry entry = full_terminal();
        entry.rows = rows;
        const std::string start(start_text(decide_controls(entry, false)).text());
        EXPECT_EQ(start, "<enacs><civis><rmam><home>" + std::string(line_feeds, '\n') + "<home>");
    }
}

TEST(LocaleNames, SayUtf8ByTheirCodeSet)
{
    for (const std::string_view name : {"UTF-8", "utf8", "C.UTF-8", "en_US.UTF-8",
                                        "de_DE.utf8@euro", "sr_RS.UTF-8@latin", "x.Utf_8"})
        EXPECT_TRUE(names_utf8(name)) << name;
    for (const std::string_view name :
         {"", "C", "POSIX", "ANSI_X3.4-1968", "en_US", "en_US.ISO-8859-1", "de_DE@euro", "UTF-16",
          "utf8x", "en_US.UTF-8.x"})
        EXPECT_FALSE(names_utf8(name)) << name;
}

}  // namespace
}  // namespace locomotive
