// line_encoding.hpp - turns a line of code page 437 bytes into the bytes a console is sent.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <string_view>

#include "picture.hpp"

namespace locomotive {

// How the drawing characters reach the screen: as their code page 437 bytes, or as the
// Unicode characters of the same glyphs in UTF-8.
enum class Encoding { cp437, utf8 };

// The longest text of a frame is the ruler.
inline constexpr std::size_t longest_text = window_width + 1;

// Room for the longest text with every character a three-byte UTF-8 glyph, and the line end.
using EncodedLine = std::array<char, longest_text * 3 + 1>;

// Writes `text` in `encoding`, followed by '\n', into `out` and returns the part used.
// Text beyond longest_text characters is left out.
std::string_view encode_line(std::string_view text, Encoding encoding, EncodedLine& out);

// Writes `text` in `encoding` and a line end to `stream` in one call, then flushes the stream
// when `flush` is set, so that the line is on the screen on return. Failures are ignored.
void put_line(std::FILE* stream, std::string_view text, Encoding encoding, bool flush);

}  // namespace locomotive
