// windows_console.cpp - the console on Windows: Unicode cells on a console, code page 437 bytes
// when redirected, cleared by "cls".
// SPDX-License-Identifier: MIT
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "console.hpp"
#include "frame_encoding.hpp"

namespace locomotive {

namespace {

// What the command interpreter is asked to run between frames.
constexpr const char* clear_command = "cls";

// Redirected output that fails for good (a reader gone, a full disk): the program ends with a
// line on standard error rather than write to nobody for ever.
[[noreturn]] void end_on_failed_output()
{
    const char* reason = std::strerror(errno);
    (void)std::fputs("locomotive: standard output: ", stderr);
    (void)std::fputs(reason, stderr);
    (void)std::fputc('\n', stderr);
    std::_Exit(EXIT_FAILURE);  // without flushing the broken output once more
}

bool is_console(HANDLE handle)
{
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// Ctrl+C ends the process from a thread of its own, which stops the main thread wherever it is,
// and that may be inside system(), which creates the command interpreter suspended and lets it
// run just after: one left suspended never runs nor ends, and keeps the console window and the
// output open (under Wine, about one Ctrl+C in ten). In a job that closes with this process the
// command interpreters end with it. The job's handle is not inheritable, as system() passes
// handles on: a child that held it would keep the job open. Where the process cannot have a job
// of its own (it is in one already, before Windows 8), it runs without.
void end_children_with_the_process()
{
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr)
        return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    const bool joined = SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                                sizeof limits) != 0 &&
                        AssignProcessToJobObject(job, GetCurrentProcess()) != 0;
    if (!joined)
        (void)CloseHandle(job);
    // Otherwise the handle stays open until the process ends, and the job's processes with it.
}

// Between frames the command interpreter clears the console: "cls", which sends a form feed
// where the output is redirected.
void run_clear_command()
{
    (void)std::system(clear_command);  // NOLINT(cert-env33-c): running "cls" is the job
}

// Redirected: code page 437 bytes; the C runtime's text mode makes the line ends CR LF.
class RedirectedOutput final : public Console {
public:
    RedirectedOutput()
    {
        end_children_with_the_process();
        // A buffer of our own, so that no allocation happens once the frames run.
        (void)std::setvbuf(stdout, stdout_buffer_.data(), _IOFBF, stdout_buffer_.size());
    }

    void show_frame(const FrameTexts& texts) override
    {
        const std::string_view frame = encode_frame(texts, FrameStyle{}, frame_buffer_);
        if (std::fwrite(frame.data(), 1, frame.size(), stdout) != frame.size())
            end_on_failed_output();
    }

    void end_frame() override
    {
        // The command interpreter writes to the same output: its form feed must come after
        // the frame.
        if (std::fflush(stdout) != 0)
            end_on_failed_output();
        run_clear_command();
    }

private:
    std::array<char, BUFSIZ> stdout_buffer_{};
    FrameBuffer frame_buffer_{};
};

// A console: it holds Unicode cells, written as UTF-16, so the glyphs are right whatever the
// console's code page, and the program changes no console setting. One call a frame.
class ConsoleWindow final : public Console {
public:
    explicit ConsoleWindow(HANDLE output) : output_(output) { end_children_with_the_process(); }

    void show_frame(const FrameTexts& texts) override
    {
        const std::u16string_view frame = encode_wide_frame(texts, wide_frame_);
        for (std::size_t i = 0; i < frame.size(); ++i)
            console_units_[i] = static_cast<wchar_t>(frame[i]);
        DWORD written = 0;
        (void)WriteConsoleW(output_, console_units_.data(), static_cast<DWORD>(frame.size()),
                            &written, nullptr);
    }

    void end_frame() override { run_clear_command(); }

private:
    HANDLE output_;
    WideFrameBuffer wide_frame_{};
    std::array<wchar_t, wide_frame_size> console_units_{};
};

}  // namespace

Console& process_console()
{
    // Only the one asked for is made.
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (is_console(output)) {
        static ConsoleWindow console(output);
        return console;
    }
    static RedirectedOutput redirected;
    return redirected;
}

}  // namespace locomotive
