// frame_encoding.cpp - a frame's texts as lines, each cell's form, the whole frame and UTF-16.
// SPDX-License-Identifier: MIT
#include "frame_encoding.hpp"

#include <algorithm>

namespace locomotive {

namespace {

// For every byte value, the index of its drawing glyph in drawing_glyphs, or -1 for ASCII: a
// look-up per character, cheap even in an unoptimised build.
constexpr std::array<int, 256> glyph_index_table()
{
    // Loops, not std::fill, which is constexpr only from C++20.
    std::array<int, 256> indexes{};
    for (int& index : indexes)
        index = -1;  // cppcheck-suppress useStlAlgorithm
    int index = 0;
    for (const Glyph& glyph : drawing_glyphs)
        indexes[glyph.cp437] = index++;
    return indexes;
}
constexpr std::array<int, 256> glyph_indexes = glyph_index_table();

// The drawing glyph of a code page 437 byte, or nullptr for an ASCII character.
const Glyph* glyph_of(char byte)
{
    const int index = glyph_indexes[static_cast<unsigned char>(byte)];
    return index < 0 ? nullptr : &drawing_glyphs[static_cast<std::size_t>(index)];
}

// Whether a code set reads "utf8" in lower case once '-' and '_' are left out.
bool is_utf8_codeset(std::string_view codeset)
{
    constexpr std::string_view utf8 = "utf8";
    std::size_t at = 0;
    for (const char c : codeset) {
        if (c == '-' || c == '_')
            continue;
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (at == utf8.size() || lower != utf8[at])
            return false;
        ++at;
    }
    return at == utf8.size();
}

}  // namespace

CellForms cell_forms(Encoding encoding, const TerminalGlyphs& glyphs)
{
    CellForms forms = cp437_cells();
    for (std::size_t value = 0; value < forms.size(); ++value) {
        const int glyph = glyph_indexes[value];
        if (encoding == Encoding::utf8) {
            const Utf8Character utf8 = utf8_of(unicode_of(static_cast<char>(value)));
            forms[value] = {utf8.bytes, utf8.size, GlyphMode::normal};
        } else if (encoding == Encoding::terminal_glyphs && glyph >= 0) {
            forms[value] = glyphs[static_cast<std::size_t>(glyph)];
        }
    }
    return forms;
}

char32_t unicode_of(char byte)
{
    const Glyph* glyph = glyph_of(byte);
    return glyph != nullptr ? glyph->unicode : static_cast<unsigned char>(byte);
}

Utf8Character utf8_of(char32_t character)
{
    if (character < 0x80)
        return {{static_cast<char>(character)}, 1};
    if (character < 0x800)
        return {{static_cast<char>(0xC0 | (character >> 6)),
                 static_cast<char>(0x80 | (character & 0x3F))},
                2};
    // The glyphs need at most three bytes.
    return {{static_cast<char>(0xE0 | (character >> 12)),
             static_cast<char>(0x80 | ((character >> 6) & 0x3F)),
             static_cast<char>(0x80 | (character & 0x3F))},
            3};
}

bool names_utf8(std::string_view codeset_or_locale)
{
    // language_TERRITORY.codeset@modifier; a bare code set has neither dot nor modifier.
    std::string_view codeset = codeset_or_locale.substr(0, codeset_or_locale.find('@'));
    const auto dot = codeset.rfind('.');
    if (dot != std::string_view::npos)
        codeset.remove_prefix(dot + 1);
    return is_utf8_codeset(codeset);
}

bool operator==(const PaddedView& one, const PaddedView& other)
{
    if (one.text() != other.text() || one.run_count() != other.run_count() ||
        (one.run_count() > 0 && one.pad() != other.pad()))
        return false;
    for (std::size_t at = 0; at < one.run_count(); ++at) {
        if (one.run(at).at != other.run(at).at || one.run(at).count != other.run(at).count)
            return false;
    }
    return true;
}

LinePosition position_on_line(const PaddedView& padded, std::size_t sent)
{
    // Pure arithmetic over the runs: the restore's writer calls it within a signal handler.
    const std::string_view text = padded.text();
    std::size_t pads_before = 0;
    for (std::size_t at = 0; at < padded.run_count(); ++at) {
        const PadRun& run = padded.run(at);
        if (sent < run.at + pads_before)
            return {sent - pads_before,
                    text.substr(sent - pads_before, run.at - (sent - pads_before)), 0};
        if (sent < run.at + pads_before + run.count)
            return {run.at, {}, run.at + pads_before + run.count - sent};
        pads_before += run.count;
    }
    const std::size_t text_at = std::min(sent - std::min(sent, pads_before), text.size());
    return {text_at, text.substr(text_at), 0};
}

std::size_t line_bytes_into(const PaddedView& padded, std::size_t sent, char* block,
                            std::size_t room)
{
    std::size_t filled = 0;
    while (filled < room && sent < padded.size()) {
        const LinePosition next = position_on_line(padded, sent);
        const std::size_t count =
            std::min(next.pads > 0 ? next.pads : next.text.size(), room - filled);
        if (count == 0)
            break;  // not reached for a text made by PaddedText: no run is empty
        for (std::size_t at = 0; at < count; ++at) {
            // NOLINTNEXTLINE(cppcoreguidelines-pro-bounds-pointer-arithmetic): within `room`
            block[filled + at] = next.pads > 0 ? padded.pad() : next.text[at];
        }
        filled += count;
        sent += count;
    }
    return filled;
}

FrameLines frame_lines(const FrameTexts& texts)
{
    FrameLines lines;
    for (ScreenLine& line : lines.cells)
        line.fill(' ');
    std::size_t row = 0;
    for (const std::string_view text : texts) {
        for (const char byte : text) {
            if (byte == '\n') {
                ++row;
            } else if (row < frame_line_count && lines.lengths[row] < frame_columns) {
                lines.cells[row][lines.lengths[row]++] = byte;
            }
        }
        ++row;  // the line end written after every text
    }
    return lines;
}

std::string_view encode_frame(const FrameLines& lines, const FrameStyle& style, FrameBuffer& out,
                              const PaddedView& prefix, WindowSize window)
{
    // A character in a window's last column leaves the cursor where terminals differ on what
    // follows; a line end on its last row scrolls the user's history away.
    const std::size_t line_limit =
        window.columns > 0 && window.columns < frame_columns ? window.columns - 1 : frame_columns;
    const std::size_t last_row = cursor_row_after_frame(window);

    out.clear();
    out.append(prefix);
    GlyphMode mode = GlyphMode::normal;
    for (std::size_t row = 0; row < frame_line_count; ++row) {
        const std::size_t length = std::min(lines.lengths[row], line_limit);
        for (std::size_t column = 0; column < length; ++column) {
            const CellWrite cell = write_cell(style, mode, lines.cells[row][column]);
            out.append(cell.leave);
            out.append(cell.enter);
            out.append(cell.form);
            mode = cell.mode;
        }
        if (blanking_mode(mode) != mode) {
            out.append(switch_out_of(mode, style));
            mode = blanking_mode(mode);
        }
        out.append(style.erase_line);
        // The frame ends in the normal mode, before the cursor goes to its rest.
        if (row == last_row || row + 1 == frame_line_count) {
            out.append(switch_out_of(mode, style));
            mode = GlyphMode::normal;
        }
        if (row == last_row)
            return out.text();
        out.append(style.line_end.padded());
    }
    out.append(style.erase_below);
    return out.text();
}

std::string_view encode_frame(const FrameTexts& texts, const FrameStyle& style, FrameBuffer& out,
                              const PaddedView& prefix, WindowSize window)
{
    return encode_frame(frame_lines(texts), style, out, prefix, window);
}

std::u16string_view encode_wide_frame(const FrameTexts& texts, WideFrameBuffer& out)
{
    const FrameLines lines = frame_lines(texts);
    out.clear();
    for (std::size_t row = 0; row < frame_line_count; ++row) {
        for (std::size_t column = 0; column < lines.lengths[row]; ++column)
            // Every glyph lies in the Basic Multilingual Plane: one UTF-16 unit.
            out.append(static_cast<char16_t>(unicode_of(lines.cells[row][column])));
        out.append(u"\r\n");
    }
    return out.text();
}

}  // namespace locomotive
