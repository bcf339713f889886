// posix_output.cpp - writes that go on, wait or end the program, and never leave a cut frame.
// SPDX-License-Identifier: MIT
#include "posix_output.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix_signals.hpp"
#include "platform/posix_terminal_driver.hpp"

namespace locomotive {

namespace {

// Writes `text` to standard error as it is; there is nothing to do where that fails too.
void write_to_standard_error(std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

StandardOutput::StandardOutput()
    : terminal_(isatty(STDOUT_FILENO) == 1), hung_up_(!terminal_ && errno == EIO)
{
    struct stat status {};
    if (fstat(STDOUT_FILENO, &status) != 0 || !S_ISREG(status.st_mode))
        return;
    regular_file_ = true;
    // Past a file size limit SIGXFSZ would end the program in the middle of a frame: held off,
    // the write fails with EFBIG instead, the file is cut back, and then the signal comes.
    struct sigaction current {};
    if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        (void)sigemptyset(&ignore.sa_mask);
        file_size_signal_held_ = sigaction(SIGXFSZ, &ignore, nullptr) == 0;
    }
}

void StandardOutput::write_whole(const PaddedView& bytes)
{
    placed_known_ = true;
    placed_start_ = -1;
    placed_end_ = -1;
    if (!terminal_) {
        const WriteOutcome outcome = write_padded(bytes, 0, nullptr, nullptr, this);
        if (outcome.error != 0)
            fail(outcome.error);
        return;
    }
    FrameWrite write;
    const WriteOutcome outcome = write_padded(bytes, 0, nullptr, FrameWrite::interrupted);
    if (outcome.error != 0)
        fail(outcome.error);
    write.finish(bytes, outcome.sent);
}

// The file's offset after a write is where the written bytes end, in append mode too.
void StandardOutput::placed(std::size_t count)
{
    if (!regular_file_ || !placed_known_)
        return;
    const off_t end = lseek(STDOUT_FILENO, 0, SEEK_CUR);
    const off_t start = end - static_cast<off_t>(count);
    if (end < 0 || (placed_start_ >= 0 && start != placed_end_)) {
        placed_known_ = false;
        return;
    }
    if (placed_start_ < 0)
        placed_start_ = start;
    placed_end_ = end;
}

void StandardOutput::fail(int error) const
{
    if (terminal_ || hung_up_) {
        // A terminal that hangs up fails its writes with EIO, often before the shell passes
        // its SIGHUP on: the program ends as that signal would end it, with nothing to say on
        // a standard error that has most likely gone with the terminal.
        if (error == EIO && !is_ignored(SIGHUP)) {
            (void)std::signal(SIGHUP, SIG_DFL);
            (void)std::raise(SIGHUP);
        }
        give_driver_back(STDOUT_FILENO);
    }
    // Only what this write put at the file's end is cut off: never the user's bytes before it,
    // nor another writer's after it or between its pieces.
    struct stat status {};
    if (regular_file_ && placed_known_ && placed_start_ >= 0 &&
        fstat(STDOUT_FILENO, &status) == 0 && status.st_size == placed_end_) {
        const int cut = ftruncate(STDOUT_FILENO, placed_start_);
        static_cast<void>(cut);  // the message goes out whether or not the cut worked
    }
    std::array<char, 256> message{};
    const char* reason = std::strerror(error);
    std::string_view text = "locomotive: standard output: ";
    std::size_t used = text.copy(message.data(), message.size() - 1);
    used += std::string_view(reason).copy(message.data() + used, message.size() - 1 - used);
    message[used++] = '\n';
    write_to_standard_error({message.data(), used});
    if (error == EFBIG && file_size_signal_held_) {
        // As the shell expects of a program past its file size limit.
        (void)std::signal(SIGXFSZ, SIG_DFL);
        (void)std::raise(SIGXFSZ);
    }
    std::_Exit(EXIT_FAILURE);
}

}  // namespace locomotive
