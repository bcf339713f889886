// cut_sequence.cpp - a terminal's parser, as far as it tells where a sequence ends.
// SPDX-License-Identifier: MIT
#include "cut_sequence.hpp"

namespace locomotive {

namespace {

constexpr unsigned char escape_byte = 0x1B;
constexpr unsigned char bell = 0x07;

// What the terminal's parser is in the middle of. A control character inside a sequence is
// carried out by terminals without ending it, so it changes nothing here.
enum class Parse {
    ground,
    escape,          // after ESC
    intermediate,    // ESC and intermediate bytes, as in ESC ( B
    control,         // ESC [: parameters and intermediates up to a final byte
    control_string,  // ESC ] or ESC P and the like, up to BEL or ESC backslash
    string_escape,   // ESC inside a control string
    utf8,            // within a multibyte character
};

constexpr bool is_continuation(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0xBF;
}

class Parser {
public:
    [[nodiscard]] bool in_ground() const { return state == Parse::ground; }
    [[nodiscard]] bool within_character() const { return state == Parse::utf8; }

    void take(unsigned char byte)
    {
        switch (state) {
        case Parse::ground:
            start(byte);
            return;
        case Parse::escape:
            after_escape(byte);
            return;
        case Parse::intermediate:
            if (byte == escape_byte)
                state = Parse::escape;
            else if (byte >= 0x30 && byte <= 0x7E)
                state = Parse::ground;
            return;
        case Parse::control:
            if (byte == escape_byte)
                state = Parse::escape;
            else if (byte >= 0x40 && byte <= 0x7E)
                state = Parse::ground;
            return;
        case Parse::control_string:
            if (byte == bell)
                state = Parse::ground;
            else if (byte == escape_byte)
                state = Parse::string_escape;
            return;
        case Parse::string_escape:
            // ESC backslash ends the string; anything else after ESC starts a sequence anew.
            if (byte == '\\')
                state = Parse::ground;
            else
                after_escape(byte);
            return;
        case Parse::utf8:
            if (is_continuation(byte)) {
                if (--continuation_bytes == 0)
                    state = Parse::ground;
                return;
            }
            start(byte);
            return;
        }
    }

private:
    Parse state = Parse::ground;
    int continuation_bytes = 0;  // those the UTF-8 character still needs

    void start(unsigned char byte)
    {
        if (byte == escape_byte)
            state = Parse::escape;
        else if (byte >= 0xC2 && byte <= 0xDF)
            expect_continuation(1);
        else if (byte >= 0xE0 && byte <= 0xEF)
            expect_continuation(2);
        else if (byte >= 0xF0 && byte <= 0xF4)
            expect_continuation(3);
        else
            state = Parse::ground;
    }

    void expect_continuation(int count)
    {
        state = Parse::utf8;
        continuation_bytes = count;
    }

    void after_escape(unsigned char byte)
    {
        if (byte == '[')
            state = Parse::control;
        else if (byte == ']' || byte == 'P' || byte == 'X' || byte == '^' || byte == '_')
            state = Parse::control_string;
        else if (byte == escape_byte)
            state = Parse::escape;
        else if (byte >= 0x20 && byte <= 0x2F)
            state = Parse::intermediate;
        else if (byte >= 0x30 && byte <= 0x7E)
            state = Parse::ground;
        // else a control character, carried out within the sequence
    }
};

}  // namespace

std::size_t end_of_cut(std::string_view bytes, std::size_t sent)
{
    Parser parser;
    std::size_t at = 0;
    for (; at < sent && at < bytes.size(); ++at)
        parser.take(static_cast<unsigned char>(bytes[at]));
    for (; at < bytes.size() && !parser.in_ground(); ++at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if (parser.within_character() && !is_continuation(byte))
            break;  // a broken character ends where the next one starts
        parser.take(byte);
    }
    return at;
}

std::string_view rest_of_cut(const PaddedView& padded, std::size_t sent)
{
    const std::size_t at = position_on_line(padded, sent).text_at;
    return padded.text().substr(at, end_of_cut(padded.text(), at) - at);
}

}  // namespace locomotive
