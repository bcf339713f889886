// picture.hpp - the constant picture and texts every frame is built from.
// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace locomotive {

inline constexpr std::size_t picture_width = 244;
inline constexpr std::size_t window_width = 79;
inline constexpr std::size_t picture_row_count = 8;

// One row of the picture as code page 437 bytes; every column is content, blanks included.
using PictureRow = std::array<char, picture_width>;

// A drawing character of code page 437, the Unicode character with the same glyph, the letter
// that names it in a terminal's alternate character set (none for the double horizontal, which
// no such set has, nor for the full block, which a reverse-video blank draws everywhere), and
// the ASCII look-alike for a terminal that cannot draw it.
struct Glyph {
    char32_t unicode{};
    unsigned char cp437{};
    char alternate_set_letter{};
    char lookalike{};
    bool reverse_blank = false;
};

// The nine non-ASCII characters the picture and the rail line use.
inline constexpr std::array<Glyph, 9> drawing_glyphs{{
    {U'\u2500', 0xC4, 'q', '-'},         // ─ light horizontal
    {U'\u2502', 0xB3, 'x', '|'},         // │ light vertical
    {U'\u250C', 0xDA, 'l', '+'},         // ┌ light down and right
    {U'\u2510', 0xBF, 'k', '+'},         // ┐ light down and left
    {U'\u2514', 0xC0, 'm', '+'},         // └ light up and right
    {U'\u2518', 0xD9, 'j', '+'},         // ┘ light up and left
    {U'\u2550', 0xCD, '\0', '='},        // ═ double horizontal
    {U'\u2592', 0xB1, 'a', ':'},         // ▒ medium shade
    {U'\u2588', 0xDB, '\0', '#', true},  // █ full block
}};

namespace detail {

// Decodes the UTF-8 character at text[at] (one to three bytes) and moves `at` past it.
constexpr char32_t next_utf8_character(std::string_view text, std::size_t& at)
{
    const auto lead = static_cast<unsigned char>(text[at++]);
    std::size_t continuation_count = 0;
    char32_t character = lead;
    if (lead >= 0xE0 && lead < 0xF0) {
        continuation_count = 2;
        character = lead & 0x0FU;
    } else if (lead >= 0xC0 && lead < 0xE0) {
        continuation_count = 1;
        character = lead & 0x1FU;
    } else if (lead >= 0x80) {
        throw std::invalid_argument("unsupported UTF-8 lead byte");
    }
    for (; continuation_count > 0; --continuation_count) {
        if (at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0U) != 0x80U)
            throw std::invalid_argument("truncated UTF-8 character");
        character = (character << 6) | (static_cast<unsigned char>(text[at++]) & 0x3FU);
    }
    return character;
}

// The code page 437 byte for an ASCII or drawing character; anything else does not compile.
constexpr char to_cp437(char32_t character)
{
    if (character >= U' ' && character < 0x7F)
        return static_cast<char>(character);
    // A loop, not std::find_if, which is constexpr only from C++20.
    for (const Glyph& glyph : drawing_glyphs)
        // cppcheck-suppress useStlAlgorithm
        if (glyph.unicode == character)
            return static_cast<char>(glyph.cp437);
    throw std::invalid_argument("character outside the picture's character set");
}

// A picture row as drawn below, between two bars that are not part of it, in code page 437.
constexpr PictureRow picture_row(std::string_view drawn)
{
    if (drawn.size() < 2 || drawn.front() != '|' || drawn.back() != '|')
        throw std::invalid_argument("a drawn row stands between two bars");
    const std::string_view content = drawn.substr(1, drawn.size() - 2);
    PictureRow row{};
    std::size_t column = 0;
    for (std::size_t at = 0; at < content.size(); ++column) {
        if (column == picture_width)
            throw std::invalid_argument("picture row too long");
        row[column] = to_cp437(next_utf8_character(content, at));
    }
    if (column != picture_width)
        throw std::invalid_argument("picture row too short");
    return row;
}

template <std::size_t Width>
constexpr std::array<char, Width> repeated(char character)
{
    std::array<char, Width> text{};
    // A loop, not std::fill, which is constexpr only from C++20.
    for (char& place : text)
        place = character;  // cppcheck-suppress useStlAlgorithm
    return text;
}

}  // namespace detail

// The locomotive, top row first, as it looks on a code page 437 console. Each row is turned
// into its 244 code page 437 bytes while compiling; a row of the wrong length does not build.
// clang-format off
inline constexpr std::array<PictureRow, picture_row_count> picture_rows{
    detail::picture_row(R"(|                                                                                                             /                                                                             \                                                        |)"),
    detail::picture_row(R"(|                                                                                                           <                                                                                 >                                                      |)"),
    detail::picture_row(R"(|                                                                    .──────────────────────────────────────__\___═════__. .__                                               __. .__═════___/___─────────────────────────────────────.               |)"),
    detail::picture_row(R"(|                                                             ______/____________________________________________________│ │__\─────────────────────────────────────────────/__│ │____________________________________________________\______        |)"),
    detail::picture_row(R"(|                                                           /__| ┌─┐        ▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒ │ │ ____ ┌──┐   ┌─────┐  ┌─────┐  ┌─────┐   ┌──┐ ____ │ │ ▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒        ┌─┐ |__\      |)"),
    detail::picture_row(R"(|                                                         /      │ │        ▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒ │ │ ---- │██│ 1 └─────┘  └─────┘  └─────┘ 2 │██│ ---- │ │ ▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒        │ │      \    |)"),
    detail::picture_row(R"(|                                                       /        └─┘                                                     │ │      └──┘                               └──┘      │ │                                                     └─┘        \  |)"),
    detail::picture_row(R"(|                                                       \_______.─────────._____________________________.──────────._____| |_____.─────────.___________________.─────────._____| |_____.──────────._____________________________.─────────._______/  |)"),
};
// clang-format on

// Drawn under the picture in every frame: 79 light horizontals.
inline constexpr std::array<char, window_width> rail_line =
    detail::repeated<window_width>(static_cast<char>(0xC4));

// Opens every frame. Its own two newlines and the line end written after it frame the text
// with an empty line above and below.
inline constexpr std::string_view banner = "\n R.V.  *-  TYPE CONTROL C TO END\n";

// Under the banner: 79 underscores and a blank, one column wider than the rest of the frame.
inline constexpr std::array<char, window_width + 1> ruler = [] {
    auto text = detail::repeated<window_width + 1>('_');
    text.back() = ' ';
    return text;
}();

// A fixed-size text as a view, for the line writes.
template <std::size_t Width>
constexpr std::string_view as_text(const std::array<char, Width>& text)
{
    return {text.data(), text.size()};
}

}  // namespace locomotive
