// posix_console.cpp - the console on Linux and macOS: terminal or redirected standard output.
#include <array>
#include <clocale>
#include <cstdio>

#include <langinfo.h>
#include <strings.h>
#include <unistd.h>

#include "console.hpp"
#include "line_encoding.hpp"

// Last: term.h defines a macro for every terminfo capability name.
#include <term.h>

namespace locomotive {

namespace {

// The user's locale decides, whatever standard output is: UTF-8 gets the glyphs as Unicode
// characters, any other character set (or a locale that fails to load) the code page 437 bytes.
Encoding encoding_of_locale()
{
    std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    const bool utf8 = strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
    return utf8 ? Encoding::utf8 : Encoding::cp437;
}

// How the screen is emptied between frames, decided once at start-up.
enum class ClearMethod {
    page_break,  // not a terminal: a form feed keeps the frames apart without escape codes
    terminfo,    // the terminal's own sequences, sent through tputs for their padding
    ansi,        // $TERM unset or unknown to terminfo
    none,        // the terminal cannot clear (dumb, hardcopy): frames follow one another
};

// The terminfo string capability `name`, or nullptr where the terminal lacks it.
const char* capability(const char* name)
{
    // Older curses declare tigetstr with a non-const parameter.
    std::array<char, 8> name_buffer{};
    for (std::size_t at = 0; name[at] != '\0' && at + 1 < name_buffer.size(); ++at)
        name_buffer[at] = name[at];
    const char* value = tigetstr(name_buffer.data());
    const bool absent = value == nullptr || value == reinterpret_cast<const char*>(-1);
    return absent ? nullptr : value;
}

int put_byte(int byte)
{
    return std::putchar(byte);
}

class PosixConsole final : public Console {
public:
    PosixConsole()
        : encoding_(encoding_of_locale()), on_terminal_(isatty(STDOUT_FILENO) == 1)
    {
        // A buffer of our own, so that no allocation happens once the frames run.
        std::setvbuf(stdout, stdout_buffer_.data(), on_terminal_ ? _IOLBF : _IOFBF,
                     stdout_buffer_.size());
        clear_method_ = on_terminal_ ? look_up_terminal() : ClearMethod::page_break;
    }

    void write_line(std::string_view text) override
    {
        EncodedLine encoded{};
        const std::string_view line = encode_line(text, encoding_, encoded);
        std::fwrite(line.data(), 1, line.size(), stdout);
        if (on_terminal_)
            std::fflush(stdout);
    }

    void clear() override
    {
        switch (clear_method_) {
        case ClearMethod::page_break:
            std::putchar('\f');
            return;
        case ClearMethod::terminfo:
            for (const char* sequence : terminfo_clear_)
                if (sequence != nullptr)
                    tputs(sequence, 1, put_byte);
            break;
        case ClearMethod::ansi:
            std::fputs("\033[H\033[J", stdout);
            break;
        case ClearMethod::none:
            return;
        }
        std::fflush(stdout);
    }

private:
    // Cursor home and clear to end of screen empty the screen without pushing each frame into
    // the scrollback, as a whole-screen clear does in several terminals; `clear` is the fallback.
    ClearMethod look_up_terminal()
    {
        int status = 0;
        if (setupterm(nullptr, STDOUT_FILENO, &status) != 0)  // 0 is OK
            return status == 1 ? ClearMethod::none : ClearMethod::ansi;  // 1: hardcopy
        const char* home = capability("home");
        const char* clear_to_end = capability("ed");
        if (home != nullptr && clear_to_end != nullptr)
            terminfo_clear_ = {home, clear_to_end};
        else
            terminfo_clear_ = {capability("clear"), nullptr};
        return terminfo_clear_[0] != nullptr ? ClearMethod::terminfo : ClearMethod::none;
    }

    Encoding encoding_;
    bool on_terminal_;
    ClearMethod clear_method_ = ClearMethod::none;
    std::array<const char*, 2> terminfo_clear_{};
    std::array<char, BUFSIZ> stdout_buffer_{};
};

}  // namespace

Console& process_console()
{
    static PosixConsole console;
    return console;
}

}  // namespace locomotive
