// posix_signals.cpp - the handlers that restore the terminal or note a change, and the stops.
// SPDX-License-Identifier: MIT
#include "posix_signals.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <ctime>

#include <poll.h>
#include <sys/time.h>
#include <unistd.h>

#include "cut_sequence.hpp"
#include "platform/posix_terminal_driver.hpp"

namespace locomotive {

namespace {

// The interrupts a user or the system sends to end a program at the terminal.
constexpr std::array<int, 4> ending_signals{SIGINT, SIGQUIT, SIGTERM, SIGHUP};
// The stops: the keyboard's, and those the driver sends a job in the background that reads,
// or writes where it may not (or that anyone sends with kill).
constexpr std::array<int, 3> stop_signals{SIGTSTP, SIGTTIN, SIGTTOU};

// How soon a write is interrupted after a signal noted while a frame is written, should the
// signal have come just before the write began, so that it does not wait for a stalled line.
constexpr suseconds_t late_interrupt_microseconds = 10'000;
// Pad characters a restore writes at once.
constexpr std::size_t pad_block_size = 4096;

// Handlers take no context: the text and the wait are set once before any handler is
// installed, then only read; the flags are set by handlers and cleared by the frame loop, or
// the other way round.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
PaddedView restore_text;
// How long a restore waits for a terminal that has stopped reading (Ctrl+S, a stalled link)
// before the signal acts without it: long enough for one that only reads slowly, or whose
// reader a busy machine keeps waiting for a while, and for the restore itself on a slow line,
// and still short for a person.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
long restore_wait_milliseconds = 250;
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
volatile std::sig_atomic_t continued = 0;
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
volatile std::sig_atomic_t resized = 0;
// Whether the program has written to the terminal since the last restore.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
volatile std::sig_atomic_t restore_due = 0;
// Whether a frame is being written; the ending signal and the stop that came meanwhile, or 0;
// whether a handler set the timer that interrupts a write begun after it.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
volatile std::sig_atomic_t frame_in_write = 0;
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
volatile std::sig_atomic_t ending_signal = 0;
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
volatile std::sig_atomic_t stop_signal = 0;
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
volatile std::sig_atomic_t timer_set = 0;

timespec restore_deadline()
{
    timespec now{};
    (void)clock_gettime(CLOCK_MONOTONIC, &now);
    constexpr long per_second = 1000;
    constexpr long nanoseconds_per_millisecond = 1'000'000;
    now.tv_sec += restore_wait_milliseconds / per_second;
    now.tv_nsec += (restore_wait_milliseconds % per_second) * nanoseconds_per_millisecond;
    constexpr long nanoseconds_per_second = 1'000'000'000;
    if (now.tv_nsec >= nanoseconds_per_second) {
        now.tv_nsec -= nanoseconds_per_second;
        ++now.tv_sec;
    }
    return now;
}

// Whole milliseconds, rounded up, until `milliseconds` after `deadline`; 0 or less once that
// has passed.
int milliseconds_until(const timespec& deadline, long milliseconds)
{
    timespec now{};
    (void)clock_gettime(CLOCK_MONOTONIC, &now);
    constexpr long long nanoseconds_per_millisecond = 1'000'000;
    const long long left = (static_cast<long long>(deadline.tv_sec) - now.tv_sec) * 1000 +
                           (deadline.tv_nsec - now.tv_nsec + nanoseconds_per_millisecond - 1) /
                               nanoseconds_per_millisecond +
                           milliseconds;
    const long most = restore_wait_milliseconds + milliseconds;
    return left > most ? static_cast<int>(most) : static_cast<int>(left);
}

// Sends SIGALRM, which interrupts a write, `milliseconds` from now; 0 disarms it.
// setitimer is a bare system call on Linux and macOS, though POSIX does not list it as
// async-signal-safe.
void arm_timer(int milliseconds)
{
    constexpr int per_second = 1000;
    itimerval timer{};
    timer.it_value.tv_sec = milliseconds / per_second;
    timer.it_value.tv_usec = static_cast<suseconds_t>(milliseconds % per_second) * per_second;
    (void)setitimer(ITIMER_REAL, &timer, nullptr);
}

// Up to `count` pad characters `pad` in one write. Thousands of them go on a fast line: a block
// at a time, the write interrupted by the timer where the terminal does not take it within
// `milliseconds`.
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a count, a character, a time
ssize_t write_pads(std::size_t count, char pad, int milliseconds)
{
    std::array<char, pad_block_size> pads{};
    pads.fill(pad);
    arm_timer(milliseconds);
    const ssize_t written = write(STDOUT_FILENO, pads.data(), std::min(count, pads.size()));
    const int saved_errno = errno;
    arm_timer(0);
    errno = saved_errno;
    return written;
}

// Writes `text` as far as standard output takes it by `deadline`, a byte each time poll says
// there is room, so that no write can block, and its pad runs as blocks of pad characters,
// each write of them interrupted by the timer should it block past the deadline. A sequence
// begun, or the rest of a cut one (`completes`), gets another wait as long to be finished: a
// terminal left in the middle of one would take the shell's next text into it. A signal that
// interrupts the wait (a resize, a continue) does not end it. Never sets O_NONBLOCK: the open
// file is shared with the shell, which would find it so after the program has gone.
// Async-signal-safe. True where all went.
bool write_within(const PaddedView& text, const timespec& deadline, bool completes)
{
    const int saved_errno = errno;
    std::size_t at = 0;
    while (at < text.size()) {
        const LinePosition next = position_on_line(text, at);
        // Padding follows a whole sequence: within a run nothing is begun.
        const bool within =
            completes || (next.pads == 0 && end_of_cut(text.text(), next.text_at) != next.text_at);
        const int left = milliseconds_until(deadline, within ? restore_wait_milliseconds : 0);
        if (left <= 0)
            break;
        pollfd output{STDOUT_FILENO, POLLOUT, 0};
        const int ready = poll(&output, 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready != 1 || (output.revents & POLLOUT) == 0)
            break;
        const ssize_t written = next.pads > 0 ? write_pads(next.pads, text.pad(), left)
                                              : write(STDOUT_FILENO, next.text.data(), 1);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        at += static_cast<std::size_t>(written);
    }
    errno = saved_errno;
    return at == text.size();
}

// The terminal as the user had it: what completes a cut sequence, then the restore, where the
// program wrote anything since the last one; and the driver's settings.
void give_terminal_back(std::string_view rest)
{
    if (restore_due != 0) {
        const timespec deadline = restore_deadline();
        if (write_within(rest, deadline, true))
            (void)write_within(restore_text, deadline, false);
        restore_due = 0;
    }
    give_driver_back(STDOUT_FILENO);
}

[[noreturn]] void end_by(int signal_number, std::string_view rest)
{
    give_terminal_back(rest);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    (void)sigemptyset(&default_action.sa_mask);
    (void)sigaction(signal_number, &default_action, nullptr);
    // Not blocked (SA_NODEFER, and never held): the process ends right here.
    (void)raise(signal_number);
    // cppcheck-suppress unreachableCode
    _exit(128 + signal_number);  // not reached: the compiler cannot know
}

void set_timer(suseconds_t microseconds)
{
    itimerval timer{};
    timer.it_value.tv_usec = microseconds;
    (void)setitimer(ITIMER_REAL, &timer, nullptr);
}

// A write blocked when the signal came returns once its handler does; one that had not yet
// begun is interrupted by the timer. setitimer is a bare system call on Linux and macOS, though
// POSIX does not list it as async-signal-safe.
void interrupt_the_write()
{
    const int saved_errno = errno;  // the frame loop reads the write's
    timer_set = 1;
    set_timer(late_interrupt_microseconds);
    errno = saved_errno;
}

// Only poll, write, the driver's functions, sigaction and raise are used here: all are
// async-signal-safe. While a frame is written the signal is only noted: the write returns
// once the handler does, and the frame loop then knows where the terminal's bytes end.
extern "C" void restore_and_end(int signal_number)
{
    if (frame_in_write != 0) {
        ending_signal = signal_number;
        interrupt_the_write();
        return;
    }
    end_by(signal_number, {});
}

// Stops reach a handler only while a frame is written; otherwise they are held.
extern "C" void note_stop(int signal_number)
{
    stop_signal = signal_number;
    interrupt_the_write();
}

extern "C" void note_continue(int /*signal_number*/)
{
    continued = 1;
    stop_signal = 0;  // a continue cancels a stop that came before it
}

extern "C" void note_resize(int /*signal_number*/)
{
    resized = 1;
}

// Its only work is to interrupt a write.
extern "C" void note_timer(int /*signal_number*/) {}

bool is_ignored(int signal_number)
{
    struct sigaction current {};
    return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// `masked`: the signals held while the handler runs, none where null.
void handle(int signal_number, void (*handler)(int), int flags, const sigset_t* masked = nullptr)
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    if (masked != nullptr)
        action.sa_mask = *masked;
    else
        (void)sigemptyset(&action.sa_mask);
    (void)sigaction(signal_number, &action, nullptr);
}

// A continue and a stop never run their handlers one inside the other: the inner one's note
// would be overwritten by the outer one's, and the first of the two would win.
sigset_t only_continue()
{
    sigset_t continue_signal;
    (void)sigemptyset(&continue_signal);
    (void)sigaddset(&continue_signal, SIGCONT);
    return continue_signal;
}

sigset_t held_stops()
{
    sigset_t stops;
    (void)sigemptyset(&stops);
    for (const int signal_number : stop_signals)
        (void)sigaddset(&stops, signal_number);
    return stops;
}

bool stop_pending()
{
    sigset_t pending;
    (void)sigemptyset(&pending);
    if (sigpending(&pending) != 0)
        return false;
    return std::any_of(stop_signals.begin(), stop_signals.end(), [&pending](int signal_number) {
        return sigismember(&pending, signal_number) == 1;
    });
}

void set_stop_actions(void (*handler)(int))
{
    const sigset_t continue_signal = only_continue();
    for (const int signal_number : stop_signals) {
        if (!is_ignored(signal_number))
            handle(signal_number, handler, 0, &continue_signal);
    }
}

// The held stop is delivered, with its default action, before sigprocmask returns: the kernel
// stops the process there until a continue, or not at all where a continue since has
// discarded the stop.
void let_held_stop_through()
{
    set_stop_actions(SIG_DFL);
    const sigset_t stops = held_stops();
    (void)sigprocmask(SIG_UNBLOCK, &stops, nullptr);
    (void)sigprocmask(SIG_BLOCK, &stops, nullptr);
    set_stop_actions(note_stop);
}

// A stop that a handler noted during a frame's write, raised again to be let through with its
// default action, unless a continue has come since; the stops are held.
void let_noted_stop_through(std::string_view rest)
{
    const int signal_number = stop_signal;
    if (signal_number == 0)
        return;
    give_terminal_back(rest);
    // An ending signal that came during the restore's wait (only noted) acts instead.
    if (ending_signal != 0) {
        stop_signal = 0;
        return;
    }
    set_stop_actions(SIG_DFL);
    (void)raise(signal_number);
    // A continue that came after the stop was read cleared it, but could not discard the stop
    // raised after it: ignoring a pending signal discards it.
    if (stop_signal == 0) {
        handle(signal_number, SIG_IGN, 0);
        handle(signal_number, SIG_DFL, 0);
    }
    stop_signal = 0;
    const sigset_t stops = held_stops();
    (void)sigprocmask(SIG_UNBLOCK, &stops, nullptr);
    (void)sigprocmask(SIG_BLOCK, &stops, nullptr);
    set_stop_actions(note_stop);
}

void end_frame_write()
{
    const sigset_t stops = held_stops();
    (void)sigprocmask(SIG_BLOCK, &stops, nullptr);
    if (timer_set != 0) {
        set_timer(0);
        timer_set = 0;
    }
}

}  // namespace

void watch_signals(const PaddedView& restore, long wait_milliseconds)
{
    restore_text = restore;
    restore_wait_milliseconds = wait_milliseconds;
    // A signal the shell set to be ignored (a background job's SIGINT) stays ignored.
    for (const int signal_number : ending_signals) {
        if (!is_ignored(signal_number))
            handle(signal_number, restore_and_end, SA_NODEFER);
    }
    const sigset_t stops = held_stops();
    handle(SIGCONT, note_continue, SA_RESTART, &stops);
    handle(SIGWINCH, note_resize, SA_RESTART);
    handle(SIGALRM, note_timer, 0);  // no SA_RESTART: the write must come back
    // A stop is never taken in a handler: the stop a handler raises would discard a continue
    // already on its way. Held here, it is let through with its default action, so that a
    // continue that comes first cancels it, as it does for any program. Only while a frame is
    // written does it reach a handler, to cut a write that waits for a stalled line; so does
    // the SIGTTOU with which the driver stops a job in the background that may not write.
    (void)sigprocmask(SIG_BLOCK, &stops, nullptr);
    set_stop_actions(note_stop);
}

bool stop_if_asked()
{
    if (!stop_pending())
        return false;
    give_terminal_back({});
    let_held_stop_through();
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

void frame_write_begins()
{
    ending_signal = 0;
    stop_signal = 0;
    frame_in_write = 1;
    const sigset_t stops = held_stops();
    (void)sigprocmask(SIG_UNBLOCK, &stops, nullptr);
}

void frame_write_ends()
{
    end_frame_write();
    restore_due = 1;
    // The frame is written whole; still flagged as in its write, so that an ending signal
    // during a stop's restore is only noted.
    if (stop_signal != 0 && ending_signal == 0) {
        let_noted_stop_through({});
        continued = 1;
    }
    frame_in_write = 0;
    // Noted before the flag was cleared; one that comes after acts in its handler.
    if (const int signal_number = ending_signal; signal_number != 0)
        end_by(signal_number, {});
}

bool frame_write_interrupted()
{
    return ending_signal != 0 || stop_signal != 0;
}

void act_on_cut_frame(std::string_view rest, bool sent_any)
{
    end_frame_write();
    if (sent_any)
        restore_due = 1;
    // Still flagged as in a frame's write: another ending signal meanwhile is only noted.
    if (const int signal_number = ending_signal; signal_number != 0)
        end_by(signal_number, rest);
    let_noted_stop_through(rest);
    frame_in_write = 0;
    // One that came while stopped, delivered with the continue.
    if (const int signal_number = ending_signal; signal_number != 0)
        end_by(signal_number, {});
    // Whether or not a continue came first: the frame is cut, so the screen is not known.
    continued = 1;
}

}  // namespace locomotive
