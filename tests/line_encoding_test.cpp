// line_encoding_test.cpp - the glyphs as UTF-8, and code page 437 left as it is.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "line_encoding.hpp"

namespace locomotive {
namespace {

// Checks that encode_line turns nine code page 437 glyphs into UTF-8 characters or leaves their
// bytes alone, and ends the line with a newline either way. The tests call it through encoded,
// which copies the result into a string because the buffer lives only as long as the call.
std::string encoded(std::string_view text, Encoding encoding)
{
    EncodedLine out{};
    return std::string(encode_line(text, encoding, out));
}

// The cast is needed because braces refuse to narrow an int to a char.
std::string byte(int value)
{
    return {static_cast<char>(value)};
}

TEST(LineEncoding, EachGlyphBecomesItsUnicodeCharacter)
{
    struct Case {
        int cp437;
        std::string_view utf8;
    };
    const std::array<Case, 9> glyphs{{
        {0xC4, "\u2500"},
        {0xB3, "\u2502"},
        {0xDA, "\u250C"},
        {0xBF, "\u2510"},
        {0xC0, "\u2514"},
        {0xD9, "\u2518"},
        {0xCD, "\u2550"},
        {0xB1, "\u2592"},
        {0xDB, "\u2588"},
    }};
    for (const Case& glyph : glyphs) {
        SCOPED_TRACE(glyph.cp437);
        EXPECT_EQ(encoded(byte(glyph.cp437), Encoding::utf8), std::string(glyph.utf8) + "\n");
        EXPECT_EQ(encoded(byte(glyph.cp437), Encoding::cp437), byte(glyph.cp437) + "\n");
    }
}

TEST(LineEncoding, AsciiAndNewlinesPassUnchanged)
{
    const std::string text = "\n R.V. |_-/\\<>12 \n";
    EXPECT_EQ(encoded(text, Encoding::utf8), text + "\n");
    EXPECT_EQ(encoded(text, Encoding::cp437), text + "\n");
    // An empty text still makes a line.
    EXPECT_EQ(encoded("", Encoding::utf8), "\n");
}

TEST(LineEncoding, LongestTextOfGlyphsFits)
{
    const std::string full_block(longest_text, static_cast<char>(0xDB));
    std::string expected;
    for (std::size_t i = 0; i < longest_text; ++i)
        expected += "\u2588";
    EXPECT_EQ(encoded(full_block, Encoding::utf8), expected + "\n");
    // One character past longest_text is dropped, and the newline still follows the last block.
    EXPECT_EQ(encoded(full_block + "x", Encoding::utf8), expected + "\n");
}

}  // namespace
}  // namespace locomotive
