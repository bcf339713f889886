// cut_sequence.hpp - where the bytes a terminal needs end, after a write cut short of a frame.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string_view>

namespace locomotive {

// Where the terminal, sent the first `sent` of `bytes`, has a whole character and no sequence
// half read: the end of the escape sequence (ESC and a final byte, a control sequence, or a
// control string) or of the UTF-8 character that `sent` cuts; `sent` itself where it cuts
// neither. Bytes that follow a cut sequence, if sent after all, become part of it: a shell's
// next line would lose its first letters.
std::size_t end_of_cut(std::string_view bytes, std::size_t sent);

}  // namespace locomotive
