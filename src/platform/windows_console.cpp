// windows_console.cpp - the console on Windows: code page 437 bytes, cleared by "cls".
#include <array>
#include <cstdio>
#include <cstdlib>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "console.hpp"
#include "line_encoding.hpp"

namespace locomotive {

namespace {

bool output_is_console()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// Code page 437 bytes, as the console shows them by default, unless the console is already set
// to UTF-8. The program changes no console setting: a code page it set would outlive it in the
// user's console.
Encoding encoding_of_console(bool on_console)
{
    return on_console && GetConsoleOutputCP() == CP_UTF8 ? Encoding::utf8 : Encoding::cp437;
}

class WindowsConsole final : public Console {
public:
    WindowsConsole() : on_console_(output_is_console()), encoding_(encoding_of_console(on_console_))
    {
        // A buffer of our own, so that no allocation happens once the frames run.
        (void)std::setvbuf(stdout, stdout_buffer_.data(), _IOFBF, stdout_buffer_.size());
    }

    // The C runtime has no line buffering (_IOLBF buffers fully), so a console is flushed by hand.
    void write_line(std::string_view text) override
    {
        put_line(stdout, text, encoding_, on_console_);
    }

    void clear() override
    {
        // The command interpreter writes to the same output (a form feed, where it is
        // redirected); what it writes must come after the frame.
        (void)std::fflush(stdout);
        (void)std::system(clear_command);  // NOLINT(cert-env33-c): running "cls" is the job
    }

private:
    bool on_console_;
    Encoding encoding_;
    std::array<char, BUFSIZ> stdout_buffer_{};
};

}  // namespace

Console& process_console()
{
    static WindowsConsole console;
    return console;
}

}  // namespace locomotive
