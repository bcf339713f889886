// cut_sequence_test.cpp - where the bytes end that a terminal needs after a cut write.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string_view>

#include "cut_sequence.hpp"

namespace locomotive {
namespace {

using namespace std::string_view_literals;

struct Cut {
    const char* what;
    std::string_view bytes;
    std::size_t sent;
    std::size_t end;  // where the terminal has all it needs
};

// Each cut with the bytes around it as a frame has them: motions, switches, erases, padding,
// UTF-8 glyphs.
constexpr std::array cuts{
    Cut{"nothing sent", "\033[7;5H."sv, 0, 0},
    Cut{"between two characters", "ab\033[K"sv, 1, 1},
    Cut{"right before a sequence", "ab\033[K"sv, 2, 2},
    Cut{"right after a sequence", "\033[Kab"sv, 3, 3},
    Cut{"after the ESC alone", "x\033[12;40Hy"sv, 2, 9},
    Cut{"after the bracket", "x\033[12;40Hy"sv, 3, 9},
    Cut{"within the parameters", "x\033[12;40Hy"sv, 5, 9},
    Cut{"before the final byte", "x\033[12;40Hy"sv, 8, 9},
    Cut{"a private parameter", "\033[?25ha"sv, 3, 6},
    Cut{"a character set designation", "\033(0q\033(B"sv, 1, 3},
    Cut{"the designation's last byte to come", "q\033(B "sv, 3, 4},
    Cut{"a sequence of ESC and one byte", "\033Ma"sv, 1, 2},
    Cut{"a sequence that an ESC breaks off, then the next one whole", "\033[1\033[Kz"sv, 2, 6},
    Cut{"a control character within a sequence", "\033[1\r2Hz"sv, 3, 6},
    Cut{"padding after the sequence stays unsent", "\033[J\0\0\0a"sv, 2, 3},
    Cut{"a control string ended by BEL", "\033]0;title\007a"sv, 4, 10},
    Cut{"a control string ended by ESC backslash", "\033]0;t\033\\a"sv, 6, 7},
    Cut{"a UTF-8 character after its first byte", "\342\224\200a"sv, 1, 3},
    Cut{"a UTF-8 character after its second byte", "\342\224\200a"sv, 2, 3},
    Cut{"a two-byte UTF-8 character", "\303\251z"sv, 1, 2},
    Cut{"a broken UTF-8 character ends where the next begins", "\342\224a\033[K"sv, 2, 2},
    Cut{"bytes that end within the sequence", "ab\033[12;4"sv, 3, 8},
};

TEST(CutSequence, EndsWhereTheTerminalHasWholeSequencesAndCharacters)
{
    for (const Cut& cut : cuts)
        EXPECT_EQ(end_of_cut(cut.bytes, cut.sent), cut.end) << cut.what;
}

TEST(CutSequence, ASequenceBeforeTheCutIsNotReadAgain)
{
    // An ESC long before the cut that a final byte ended: what follows is plain text.
    constexpr std::string_view bytes = "\033[1;1Hbanner line\033[2;3Hruler"sv;
    for (std::size_t sent = 6; sent < bytes.size(); ++sent) {
        if (sent > 17 && sent < 23)
            continue;  // within the second motion
        EXPECT_EQ(end_of_cut(bytes, sent), sent) << "sent " << sent;
    }
}

TEST(CutSequence, WithinAPadRunNothingIsLeftToCompleteWithinTheTextAsEver)
{
    // An erase with 100 pad characters, then a motion: the line carries "x", ESC [ K, the
    // pad characters, then the motion and "y".
    PaddedText<64, 1> padded("x\033[K"sv);
    padded.pad(100, '\0');
    padded.append("\033[12;40Hy"sv);
    struct PaddedCut {
        std::string_view what;
        std::size_t sent;
        std::string_view rest;
    };
    for (const PaddedCut& cut : {
             PaddedCut{"within the erase", 2, "[K"},
             PaddedCut{"right before the run", 4, ""},
             PaddedCut{"within the run", 50, ""},
             PaddedCut{"at the run's last pad character", 103, ""},
             PaddedCut{"right after the run", 104, ""},
             PaddedCut{"within the motion after the run", 107, "2;40H"},
             PaddedCut{"all sent but the last character", 113, ""},
         }) {
        EXPECT_EQ(rest_of_cut(padded.padded(), cut.sent), cut.rest) << cut.what;
    }
}

}  // namespace
}  // namespace locomotive
