// posix_console.cpp - the console on Linux and macOS: a terminal, or redirected standard output.
#include <array>
#include <clocale>
#include <cstdio>
#include <string_view>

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
    (void)std::setlocale(LC_CTYPE, "");
    const char* codeset = nl_langinfo(CODESET);
    const bool utf8 = strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0;
    return utf8 ? Encoding::utf8 : Encoding::cp437;
}

// What empties the screen between frames: up to two strings, written one after the other.
struct ClearSequence {
    std::array<const char*, 2> parts{};
    bool from_terminfo = false;  // terminfo strings may hold padding, which tputs carries out
};

// The terminfo string capability `name` for $TERM, or nullptr where the terminal lacks it.
const char* capability(std::string_view name)
{
    // Older curses declare tigetstr with a non-const parameter. For a string capability it
    // returns nullptr when absent, never the (char*)-1 it keeps for other kinds of capability.
    std::array<char, 8> name_buffer{};
    name.copy(name_buffer.data(), name_buffer.size() - 1);
    return tigetstr(name_buffer.data());
}

// Decided once at start-up. Not a terminal: a form feed keeps the frames apart and writes no
// escape codes into a file. A terminal: cursor home and clear to end of screen, which empty
// it without pushing every frame into the scrollback as a whole-screen clear does in several
// terminals; `clear` where those are missing; ANSI where $TERM is unset or unknown; nothing
// where the terminal cannot clear (dumb, hardcopy), so that frames follow one another.
ClearSequence clear_sequence_for(bool on_terminal)
{
    if (!on_terminal)
        return {{"\f", nullptr}, false};
    // setupterm returns 0 (OK) on success; a status of 1 means a hardcopy terminal.
    int status = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &status) != 0)
        return status == 1 ? ClearSequence{} : ClearSequence{{"\033[H\033[J", nullptr}, false};
    const char* home = capability("home");
    const char* clear_to_end = capability("ed");
    if (home != nullptr && clear_to_end != nullptr)
        return {{home, clear_to_end}, true};
    return {{capability("clear"), nullptr}, true};
}

int put_byte(int byte)
{
    return std::putchar(byte);
}

class PosixConsole final : public Console {
public:
    PosixConsole()
        : encoding_(encoding_of_locale()), on_terminal_(isatty(STDOUT_FILENO) == 1),
          clear_(clear_sequence_for(on_terminal_))
    {
        // A buffer of our own, so that no allocation happens once the frames run. On a terminal
        // every line and clear is flushed by hand, each text in one write.
        (void)std::setvbuf(stdout, stdout_buffer_.data(), _IOFBF, stdout_buffer_.size());
    }

    // Failures are ignored; a reader that goes away ends the program through SIGPIPE.
    void write_line(std::string_view text) override
    {
        put_line(stdout, text, encoding_, on_terminal_);
    }

    void clear() override
    {
        for (const char* part : clear_.parts) {
            if (part == nullptr)
                continue;
            if (clear_.from_terminfo)
                (void)tputs(part, 1, put_byte);
            else
                (void)std::fputs(part, stdout);
        }
        if (on_terminal_)
            (void)std::fflush(stdout);
    }

private:
    Encoding encoding_;
    bool on_terminal_;
    ClearSequence clear_;
    std::array<char, BUFSIZ> stdout_buffer_{};
};

}  // namespace

Console& process_console()
{
    static PosixConsole console;
    return console;
}

}  // namespace locomotive
