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

class WindowsConsole final : public Console {
public:
    WindowsConsole()
    {
        DWORD mode = 0;
        on_console_ = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
        // Only a console already set to UTF-8 gets UTF-8; the program changes no console
        // setting, since a code page it set would outlive it in the user's console.
        encoding_ = on_console_ && GetConsoleOutputCP() == CP_UTF8 ? Encoding::utf8
                                                                   : Encoding::cp437;
        // A buffer of our own, so that no allocation happens once the frames run.
        std::setvbuf(stdout, stdout_buffer_.data(), _IOFBF, stdout_buffer_.size());
    }

    void write_line(std::string_view text) override
    {
        EncodedLine encoded{};
        const std::string_view line = encode_line(text, encoding_, encoded);
        std::fwrite(line.data(), 1, line.size(), stdout);
        // The C runtime has no line buffering (_IOLBF buffers fully), so flush by hand.
        if (on_console_)
            std::fflush(stdout);
    }

    void clear() override
    {
        // The command interpreter writes to the same output (a form feed, where it is
        // redirected); what it writes must come after the frame.
        std::fflush(stdout);
        std::system(clear_command);
    }

private:
    bool on_console_ = false;
    Encoding encoding_ = Encoding::cp437;
    std::array<char, BUFSIZ> stdout_buffer_{};
};

}  // namespace

Console& process_console()
{
    static WindowsConsole console;
    return console;
}

}  // namespace locomotive
