// terminal_controls_test.cpp - controls and glyphs decided for made-up terminals.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "terminal_controls.hpp"

namespace locomotive {
namespace {

constexpr std::string_view xterm_acsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~00";

// The nine glyphs in table order, '*' before an alternate one and '~' before a reverse one.
std::string shown(const TerminalGlyphs& glyphs)
{
    std::string text;
    for (const TerminalGlyph& glyph : glyphs) {
        text += glyph.mode == GlyphMode::alternate ? "*"
                : glyph.mode == GlyphMode::reverse ? "~"
                                                   : "";
        text += glyph.byte;
    }
    return text;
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

// A terminal with every capability, each a visible stand-in.
TerminalEntry full_terminal()
{
    TerminalEntry entry;
    entry.kind = TerminalKind::described;
    entry.rows = 3;
    entry.erase_line.text = "<el>";
    entry.erase_below.text = "<ed>";
    entry.home.text = "<home>";
    entry.erase_screen.text = "<clear>";
    entry.enter_alternate.text = "<smacs>";
    entry.leave_alternate.text = "<rmacs>";
    entry.enable_alternate.text = "<enacs>";
    entry.enter_reverse.text = "<rev>";
    entry.enter_standout.text = "<smso>";
    entry.leave_standout.text = "<rmso>";
    entry.leave_attributes.text = "<sgr0>";
    entry.hide_cursor.text = "<civis>";
    entry.show_cursor.text = "<cnorm>";
    entry.acsc = xterm_acsc;
    return entry;
}

// All that the controls decide, in one line to compare.
std::string summary(const TerminalControls& controls)
{
    const Rendition& r = controls.rendition;
    std::string text = shown(r.terminal_glyphs);
    for (const std::string_view part : {r.enter_alternate, r.leave_alternate, r.enter_reverse,
                                        r.leave_reverse, r.erase_line, r.erase_below})
        text += " " + std::string(part);
    text += " | start " + std::string(start_text(controls).text());
    text += " | between " + std::string(between_frames(controls));
    text += " | restore " + std::string(restore_text(controls).text());
    return text;
}

TEST(TerminalControls, FallbacksForMissingCapabilities)
{
    const std::string too_long_switch(longest_switch + 1, 'S');
    const std::string too_long_control(longest_control + 1, 'C');
    struct Case {
        std::string_view terminal;
        std::function<void(TerminalEntry&)> change;
        std::string expected;
    };
    using namespace std::string_literals;
    using namespace std::string_view_literals;
    const std::vector<Case> cases{
        // Three rows: from home, two line feeds reach the bottom row and three more scroll the
        // whole screen into the history.
        {"every capability", [](TerminalEntry&) {},
         "*q*x*l*k*m*j=*a~  <smacs> <rmacs> <rev> <sgr0> <el> <ed>"
         " | start <enacs><civis><home>\n\n\n\n\n<home> | between <home>"
         " | restore <rmacs><sgr0><cnorm><ed>"},
        {"no home: each frame on a cleared screen", [](TerminalEntry& e) { e.home = {}; },
         "*q*x*l*k*m*j=*a~  <smacs> <rmacs> <rev> <sgr0> <el> <ed>"
         " | start <enacs><civis>\n\n\n\n\n<clear> | between <clear>"
         " | restore <rmacs><sgr0><cnorm><ed>"},
        {"neither home nor clear: frames follow one another, nothing scrolled",
         [](TerminalEntry& e) { e.home = e.erase_screen = {}; },
         "*q*x*l*k*m*j=*a~  <smacs> <rmacs> <rev> <sgr0> <el> <ed>"
         " | start <enacs><civis> | between  | restore <rmacs><sgr0><cnorm><ed>"},
        {"no rev: the block is '#'", [](TerminalEntry& e) { e.enter_reverse = {}; },
         "*q*x*l*k*m*j=*a# <smacs> <rmacs>   <el> <ed>"
         " | start <enacs><civis><home>\n\n\n\n\n<home> | between <home>"
         " | restore <rmacs><cnorm><ed>"},
        {"no sgr0 and standout is not reverse: no reverse video",
         [](TerminalEntry& e) { e.leave_attributes = {}; },
         "*q*x*l*k*m*j=*a# <smacs> <rmacs>   <el> <ed>"
         " | start <enacs><civis><home>\n\n\n\n\n<home> | between <home>"
         " | restore <rmacs><cnorm><ed>"},
        {"standout is reverse and rmso is shorter than sgr0",
         [](TerminalEntry& e) {
             e.enter_standout.text = "<rev>";
             e.leave_standout.text = "<so>";
         },
         "*q*x*l*k*m*j=*a~  <smacs> <rmacs> <rev> <so> <el> <ed>"
         " | start <enacs><civis><home>\n\n\n\n\n<home> | between <home>"
         " | restore <rmacs><so><cnorm><ed>"},
        {"no civis, or no cnorm to bring the cursor back: the cursor stays",
         [](TerminalEntry& e) { e.show_cursor = {}; },
         "*q*x*l*k*m*j=*a~  <smacs> <rmacs> <rev> <sgr0> <el> <ed>"
         " | start <enacs><home>\n\n\n\n\n<home> | between <home>"
         " | restore <rmacs><sgr0><ed>"},
        {"no alternate set: look-alikes, no enacs",
         [](TerminalEntry& e) { e.leave_alternate = {}; },
         "-|++++=:~    <rev> <sgr0> <el> <ed>"
         " | start <civis><home>\n\n\n\n\n<home> | between <home>"
         " | restore <sgr0><cnorm><ed>"},
        {"switches too long to send, and an erase read too long",
         [&](TerminalEntry& e) {
             e.enter_alternate.text = too_long_switch;
             e.enter_reverse.text = too_long_switch;
             e.erase_line = {{}, true};
             e.erase_below.text = too_long_control;
         },
         "-|++++=:#       | start <civis><home>\n\n\n\n\n<home> | between <home>"
         " | restore <cnorm>"},
        {"no erases", [](TerminalEntry& e) { e.erase_line = e.erase_below = {}; },
         "*q*x*l*k*m*j=*a~  <smacs> <rmacs> <rev> <sgr0>  "
         " | start <enacs><civis><home>\n\n\n\n\n<home> | between <home>"
         " | restore <rmacs><sgr0><cnorm>"},
        {"padding carried out is sent as it is",
         [](TerminalEntry& e) { e.home.text = "<home>\0\0"sv; },
         "*q*x*l*k*m*j=*a~  <smacs> <rmacs> <rev> <sgr0> <el> <ed>"
         " | start <enacs><civis><home>\0\0\n\n\n\n\n<home>\0\0 | between <home>\0\0"
         " | restore <rmacs><sgr0><cnorm><ed>"s},
        {"hardcopy: nothing but the characters",
         [](TerminalEntry& e) { e.kind = TerminalKind::hardcopy; },
         "-|++++=:#       | start  | between  | restore "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terminal);
        TerminalEntry entry = full_terminal();
        c.change(entry);
        EXPECT_EQ(summary(decide_controls(entry, false)), c.expected);
    }
}

TEST(TerminalControls, AUtf8LocaleSwitchesNoGlyphModes)
{
    const TerminalControls controls = decide_controls(full_terminal(), true);
    EXPECT_EQ(controls.rendition.encoding, Encoding::utf8);
    EXPECT_EQ(summary(controls),
              "-|++++=:#     <el> <ed> | start <civis><home>\n\n\n\n\n<home> | between <home>"
              " | restore <cnorm><ed>");
}

TEST(TerminalControls, AnUnknownTerminalGetsTheAnsiForms)
{
    TerminalEntry entry;
    entry.kind = TerminalKind::unknown;
    entry.rows = 2;
    EXPECT_EQ(summary(decide_controls(entry, false)),
              "-|++++=:~    \033[7m \033[m \033[K \033[J"
              " | start \033[?25l\033[H\n\n\n\033[H | between \033[H"
              " | restore \033[m\033[?25h\033[J");
}

TEST(TerminalControls, AnUnknownTerminalGetsTheVt100Motions)
{
    TerminalEntry entry;
    entry.kind = TerminalKind::unknown;
    entry.newline_returns = true;
    const CursorMotions motions = decide_controls(entry, true).motions;
    EXPECT_TRUE(can_address(motions));
    EXPECT_EQ(motions.cursor_address[4][0], "\033[5;1H");
    EXPECT_EQ(motions.cursor_address[rest_row][80], "\033[14;81H");
    EXPECT_EQ(motions.right[12], "\033[12C");
    EXPECT_EQ(motions.left[1], "\b");
    EXPECT_EQ(motions.up[13], "\033[13A");
    EXPECT_EQ(motions.down[2], "\033[2B");
    EXPECT_EQ(motions.carriage_return, "\r");
    EXPECT_TRUE(motions.newline_returns);
    // Not every terminal that terminfo does not know has these.
    EXPECT_EQ(motions.column_address[3], "");
    EXPECT_EQ(motions.row_address[3], "");
    EXPECT_EQ(motions.insert_character, "");
}

TEST(TerminalControls, MotionsTheShorterOfEachPairAndNoneTooLong)
{
    const std::string too_long(longest_control + 1, 'C');
    struct Case {
        std::string_view terminal;
        std::function<void(TerminalEntry&)> change;
        std::string expected;  // right[1], left[1], up[1], down[1], insert, cup(2,3), addressable
    };
    const std::vector<Case> cases{
        {"single steps shorter", [](TerminalEntry&) {}, "<r> <l> <u> <d> <i> cup2,3 yes"},
        {"counted ones shorter",
         [](TerminalEntry& e) {
             e.motions.right.text = e.motions.left.text = e.motions.up.text = e.motions.down.text =
                 e.motions.insert_one.text = "<longer>";
         },
         "cuf1 cub1 cuu1 cud1 ich1 cup2,3 yes"},
        // Under ONLCR a line feed is a new line, not a step down.
        {"cud1 a line feed",
         [](TerminalEntry& e) {
             e.motions.down.text = "\n";
             e.newline_returns = true;
         },
         "<r> <l> <u> cud1 <i> cup2,3 yes"},
        {"cud1 a line feed, no ONLCR", [](TerminalEntry& e) { e.motions.down.text = "\n"; },
         "<r> <l> <u> \n <i> cup2,3 yes"},
        {"a cup too long to send, one read too long: no addressing",
         [&](TerminalEntry& e) {
             e.motions.to_cell[2][3].text = too_long;
             e.motions.to_cell[0][0] = {{}, true};
         },
         "<r> <l> <u> <d> <i>  no"},
        {"hardcopy", [](TerminalEntry& e) { e.kind = TerminalKind::hardcopy; }, "      no"},
    };
    // Stand-ins that name what they are: counted ones as the capability and the count.
    std::deque<std::string> names;  // never moves what it holds
    const auto name = [&](std::string text) -> std::string_view {
        names.push_back(std::move(text));
        return names.back();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.terminal);
        TerminalEntry entry = full_terminal();
        MotionCapabilities& m = entry.motions;
        for (std::size_t row = 0; row <= rest_row; ++row)
            for (std::size_t column = 0; column < line_cells; ++column)
                m.to_cell[row][column].text =
                    name("cup" + std::to_string(row) + "," + std::to_string(column));
        m.parm_right[1].text = "cuf1";
        m.parm_left[1].text = "cub1";
        m.parm_up[1].text = "cuu1";
        m.parm_down[1].text = "cud1";
        m.parm_insert_one.text = "ich1";
        m.right.text = "<r>";
        m.left.text = "<l>";
        m.up.text = "<u>";
        m.down.text = "<d>";
        m.insert_one.text = "<i>";
        c.change(entry);
        const CursorMotions motions = decide_controls(entry, false).motions;
        const std::string got =
            std::string(motions.right[1]) + " " + std::string(motions.left[1]) + " " +
            std::string(motions.up[1]) + " " + std::string(motions.down[1]) + " " +
            std::string(motions.insert_character) + " " +
            std::string(motions.cursor_address[2][3]) + " " + (can_address(motions) ? "yes" : "no");
        EXPECT_EQ(got, c.expected);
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
        EXPECT_EQ(start, "<enacs><civis><home>" + std::string(line_feeds, '\n') + "<home>");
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
