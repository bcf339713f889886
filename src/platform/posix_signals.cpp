// posix_signals.cpp - the handlers that restore the terminal, and nothing else.
// SPDX-License-Identifier: MIT
#include "posix_signals.hpp"

#include <array>
#include <cerrno>
#include <csignal>

#include <poll.h>
#include <unistd.h>

namespace locomotive {

namespace {

// The interrupts a user or the system sends to end a program at the terminal, and the stop.
constexpr std::array<int, 5> restoring_signals{SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP};

// How long a handler waits for a terminal that has stopped reading (Ctrl+S, a stalled link)
// before it acts on the signal without writing: long enough for one that only reads slowly.
constexpr int restore_wait_milliseconds = 50;

// Handlers take no context: these are set once before any is installed, then only read, but
// for the flag, which only a handler sets.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
SignalTexts signal_texts;
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
volatile std::sig_atomic_t continued = 0;

// Writes `text` if standard output takes it now. Never sets O_NONBLOCK: the open file is shared
// with the shell, which would find it so after the program has gone.
void write_if_ready(std::string_view text)
{
    pollfd output{STDOUT_FILENO, POLLOUT, 0};
    if (text.empty() || poll(&output, 1, restore_wait_milliseconds) != 1 ||
        (output.revents & POLLOUT) == 0)
        return;
    const ssize_t written = write(STDOUT_FILENO, text.data(), text.size());
    static_cast<void>(written);  // nothing more can be done in a handler
}

void catch_signal(int signal_number);

// Only poll, write, sigaction and raise are used here: all are async-signal-safe.
extern "C" void restore_terminal(int signal_number)
{
    const int saved_errno = errno;
    write_if_ready(signal_texts.restore);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    (void)sigemptyset(&default_action.sa_mask);
    (void)sigaction(signal_number, &default_action, nullptr);
    // Not blocked (SA_NODEFER): the process ends, or stops, right here.
    (void)raise(signal_number);
    // Only a stop comes back, once continued.
    continued = 1;
    write_if_ready(signal_texts.resume);
    catch_signal(signal_number);
    errno = saved_errno;
}

void catch_signal(int signal_number)
{
    struct sigaction action {};
    action.sa_handler = restore_terminal;
    action.sa_flags = SA_RESTART | SA_NODEFER;
    (void)sigemptyset(&action.sa_mask);
    (void)sigaction(signal_number, &action, nullptr);
}

}  // namespace

void restore_terminal_on_signals(const SignalTexts& texts)
{
    signal_texts = texts;
    for (const int signal_number : restoring_signals) {
        struct sigaction current {};
        // A signal the shell set to be ignored (a background job's SIGINT) stays ignored.
        if (sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        catch_signal(signal_number);
    }
}

bool continued_since_last_asked()
{
    const bool was = continued != 0;
    continued = 0;
    return was;
}

}  // namespace locomotive
