// frame_encoding.cpp - code page 437 to UTF-8, UTF-16 or a terminal's glyphs, with the erases.
// SPDX-License-Identifier: MIT
#include "frame_encoding.hpp"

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
        if (character < 0x80) {
            put(static_cast<char>(character));
        } else if (character < 0x800) {
            put(static_cast<char>(0xC0 | (character >> 6)));
            put(static_cast<char>(0x80 | (character & 0x3F)));
        } else {  // the glyphs need at most three bytes
            put(static_cast<char>(0xE0 | (character >> 12)));
            put(static_cast<char>(0x80 | ((character >> 6) & 0x3F)));
            put(static_cast<char>(0x80 | (character & 0x3F)));
        }
    }

    [[nodiscard]] std::string_view written() const { return {out_.data(), used_}; }

private:
    FrameBuffer& out_;
    std::size_t used_ = 0;
};

// Whether the rendition's switches into and out of the alternate set can both be sent.
bool can_switch(const Rendition& rendition)
{
    const auto usable = [](std::string_view control) {
        return !control.empty() && control.size() <= longest_switch;
    };
    return usable(rendition.enter_alternate) && usable(rendition.leave_alternate);
}

// Writes one character of a text in the terminal's glyphs, switching the alternate character
// set on and off around runs of alternate characters; `in_alternate` carries the state.
// Without switches to send, every glyph is its look-alike.
void put_terminal_glyph(char byte, const Rendition& rendition, bool switches, bool& in_alternate,
                        FrameWriter& writer)
{
    const int index = glyph_indexes[static_cast<unsigned char>(byte)];
    TerminalGlyph shown{byte, false};
    if (index >= 0) {
        const auto glyph = static_cast<std::size_t>(index);
        shown = rendition.terminal_glyphs[glyph];
        if (shown.alternate && !switches)
            shown = {drawing_glyphs[glyph].lookalike, false};
    }
    if (shown.alternate != in_alternate) {
        writer.put_control(shown.alternate ? rendition.enter_alternate : rendition.leave_alternate,
                           longest_switch);
        in_alternate = shown.alternate;
    }
    writer.put(shown.byte);
}

}  // namespace

TerminalGlyphs terminal_glyphs_from_acsc(std::string_view acsc)
{
    TerminalGlyphs glyphs{};
    for (std::size_t i = 0; i < drawing_glyphs.size(); ++i) {
        const Glyph& glyph = drawing_glyphs[i];
        glyphs[i] = {glyph.lookalike, false};
        // acsc is pairs: a letter of the VT100 set, then what the terminal is sent for it.
        for (std::size_t at = 0; at + 1 < acsc.size(); at += 2) {
            if (glyph.alternate_set_letter != '\0' && acsc[at] == glyph.alternate_set_letter) {
                glyphs[i] = {acsc[at + 1], true};
                break;
            }
        }
    }
    return glyphs;
}

std::string_view encode_frame(const FrameTexts& texts, const Rendition& rendition, FrameBuffer& out)
{
    FrameWriter writer(out);
    const bool switches = can_switch(rendition);
    bool in_alternate = false;
    const auto put_line_end = [&] {
        if (in_alternate) {
            writer.put_control(rendition.leave_alternate, longest_switch);
            in_alternate = false;
        }
        writer.put_control(rendition.erase_line, longest_erase);
        writer.put('\n');
    };
    for (const std::string_view text : texts) {
        for (const char byte : text) {
            if (byte == '\n') {
                put_line_end();
                continue;
            }
            switch (rendition.encoding) {
            case Encoding::cp437:
                writer.put(byte);
                break;
            case Encoding::utf8: {
                const Glyph* glyph = glyph_of(byte);
                writer.put_utf8(glyph != nullptr ? glyph->unicode
                                                 : static_cast<unsigned char>(byte));
                break;
            }
            case Encoding::terminal_glyphs:
                put_terminal_glyph(byte, rendition, switches, in_alternate, writer);
                break;
            }
        }
        put_line_end();
    }
    writer.put_control(rendition.erase_below, longest_erase);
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
