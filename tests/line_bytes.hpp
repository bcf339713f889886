// line_bytes.hpp - a padded text as the bytes a line carries, for the tests to compare.
// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <string>

#include "frame_encoding.hpp"

namespace locomotive {

// What the line carries for `padded`: its text with its pad characters in their places, taken
// a small block at a time, as a writer takes them.
inline std::string line_bytes(const PaddedView& padded)
{
    std::string bytes;
    std::array<char, 7> block{};  // small and odd: every piece and run crosses block edges
    for (std::size_t sent = 0; sent < padded.size();) {
        const std::size_t filled = line_bytes_into(padded, sent, block.data(), block.size());
        if (filled == 0)
            break;
        bytes.append(block.data(), filled);
        sent += filled;
    }
    return bytes;
}

}  // namespace locomotive
