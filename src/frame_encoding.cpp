// frame_encoding.cpp - code page 437 to UTF-8, UTF-16 or a terminal's glyphs, with the erases.
// SPDX-License-Identifier: MIT
#include "frame_encoding.hpp"

#include <limits>

namespace locomotive {

namespace {

// For every byte value, the index of its drawing glyph in drawing_glyphs, or -1 for ASCII: a
// look-up per character, cheap even in an unoptimised build.
constexpr std::array<int, 256> glyph_index_table()
{
    // Loops, not std::fill, which is constexpr only from C++20.
    std::array<int, 256> indexes{};
    for (int& index : indexes)
        index = -1;  // cppcheck-suppress useStlAlgorithm
    int index = 0;
    for (const Glyph& glyph : drawing_glyphs)
        indexes[glyph.cp437] = index++;
    return indexes;
}
constexpr std::array<int, 256> glyph_indexes = glyph_index_table();

// The drawing glyph of a code page 437 byte, or nullptr for an ASCII character.
const Glyph* glyph_of(char byte)
{
    const int index = glyph_indexes[static_cast<unsigned char>(byte)];
    return index < 0 ? nullptr : &drawing_glyphs[static_cast<std::size_t>(index)];
}

// Appends to a FrameBuffer. The buffer is sized for the worst frame, so nothing of a frame is
// ever cut; that is why control strings are limited in length.
class FrameWriter {
public:
    explicit FrameWriter(FrameBuffer& out) : out_(out) {}

    void put(char byte)
    {
        if (used_ < out_.size())
            out_[used_++] = byte;
    }

    void put_control(std::string_view control, std::size_t longest)
    {
        if (control.size() > longest)
            return;
        for (const char byte : control)
            put(byte);
    }

    void put_utf8(char32_t character)
    {
        const Utf8Character utf8 = utf8_of(character);
        for (std::size_t i = 0; i < utf8.size; ++i)
            put(utf8.bytes[i]);
    }

    [[nodiscard]] std::string_view written() const { return {out_.data(), used_}; }

private:
    FrameBuffer& out_;
    std::size_t used_ = 0;
};

bool usable_switch(std::string_view control)
{
    return !control.empty() && control.size() <= longest_switch;
}

// A glyph's mode where both its switches can be sent, its look-alike where not: a letter of
// the alternate set must never reach the screen as a letter.
TerminalGlyph shown_glyph(std::size_t glyph, const Rendition& rendition)
{
    const TerminalGlyph shown = rendition.terminal_glyphs[glyph];
    if (shown.mode == GlyphMode::normal || (usable_switch(switch_into(shown.mode, rendition)) &&
                                            usable_switch(switch_out_of(shown.mode, rendition))))
        return shown;
    return {drawing_glyphs[glyph].lookalike, GlyphMode::normal};
}

// Writes one character of a text in the terminal's glyphs, switching modes only where a run
// of one mode starts or ends; `mode` carries the state from character to character.
void put_terminal_glyph(char byte, const Rendition& rendition, GlyphMode& mode, FrameWriter& writer)
{
    const TerminalGlyph shown = shown_terminal_glyph(byte, rendition);
    if (shown.mode != mode) {
        writer.put_control(switch_out_of(mode, rendition), longest_switch);
        writer.put_control(switch_into(shown.mode, rendition), longest_switch);
        mode = shown.mode;
    }
    writer.put(shown.byte);
}

// Whether a code set reads "utf8" in lower case once '-' and '_' are left out.
bool is_utf8_codeset(std::string_view codeset)
{
    constexpr std::string_view utf8 = "utf8";
    std::size_t at = 0;
    for (const char c : codeset) {
        if (c == '-' || c == '_')
            continue;
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (at == utf8.size() || lower != utf8[at])
            return false;
        ++at;
    }
    return at == utf8.size();
}

}  // namespace

std::string_view switch_into(GlyphMode mode, const Rendition& rendition)
{
    switch (mode) {
    case GlyphMode::alternate:
        return rendition.enter_alternate;
    case GlyphMode::reverse:
        return rendition.enter_reverse;
    case GlyphMode::normal:
        break;
    }
    return {};
}

std::string_view switch_out_of(GlyphMode mode, const Rendition& rendition)
{
    switch (mode) {
    case GlyphMode::alternate:
        return rendition.leave_alternate;
    case GlyphMode::reverse:
        return rendition.leave_reverse;
    case GlyphMode::normal:
        break;
    }
    return {};
}

TerminalGlyph shown_terminal_glyph(char byte, const Rendition& rendition)
{
    const int index = glyph_indexes[static_cast<unsigned char>(byte)];
    return index < 0 ? TerminalGlyph{byte, GlyphMode::normal}
                     : shown_glyph(static_cast<std::size_t>(index), rendition);
}

char32_t unicode_of(char byte)
{
    const Glyph* glyph = glyph_of(byte);
    return glyph != nullptr ? glyph->unicode : static_cast<unsigned char>(byte);
}

Utf8Character utf8_of(char32_t character)
{
    if (character < 0x80)
        return {{static_cast<char>(character)}, 1};
    if (character < 0x800)
        return {{static_cast<char>(0xC0 | (character >> 6)),
                 static_cast<char>(0x80 | (character & 0x3F))},
                2};
    // The glyphs need at most three bytes.
    return {{static_cast<char>(0xE0 | (character >> 12)),
             static_cast<char>(0x80 | ((character >> 6) & 0x3F)),
             static_cast<char>(0x80 | (character & 0x3F))},
            3};
}

bool names_utf8(std::string_view codeset_or_locale)
{
    // language_TERRITORY.codeset@modifier; a bare code set has neither dot nor modifier.
    std::string_view codeset = codeset_or_locale.substr(0, codeset_or_locale.find('@'));
    const auto dot = codeset.rfind('.');
    if (dot != std::string_view::npos)
        codeset.remove_prefix(dot + 1);
    return is_utf8_codeset(codeset);
}

bool frame_fits(WindowSize window)
{
    return window.columns >= frame_columns && window.rows > frame_line_count;
}

std::string_view encode_frame(const FrameTexts& texts, const Rendition& rendition, FrameBuffer& out,
                              std::string_view prefix, WindowSize window)
{
    // A character in a window's last column leaves the cursor where terminals differ on what
    // follows; a line end on its last row scrolls the user's history away.
    constexpr std::size_t no_limit = std::numeric_limits<std::size_t>::max();
    const std::size_t line_limit =
        window.columns > 0 && window.columns < frame_columns ? window.columns - 1 : no_limit;
    const std::size_t last_row =
        window.rows > 0 && window.rows <= frame_line_count ? window.rows - 1 : no_limit;

    FrameWriter writer(out);
    writer.put_control(prefix, longest_frame_prefix);
    GlyphMode mode = GlyphMode::normal;
    std::size_t row = 0;
    std::size_t column = 0;
    // False once the window's last row is written.
    const auto end_line = [&] {
        writer.put_control(switch_out_of(mode, rendition), longest_switch);
        mode = GlyphMode::normal;
        writer.put_control(rendition.erase_line, longest_control);
        if (row == last_row)
            return false;
        writer.put_control(rendition.line_end, 2);
        ++row;
        column = 0;
        return true;
    };
    for (const std::string_view text : texts) {
        for (const char byte : text) {
            if (byte == '\n') {
                if (!end_line())
                    return writer.written();
                continue;
            }
            if (column++ >= line_limit)
                continue;
            switch (rendition.encoding) {
            case Encoding::cp437:
                writer.put(byte);
                break;
            case Encoding::utf8: {
                writer.put_utf8(unicode_of(byte));
                break;
            }
            case Encoding::terminal_glyphs:
                put_terminal_glyph(byte, rendition, mode, writer);
                break;
            }
        }
        if (!end_line())
            return writer.written();
    }
    writer.put_control(rendition.erase_below, longest_control);
    return writer.written();
}

std::u16string_view encode_wide_frame(const FrameTexts& texts, WideFrameBuffer& out)
{
    std::size_t used = 0;
    const auto put = [&](char16_t unit) {
        if (used < out.size())
            out[used++] = unit;
    };
    const auto put_character = [&](char byte) {
        if (byte == '\n') {
            put(u'\r');
            put(u'\n');
            return;
        }
        const Glyph* glyph = glyph_of(byte);
        // Every glyph lies in the Basic Multilingual Plane: one UTF-16 unit.
        put(glyph != nullptr ? static_cast<char16_t>(glyph->unicode)
                             : static_cast<char16_t>(static_cast<unsigned char>(byte)));
    };
    for (const std::string_view text : texts) {
        for (const char byte : text)
            put_character(byte);
        put_character('\n');
    }
    return {out.data(), used};
}

}  // namespace locomotive
