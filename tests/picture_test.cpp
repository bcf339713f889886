// picture_test.cpp - the picture's shape: where it is drawn, its look-alikes and its symmetry.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <utility>

#include "picture.hpp"

namespace locomotive {
namespace {

constexpr char vertical_glyph = static_cast<char>(0xB3);
constexpr char horizontal_glyph = static_cast<char>(0xC4);

char at(int row, int column)
{
    return picture_rows.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(column));
}

TEST(Picture, EachRowIsDrawnBetweenItsFirstAndLastNonBlankColumn)
{
    struct Extent {
        int row, first, last, blanks_after;
    };
    const std::array<Extent, picture_row_count> extents{{
        {1, 109, 187, 56},
        {2, 107, 189, 54},
        {3, 68, 228, 15},
        {4, 61, 235, 8},
        {5, 59, 237, 6},
        {6, 57, 239, 4},
        {7, 55, 241, 2},
        {8, 55, 241, 2},
    }};
    for (const Extent& extent : extents) {
        SCOPED_TRACE(extent.row);
        const PictureRow& row = picture_rows.at(static_cast<std::size_t>(extent.row - 1));
        const auto is_drawn = [](char c) { return c != ' '; };
        const auto first = std::find_if(row.begin(), row.end(), is_drawn) - row.begin();
        const auto last = row.rend() - std::find_if(row.rbegin(), row.rend(), is_drawn) - 1;
        EXPECT_EQ(first, extent.first);
        EXPECT_EQ(last, extent.last);
        EXPECT_EQ(static_cast<int>(row.size()) - 1 - last, extent.blanks_after);
    }
}

TEST(Picture, UsesTheseAsciiCharactersAndEveryDrawingGlyph)
{
    // Any other character does not compile; this catches one lost or one added, and a glyph
    // given another code page 437 byte: the drawing glyphs' bytes are written out, not taken
    // from the table the picture is built with.
    std::set<char> expected;
    for (const char c : std::string_view(" -./\\12<>_|"))
        expected.insert(c);
    // ─ │ ┌ ┐ └ ┘ ═ ▒ █
    for (const char c : std::string_view("\xC4\xB3\xDA\xBF\xC0\xD9\xCD\xB1\xDB"))
        expected.insert(c);
    std::set<char> used;
    for (const PictureRow& row : picture_rows)
        used.insert(row.begin(), row.end());
    EXPECT_EQ(used, expected);
}

TEST(Picture, AsciiBarsAndBoxDrawingVerticalsAreKeptApart)
{
    for (const int column : {62, 234})
        EXPECT_EQ(at(5, column), '|') << column;
    for (const int column : {120, 122, 174, 176}) {
        SCOPED_TRACE(column);
        EXPECT_EQ(at(8, column), '|');
        for (int row = 4; row <= 7; ++row)
            EXPECT_EQ(at(row, column), vertical_glyph) << "row " << row;
    }
}

TEST(Picture, HyphensStandOnlyInRowSix)
{
    std::set<std::pair<int, int>> hyphens;
    for (int row = 1; row <= 8; ++row)
        for (int column = 0; column < static_cast<int>(picture_width); ++column)
            if (at(row, column) == '-')
                hyphens.insert({row, column});
    const std::set<std::pair<int, int>> expected_hyphens{{6, 124}, {6, 125}, {6, 126}, {6, 127},
                                                         {6, 169}, {6, 170}, {6, 171}, {6, 172}};
    EXPECT_EQ(hyphens, expected_hyphens);
}

TEST(Picture, RoofEdgesDifferInLength)
{
    for (int column = 69; column <= 106; ++column)
        EXPECT_EQ(at(3, column), horizontal_glyph) << column;
    for (int column = 191; column <= 227; ++column)
        EXPECT_EQ(at(3, column), horizontal_glyph) << column;
    EXPECT_EQ(at(3, 190), '_');
}

TEST(Picture, EndsAreTheSlantsOfTheUnderframe)
{
    EXPECT_EQ(at(7, 55), '/');
    EXPECT_EQ(at(8, 55), '\\');
    EXPECT_EQ(at(7, 241), '\\');
    EXPECT_EQ(at(8, 241), '/');
}

// The character seen in a mirror: slants, arrows and corners turn the other way.
char mirrored(char c)
{
    const std::array<std::pair<char, char>, 4> pairs{{
        {'/', '\\'},
        {'<', '>'},
        {static_cast<char>(0xDA), static_cast<char>(0xBF)},  // down-right, down-left corners
        {static_cast<char>(0xC0), static_cast<char>(0xD9)},  // up-right, up-left corners
    }};
    for (const auto& [left, right] : pairs) {
        if (c == left)
            return right;
        if (c == right)
            return left;
    }
    return c;
}

TEST(Picture, IsItsOwnMirrorImageButForTheMarksAndTheRoofEdge)
{
    constexpr int axis_sum = 296;  // column k mirrors column 296 - k
    std::set<std::pair<int, int>> asymmetric;
    for (int row = 1; row <= 8; ++row)
        for (int column = axis_sum - 243; column <= 243; ++column)
            if (at(row, column) != mirrored(at(row, axis_sum - column)))
                asymmetric.insert({row, column});
    const std::set<std::pair<int, int>> expected{{3, 106}, {3, 190}, {6, 134}, {6, 162}};
    EXPECT_EQ(asymmetric, expected);
    EXPECT_EQ(at(6, 134), '1');
    EXPECT_EQ(at(6, 162), '2');
}

TEST(Texts, RulerIsOneColumnWiderAndEndsInABlank)
{
    // Its size is its type's; what it says is the text a frame writes.
    EXPECT_EQ(as_text(ruler), std::string(window_width, '_') + ' ');
    EXPECT_EQ(std::count(ruler.begin(), ruler.end(), '_'), 79);
    EXPECT_EQ(ruler.back(), ' ');
    EXPECT_EQ(std::count(rail_line.begin(), rail_line.end(), horizontal_glyph), 79);
    EXPECT_EQ(std::count(banner.begin(), banner.end(), '\n'), 2);
    EXPECT_EQ(banner.front(), '\n');
    EXPECT_EQ(banner.back(), '\n');
}

}  // namespace
}  // namespace locomotive
