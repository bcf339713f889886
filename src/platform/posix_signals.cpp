// posix_signals.cpp - the handlers that restore the terminal or note a change, and the stop.
// SPDX-License-Identifier: MIT
#include "posix_signals.hpp"

#include <array>
#include <cerrno>
#include <csignal>

#include <poll.h>
#include <unistd.h>

namespace locomotive {

namespace {

// The interrupts a user or the system sends to end a program at the terminal.
constexpr std::array<int, 4> ending_signals{SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// How long a restore waits for a terminal that has stopped reading (Ctrl+S, a stalled link)
// before the signal acts without it: long enough for one that only reads slowly, or whose
// reader a busy machine keeps waiting for a while, and still short for a person.
constexpr int restore_wait_milliseconds = 250;

// Handlers take no context: the text is set once before any handler is installed, then only
// read; the flags are set by handlers and cleared by the frame loop.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::string_view restore_text;
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
volatile std::sig_atomic_t continued = 0;
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
volatile std::sig_atomic_t resized = 0;

// Writes `text` if standard output takes it now. Never sets O_NONBLOCK: the open file is shared
// with the shell, which would find it so after the program has gone. Async-signal-safe.
void write_if_ready(std::string_view text)
{
    pollfd output{STDOUT_FILENO, POLLOUT, 0};
    if (text.empty() || poll(&output, 1, restore_wait_milliseconds) != 1 ||
        (output.revents & POLLOUT) == 0)
        return;
    const ssize_t written = write(STDOUT_FILENO, text.data(), text.size());
    static_cast<void>(written);  // nothing more can be done about it
}

// Only poll, write, sigaction and raise are used here: all are async-signal-safe.
extern "C" void restore_and_end(int signal_number)
{
    write_if_ready(restore_text);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    (void)sigemptyset(&default_action.sa_mask);
    (void)sigaction(signal_number, &default_action, nullptr);
    // Not blocked (SA_NODEFER): the process ends right here.
    (void)raise(signal_number);
}

extern "C" void note_continue(int /*signal_number*/)
{
    continued = 1;
}

extern "C" void note_resize(int /*signal_number*/)
{
    resized = 1;
}

bool is_ignored(int signal_number)
{
    struct sigaction current {};
    return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

void handle(int signal_number, void (*handler)(int), int flags)
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    (void)sigemptyset(&action.sa_mask);
    (void)sigaction(signal_number, &action, nullptr);
}

sigset_t only_stop()
{
    sigset_t stop;
    (void)sigemptyset(&stop);
    (void)sigaddset(&stop, SIGTSTP);
    return stop;
}

}  // namespace

void watch_signals(std::string_view restore)
{
    restore_text = restore;
    // A signal the shell set to be ignored (a background job's SIGINT) stays ignored.
    for (const int signal_number : ending_signals) {
        if (!is_ignored(signal_number))
            handle(signal_number, restore_and_end, SA_NODEFER);
    }
    handle(SIGCONT, note_continue, SA_RESTART);
    handle(SIGWINCH, note_resize, SA_RESTART);
    // A stop is never taken in a handler: the stop a handler raises would discard a continue
    // already on its way. Held here, it keeps its default action, so that a continue that comes
    // first cancels it, as it does for any program.
    if (!is_ignored(SIGTSTP)) {
        const sigset_t stop = only_stop();
        (void)sigprocmask(SIG_BLOCK, &stop, nullptr);
    }
}

bool stop_if_asked()
{
    sigset_t pending;
    (void)sigemptyset(&pending);
    if (sigpending(&pending) != 0 || sigismember(&pending, SIGTSTP) != 1)
        return false;
    write_if_ready(restore_text);
    // The held stop is delivered before sigprocmask returns: the kernel stops the process there
    // until a continue, or not at all where a continue since has discarded the stop.
    const sigset_t stop = only_stop();
    (void)sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    (void)sigprocmask(SIG_BLOCK, &stop, nullptr);
    return true;
}

bool continued_since_last_asked()
{
    const bool was = continued != 0;
    continued = 0;
    return was;
}

bool resized_since_last_asked()
{
    const bool was = resized != 0;
    resized = 0;
    return was;
}

}  // namespace locomotive
