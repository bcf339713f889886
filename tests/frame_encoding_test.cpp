// frame_encoding_test.cpp - a frame as code page 437, UTF-8, a terminal's glyphs and UTF-16.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "frame_encoding.hpp"
#include "frame_loop.hpp"
#include "terminal_controls.hpp"

namespace locomotive {
namespace {

std::string byte(int value)
{
    return {static_cast<char>(value)};
}

// A frame whose first text is `text` and whose other ten are empty.
FrameTexts frame_of(std::string_view text)
{
    FrameTexts texts{};
    texts[0] = text;
    return texts;
}

std::string encoded(const FrameTexts& texts, const FrameStyle& style, std::string_view prefix = {})
{
    FrameBuffer out{};
    return std::string(encode_frame(texts, style, out, prefix));
}

FrameStyle style_of(Encoding encoding)
{
    FrameStyle style;
    style.cells = cell_forms(encoding);
    return style;
}

// Visible stand-ins for a terminal's control strings.
FrameStyle marked_terminal(std::string_view acsc)
{
    FrameStyle style;
    style.cells = cell_forms(Encoding::terminal_glyphs, terminal_glyphs(acsc, true, true));
    style.enter_alternate = "<in>";
    style.leave_alternate = "<out>";
    style.enter_reverse = "<rev>";
    style.leave_reverse = "<sgr0>";
    style.erase_line = "<el>";
    style.erase_below = "<ed>";
    return style;
}

// The empty lines after a frame's first `given` lines, to its 13: each a line end, with its
// erase where there is one, and the last line's after `leave`, the switch that ends a run of
// the alternate set that went on to the frame's end.
std::string empty_lines(std::size_t given, std::string_view erase_line = "",
                        std::string_view leave = "")
{
    std::string lines;
    for (std::size_t row = given; row < frame_line_count; ++row)
        lines +=
            std::string(erase_line) + std::string(row + 1 == frame_line_count ? leave : "") + "\n";
    return lines;
}

// The display lines the loop shows at `scroll_offset`.
DisplayLines window_at(std::int32_t scroll_offset)
{
    DisplayLines lines{};
    fill_window(scroll_offset, lines);
    return lines;
}

// Each of the nine glyphs: code page 437 byte, UTF-8, alternate set letter and look-alike.
// The full block has no letter: a terminal draws it as a blank in reverse video.
struct GlyphCase {
    int cp437;
    std::string_view utf8;
    char16_t utf16;
    char letter;  // in an alternate set mapped letter for letter, as xterm's is
    char lookalike;
};
constexpr std::array<GlyphCase, 9> glyph_cases{{
    {0xC4, "\u2500", u'\u2500', 'q', '-'},
    {0xB3, "\u2502", u'\u2502', 'x', '|'},
    {0xDA, "\u250C", u'\u250C', 'l', '+'},
    {0xBF, "\u2510", u'\u2510', 'k', '+'},
    {0xC0, "\u2514", u'\u2514', 'm', '+'},
    {0xD9, "\u2518", u'\u2518', 'j', '+'},
    {0xCD, "\u2550", u'\u2550', '\0', '='},  // no alternate set has it
    {0xB1, "\u2592", u'\u2592', 'a', ':'},
    {0xDB, "\u2588", u'\u2588', '\0', '#'},
}};

constexpr std::string_view xterm_acsc = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~00";

TEST(FrameEncoding, EachGlyphAsCp437Utf8AndUtf16)
{
    for (const GlyphCase& glyph : glyph_cases) {
        SCOPED_TRACE(glyph.cp437);
        const std::string cp437 = byte(glyph.cp437);
        EXPECT_EQ(encoded(frame_of(cp437), style_of(Encoding::cp437)),
                  cp437 + "\n" + empty_lines(1));
        EXPECT_EQ(encoded(frame_of(cp437), style_of(Encoding::utf8)),
                  std::string(glyph.utf8) + "\n" + empty_lines(1));
        WideFrameBuffer wide{};
        EXPECT_EQ(encode_wide_frame(frame_of(cp437), wide).substr(0, 3),
                  (std::u16string{glyph.utf16, u'\r', u'\n'}));
    }
}

TEST(FrameEncoding, EachGlyphInATerminalsAlternateSetOrAsItsLookalike)
{
    for (const GlyphCase& glyph : glyph_cases) {
        SCOPED_TRACE(glyph.cp437);
        const std::string cp437 = byte(glyph.cp437);
        const std::string lookalike(1, glyph.lookalike);
        // The alternate set is left only at the frame's end: its blanks and line ends are the
        // normal ones.
        const bool alternate = glyph.cp437 != 0xDB && glyph.letter != '\0';
        const std::string shown = glyph.cp437 == 0xDB ? std::string("<rev> <sgr0>")
                                  : alternate         ? "<in>" + std::string(1, glyph.letter)
                                                      : lookalike;
        EXPECT_EQ(encoded(frame_of(cp437), marked_terminal(xterm_acsc)),
                  shown + "<el>\n" + empty_lines(1, "<el>", alternate ? "<out>" : "") + "<ed>");
        FrameStyle plain = marked_terminal("");
        plain.cells = cell_forms(Encoding::terminal_glyphs, terminal_glyphs("", false, false));
        EXPECT_EQ(encoded(frame_of(cp437), plain),
                  lookalike + "<el>\n" + empty_lines(1, "<el>") + "<ed>");
    }
}

TEST(FrameEncoding, AsciiAndNewlinesPassUnchanged)
{
    const std::string text = "\n R.V. |_-/\\<>12 qxa0 \n";
    for (const Encoding encoding : {Encoding::cp437, Encoding::utf8})
        EXPECT_EQ(encoded(frame_of(text), style_of(encoding)), text + "\n" + empty_lines(3));
    // Letters that name alternate characters stay letters: never inside a switch.
    EXPECT_EQ(encoded(frame_of(text), marked_terminal(xterm_acsc)),
              "<el>\n R.V. |_-/\\<>12 qxa0 <el>\n<el>\n" + empty_lines(3, "<el>") + "<ed>");
}

TEST(FrameEncoding, AlternateRunsCloseWhereAnotherModeComesAndAtTheFrameEnd)
{
    // A line end, like a blank, is the same in the alternate set: the run goes on through it.
    const std::string text = "a" + byte(0xC4) + byte(0xBF) + "b" + byte(0xB3) + "\n" + byte(0xDB);
    EXPECT_EQ(encoded(frame_of(text), marked_terminal(xterm_acsc)),
              "a<in>qk<out>b<in>x<el>\n<out><rev> <sgr0><el>\n" + empty_lines(2, "<el>") + "<ed>");
    // The double horizontal, a look-alike, ends a run like any ASCII character.
    const std::string mixed = byte(0xC4) + byte(0xCD) + byte(0xC4);
    EXPECT_EQ(encoded(frame_of(mixed), marked_terminal(xterm_acsc)),
              "<in>q<out>=<in>q<el>\n" + empty_lines(1, "<el>", "<out>") + "<ed>");
    // The cab window: one mode runs into the next, each left before the other is entered.
    const std::string window = byte(0xB3) + byte(0xDB) + byte(0xDB) + byte(0xB3);
    EXPECT_EQ(encoded(frame_of(window), marked_terminal(xterm_acsc)),
              "<in>x<out><rev>  <sgr0><in>x<el>\n" + empty_lines(1, "<el>", "<out>") + "<ed>");
    // Blanks stay in the alternate set, but not in reverse video, where a blank is the block.
    const std::string blanks = byte(0xC4) + "  " + byte(0xC4) + byte(0xDB) + " ";
    EXPECT_EQ(encoded(frame_of(blanks), marked_terminal(xterm_acsc)),
              "<in>q  q<out><rev> <sgr0> <el>\n" + empty_lines(1, "<el>") + "<ed>");
}

TEST(FrameEncoding, APrefixComesFirst)
{
    EXPECT_EQ(encoded(frame_of("x"), marked_terminal(xterm_acsc), "<start>"),
              "<start>x<el>\n" + empty_lines(1, "<el>") + "<ed>");
}

// Takes `control` off the front of `bytes` where it stands there.
bool take(std::string_view& bytes, const PaddedView& control)
{
    const std::string_view text = control.text();
    if (bytes.substr(0, text.size()) != text)
        return false;
    bytes.remove_prefix(text.size());
    return true;
}

// The code page 437 character that a terminal was sent as `shown` in `mode`.
char original_of(char shown, GlyphMode mode, const FrameStyle& style)
{
    for (const Glyph& drawing : drawing_glyphs) {
        const CellForm& glyph = style.cells[drawing.cp437];
        const bool lookalike_only = glyph.mode == GlyphMode::normal && shown == '=';
        if (text_of(glyph) == std::string(1, shown) && glyph.mode == mode &&
            (mode != GlyphMode::normal || lookalike_only))
            return static_cast<char>(drawing.cp437);
    }
    return shown;
}

// Reads terminal bytes back the way a terminal does: switches, erases and alternate
// characters undone into the code page 437 text that was encoded. What a terminal would not
// take goes into `problems`.
std::string decoded(std::string_view bytes, const FrameStyle& style, std::string& problems)
{
    std::string text;
    GlyphMode mode = GlyphMode::normal;
    const auto switched = [&](GlyphMode from, GlyphMode to) {
        problems += mode == from ? "" : "switched from a mode not in; ";
        mode = to;
    };
    while (!bytes.empty()) {
        if (take(bytes, style.enter_alternate)) {
            switched(GlyphMode::normal, GlyphMode::alternate);
        } else if (take(bytes, style.leave_alternate)) {
            switched(GlyphMode::alternate, GlyphMode::normal);
        } else if (take(bytes, style.enter_reverse)) {
            switched(GlyphMode::normal, GlyphMode::reverse);
        } else if (take(bytes, style.leave_reverse)) {
            switched(GlyphMode::reverse, GlyphMode::normal);
        } else if (!take(bytes, style.erase_line) && !take(bytes, style.erase_below)) {
            const char shown = bytes.front();
            bytes.remove_prefix(1);
            text += original_of(shown, mode, style);
            const bool same_in_both =
                mode == GlyphMode::alternate && (shown == ' ' || shown == '\n');
            if (mode != GlyphMode::normal && text.back() == shown && !same_in_both)
                problems += "'" + std::string(1, shown) + "' inside a switch; ";
        }
    }
    problems += mode != GlyphMode::normal ? "ends outside the normal mode" : "";
    return text;
}

std::string joined(const FrameTexts& texts)
{
    std::string text;
    for (const std::string_view part : texts)
        text += std::string(part) + "\n";
    return text;
}

std::size_t count_of(std::string_view text, std::string_view part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(FrameEncoding, WholeFramesInTheTerminalsGlyphsReadBackAsTheFrame)
{
    for (const std::int32_t offset : {243, 241, 166, 120, 60, 1}) {
        SCOPED_TRACE(offset);
        const DisplayLines lines = window_at(offset);
        const FrameTexts texts = frame_texts(lines);
        const FrameStyle style = marked_terminal(xterm_acsc);
        const std::string bytes = encoded(texts, style);
        std::string problems;
        EXPECT_EQ(decoded(bytes, style, problems), joined(texts));
        EXPECT_EQ(problems, "");
        // The rail line's run goes on to the frame's end.
        EXPECT_EQ(bytes.substr(bytes.size() - 14), "<el><out>\n<ed>");
        EXPECT_EQ(count_of(bytes, "<el>\n") + count_of(bytes, "<el><out>\n"), frame_line_ends);
    }
}

TEST(FrameEncoding, TheWorstFrameFitsItsBuffer)
{
    // Texts as long as a frame's, ASCII and glyph alternating (a switch in and out for every
    // glyph, even across a line end), with control strings and a prefix of the greatest length
    // sent.
    const DisplayLines lines = window_at(1);
    const FrameTexts real = frame_texts(lines);
    std::array<std::string, frame_text_count> storage;
    FrameTexts texts{};
    for (std::size_t i = 0; i < frame_text_count; ++i) {
        for (std::size_t column = 0; column < real[i].size(); ++column)
            storage[i] += column % 2 == 1 ? byte(0xC4) : "_";
        texts[i] = storage[i];
    }
    texts[0] = banner;  // its newlines stay where they are
    const std::string longest_switch_control(longest_switch, '\x0e');
    const std::string longest_erase_control(longest_control, '\0');
    const std::string longest_prefix(longest_frame_prefix, '\n');
    FrameStyle style;
    style.cells = cell_forms(Encoding::terminal_glyphs, terminal_glyphs(xterm_acsc, true, true));
    style.enter_alternate = style.leave_alternate = longest_switch_control;
    style.erase_line = style.erase_below = longest_erase_control;

    std::size_t glyphs = 0;
    std::size_t characters = 0;
    for (const std::string_view text : texts) {
        characters += text.size();
        glyphs += count_of(text, byte(0xC4));
    }
    const std::size_t expected = longest_frame_prefix + characters + frame_text_count +
                                 glyphs * 2 * longest_switch +
                                 (frame_line_ends + 1) * longest_control;
    FrameBuffer out{};
    EXPECT_EQ(encode_frame(texts, style, out, longest_prefix).size(), expected);
    EXPECT_LT(expected, FrameBuffer::room());  // a byte to spare for the form feed

    // A real frame in UTF-8 with erases fits too.
    FrameStyle utf8 = style;
    utf8.cells = cell_forms(Encoding::utf8);
    EXPECT_LT(encode_frame(real, utf8, out).size(), FrameBuffer::room());
}

TEST(FrameEncoding, WideFrameHasTheGlyphsAndCrLfLineEnds)
{
    const DisplayLines lines = window_at(60);
    const FrameTexts texts = frame_texts(lines);
    WideFrameBuffer out{};
    const std::u16string_view wide = encode_wide_frame(texts, out);

    std::u16string expected;
    for (const char c : joined(texts)) {
        if (c == '\n')
            expected += u"\r\n";
        else if (static_cast<unsigned char>(c) < 0x80)
            expected += static_cast<char16_t>(c);
        for (const GlyphCase& glyph : glyph_cases)
            if (static_cast<unsigned char>(c) == glyph.cp437)
                expected += glyph.utf16;
    }
    EXPECT_EQ(wide, expected);
    // 825 characters, 13 line ends each two units long, the banner's two counted once already.
    EXPECT_EQ(wide.size(), 825 + 11 + 13);
    EXPECT_EQ(wide.size(), WideFrameBuffer::room());
}

}  // namespace
}  // namespace locomotive

namespace locomotive {

TEST(LineBytes, PadCharactersInTheirPlacesFromAnyByteIntoAnyBlock)
{
    // "ab", 3 pads, "cd", 2 pads at the end: 9 bytes on the line.
    PaddedText<16, 2> text;
    const bool made = text.append(PaddedView("ab")) && text.pad(3, '#') &&
                      text.append(PaddedView("cd")) && text.pad(2, '#');
    ASSERT_TRUE(made);
    const std::string line = "ab###cd##";
    ASSERT_EQ(text.size(), line.size());
    std::string wrong;
    for (std::size_t from = 0; from <= line.size(); ++from) {
        for (const std::size_t room : {1U, 2U, 4U, 9U, 16U}) {
            std::array<char, 16> block{};
            const std::string taken(block.data(),
                                    line_bytes_into(text.padded(), from, block.data(), room));
            if (taken != line.substr(from, room))
                wrong += std::to_string(from) + "+" + std::to_string(room) + ": " + taken + "\n";
        }
    }
    EXPECT_EQ(wrong, "");
}

}  // namespace locomotive
