// line_bytes.hpp - a padded text as the bytes a line carries, for the tests to compare.
// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "frame_encoding.hpp"

namespace locomotive {

// What the line carries for `padded`: its text with its pad characters in their places.
inline std::string line_bytes(const PaddedView& padded)
{
    std::string bytes;
    for (std::size_t sent = 0; sent < padded.size();) {
        const LinePosition next = position_on_line(padded, sent);
        bytes += next.pads > 0 ? std::string(next.pads, padded.pad()) : std::string(next.text);
        sent += next.pads > 0 ? next.pads : next.text.size();
    }
    return bytes;
}

}  // namespace locomotive
