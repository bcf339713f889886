// cut_sequence.hpp - where the bytes a terminal needs end, after a write cut short of a frame.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

#include "frame_encoding.hpp"

namespace locomotive {

// Where the terminal, sent the first `sent` of `bytes`, has a whole character and no sequence
// half read: the end of the escape sequence (ESC and a final byte, a control sequence, or a
// control string) or of the UTF-8 character that `sent` cuts; `sent` itself where it cuts
// neither. Bytes that follow a cut sequence, if sent after all, become part of it: a shell's
// next line would lose its first letters.
std::size_t end_of_cut(std::string_view bytes, std::size_t sent);

// What completes a padded text of which the line has carried the first `sent` bytes, its pad
// characters counted: the rest of the sequence or character cut in its text. A cut within a
// pad run has nothing to complete, as padding follows a whole sequence; the run's remaining
// pad characters are not sent.
std::string_view rest_of_cut(const PaddedView& padded, std::size_t sent);

}  // namespace locomotive
