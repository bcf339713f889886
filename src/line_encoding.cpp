// line_encoding.cpp - code page 437 to UTF-8 for the nine drawing characters.
#include "line_encoding.hpp"

#include <algorithm>

namespace locomotive {

namespace {

// The Unicode character shown for a code page 437 byte: a drawing glyph, or the byte itself.
char32_t unicode_for(unsigned char byte)
{
    const auto* glyph = std::find_if(drawing_glyphs.begin(), drawing_glyphs.end(),
                                     [byte](const Glyph& g) { return g.cp437 == byte; });
    return glyph != drawing_glyphs.end() ? glyph->unicode : byte;
}

// Appends `character` as UTF-8 at out[used]; the glyphs need at most three bytes.
void append_utf8(char32_t character, EncodedLine& out, std::size_t& used)
{
    if (character < 0x80) {
        out[used++] = static_cast<char>(character);
    } else if (character < 0x800) {
        out[used++] = static_cast<char>(0xC0 | (character >> 6));
        out[used++] = static_cast<char>(0x80 | (character & 0x3F));
    } else {
        out[used++] = static_cast<char>(0xE0 | (character >> 12));
        out[used++] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out[used++] = static_cast<char>(0x80 | (character & 0x3F));
    }
}

}  // namespace

std::string_view encode_line(std::string_view text, Encoding encoding, EncodedLine& out)
{
    text = text.substr(0, longest_text);
    std::size_t used = 0;
    for (const char byte : text) {
        if (encoding == Encoding::utf8)
            append_utf8(unicode_for(static_cast<unsigned char>(byte)), out, used);
        else
            out[used++] = byte;
    }
    out[used++] = '\n';
    return {out.data(), used};
}

void put_line(std::FILE* stream, std::string_view text, Encoding encoding, bool flush)
{
    EncodedLine encoded{};
    const std::string_view line = encode_line(text, encoding, encoded);
    (void)std::fwrite(line.data(), 1, line.size(), stream);
    if (flush)
        (void)std::fflush(stream);
}

}  // namespace locomotive
