// posix_signals.cpp - the handlers, which turn signals into events, and the actions they call for.
// SPDX-License-Identifier: MIT
#include "posix_signals.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "cut_sequence.hpp"
#include "platform/posix_terminal_driver.hpp"
#include "platform/posix_writer.hpp"
#include "terminal_state.hpp"

namespace locomotive {

namespace {

// The signals whose default action ends the process, on Linux and macOS alike, and those of
// one system alone. SIGALRM is among them but has a handler of its own: the write timer's.
// clang-format off
constexpr std::array ending_signals{
    SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
    SIGPIPE, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#if defined(__linux__)
    SIGSTKFLT, SIGIO, SIGPWR,  // on macOS SIGIO is discarded by default
#endif
#if defined(SIGEMT)
    SIGEMT,
#endif
};
// clang-format on
// The stops: the keyboard's, and those the driver sends a job in the background that reads,
// or writes where it may not (or that anyone sends with kill).
constexpr std::array stop_signals{SIGTSTP, SIGTTIN, SIGTTOU};

// How soon a write is interrupted after a signal noted while a frame is written, should the
// signal have come just before the write began, so that it does not wait for a stalled line.
constexpr int late_interrupt_milliseconds = 10;
// How long a restore waits in all for a line that goes on taking it slowly.
constexpr long longest_restore_milliseconds = 10'000;
// How long the restore queued in place of a stalled line's output may take to be queued.
constexpr long queue_milliseconds = 10;

// Set once before any handler is installed, then only read.
struct Setup {
    TerminalRestores restores;
    bool alarm_ends = false;  // SIGALRM was at its default: one sent by a process ends it
};
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): read by handlers
Setup setup;

// The state machine's situation (packed), shared by the handlers and the frame loop; changed
// only by advance.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables): written by handlers
volatile std::sig_atomic_t situation_word = 0;

TerminalSituation situation_now()
{
    return unpacked(static_cast<std::uint32_t>(situation_word));
}

// The one change of the situation: with every signal held, so that no handler comes between
// reading it and writing it back. `before`, if given, gets the situation it found.
TerminalStep advance(const TerminalEvent& event, TerminalSituation* before = nullptr)
{
    sigset_t every{};
    sigset_t was{};
    (void)sigfillset(&every);
    (void)sigprocmask(SIG_BLOCK, &every, &was);
    const TerminalSituation now = situation_now();
    const TerminalStep step = next_step(now, event);
    situation_word = static_cast<std::sig_atomic_t>(packed(step.situation));
    (void)sigprocmask(SIG_SETMASK, &was, nullptr);
    if (before != nullptr)
        *before = now;
    return step;
}

sigset_t stops_set()
{
    sigset_t stops{};
    (void)sigemptyset(&stops);
    for (const int signal_number : stop_signals)
        (void)sigaddset(&stops, signal_number);
    return stops;
}

void hold_stops()
{
    const sigset_t stops = stops_set();
    (void)sigprocmask(SIG_BLOCK, &stops, nullptr);
}

void let_stops_through()
{
    const sigset_t stops = stops_set();
    (void)sigprocmask(SIG_UNBLOCK, &stops, nullptr);
}

// The stop held since the last frame, or 0.
int held_stop()
{
    sigset_t pending{};
    (void)sigemptyset(&pending);
    if (sigpending(&pending) != 0)
        return 0;
    const auto* held = std::find_if(stop_signals.begin(), stop_signals.end(),
                                    [&](int number) { return sigismember(&pending, number) == 1; });
    return held == stop_signals.end() ? 0 : *held;
}

// Every signal the program handles but the write timer's: held while any of its handlers
// runs, so that of two that come together the kernel's first (the lower number) is the first
// noted, as it is the one that would end the process by default; the timer must still
// interrupt a restore written in a handler.
sigset_t held_in_handlers()
{
    sigset_t held{};
    (void)sigemptyset(&held);
    for (const int signal_number : ending_signals)
        (void)sigaddset(&held, signal_number);
#if defined(SIGRTMIN)
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
        (void)sigaddset(&held, signal_number);
#endif
    for (const int signal_number : stop_signals)
        (void)sigaddset(&held, signal_number);
    (void)sigaddset(&held, SIGCONT);
    (void)sigaddset(&held, SIGWINCH);
    return held;
}

void handle(int signal_number, void (*handler)(int), int flags)
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    action.sa_mask = held_in_handlers();
    (void)sigaction(signal_number, &action, nullptr);
}

bool at_default(int signal_number)
{
    struct sigaction current {};
    return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
           (current.sa_flags & SA_SIGINFO) == 0;
}

extern "C" void on_stop(int signal_number);

void set_stop_actions(void (*handler)(int))
{
    for (const int signal_number : stop_signals) {
        if (!is_ignored(signal_number))
            handle(signal_number, handler, 0);
    }
}

// Gives the restore to a child of its own, which waits in its write for as long as the line
// stays stopped; the program goes on to its end. A write to a terminal holds the terminal's
// write lock until all of it has gone, so the shell's next text waits behind it. The child
// takes none of the terminal's signals, which its session's end or its keys send the whole
// foreground job, and it may write from the background, where the shell takes the terminal
// back meanwhile; should the terminal hang up instead, its write fails and it ends.
void leave_restore_to_a_child()
{
    // Held from before the fork until the child has its own dispositions: a SIGHUP that the end
    // of the program's session sends meanwhile is then discarded, not taken by our handler.
    sigset_t every{};
    sigset_t was{};
    (void)sigfillset(&every);
    (void)sigprocmask(SIG_BLOCK, &every, &was);
    const pid_t child = fork();
    if (child != 0) {
        (void)sigprocmask(SIG_SETMASK, &was, nullptr);
        return;
    }
    for (const int signal_number : ending_signals)
        handle(signal_number, SIG_DFL, 0);
    handle(SIGALRM, SIG_DFL, 0);
    for (const int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU})
        handle(signal_number, SIG_IGN, 0);
    sigset_t none{};
    (void)sigemptyset(&none);
    (void)sigprocmask(SIG_SETMASK, &none, nullptr);
    (void)write_padded(setup.restores.after_cut, 0, nullptr, nullptr);
    _exit(0);
}

// The line has stalled past the wait: what the driver still holds of the program's output
// would reach the terminal before the restore, if ever. It is discarded, and the restore after
// a cut queued in its place, the first thing the terminal gets when the line resumes: its first
// ESC cancels a sequence the discard cut, and it starts the shell's line on a line of its own.
// Output stopped by flow control (Ctrl+S) takes nothing, not even into an empty queue: a child
// waits to write it. Only the terminal's foreground job does either; the program itself never
// waits past the deadline but for the queueing.
void queue_restore_in_place_of_held_output()
{
    if (tcgetpgrp(STDOUT_FILENO) != getpgrp())
        return;
    (void)tcflush(STDOUT_FILENO, TCOFLUSH);
    pollfd output{STDOUT_FILENO, POLLOUT, 0};
    if (poll(&output, 1, 0) != 1) {  // no room in an empty queue
        leave_restore_to_a_child();
        return;
    }
    Deadline brief(queue_milliseconds, queue_milliseconds);
    (void)write_padded(setup.restores.after_cut, 0, &brief, nullptr);
}

// The rest of a cut sequence, `rest`, then the restore, each from where it stands, within the
// wait: as long as the line goes on taking them. Whether all went.
bool write_restore(std::string_view rest, bool after_cut)
{
    const TerminalRestores& restores = setup.restores;
    const PaddedView& restore = after_cut ? restores.after_cut : restores.whole;
    Deadline deadline(restores.wait_milliseconds, longest_restore_milliseconds);
    return write_padded(rest, 0, &deadline, nullptr).sent == rest.size() &&
           write_padded(restore, 0, &deadline, nullptr).sent == restore.size();
}

[[noreturn]] void end_by(int signal_number)
{
    give_driver_back(STDOUT_FILENO);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    (void)sigemptyset(&default_action.sa_mask);
    (void)sigaction(signal_number, &default_action, nullptr);
    sigset_t only{};
    (void)sigemptyset(&only);
    (void)sigaddset(&only, signal_number);
    (void)raise(signal_number);  // pending where a handler holds it: let through just below
    // cppcheck-suppress unreachableCode ; raise returns where the signal is held
    (void)sigprocmask(SIG_UNBLOCK, &only, nullptr);
    _exit(128 + signal_number);  // not reached: the compiler cannot know
}

// The stop is raised with its default action, held until the stops are let through, where the
// kernel stops the process until a continue. A continue that came since the stop was decided
// on has cancelled it, but cannot discard a stop raised after it: ignoring a pending signal
// does. Never in a handler: the stop a handler raised would discard a continue on its way.
void let_stop_take_effect(int signal_number)
{
    give_driver_back(STDOUT_FILENO);
    set_stop_actions(SIG_DFL);
    (void)raise(signal_number);
    // cppcheck-suppress unreachableCode ; the stops are held: raise returns
    if (situation_now().stop == 0) {
        for (const int stop : stop_signals) {
            if (!is_ignored(stop)) {
                handle(stop, SIG_IGN, 0);
                handle(stop, SIG_DFL, 0);
            }
        }
    }
    let_stops_through();
    hold_stops();
    set_stop_actions(on_stop);
}

// What the state machine asks for, carried out here, in a handler or in the frame loop,
// until it asks for nothing more.
void carry_out(TerminalStep step, std::string_view rest)
{
    for (;;) {
        switch (step.action) {
        case TerminalAction::none:
            return;
        case TerminalAction::interrupt_write:
            // A write blocked now returns once the handler does; one not yet begun is
            // interrupted by the timer.
            arm_write_timer(late_interrupt_milliseconds);
            return;
        case TerminalAction::restore:
            step = advance({write_restore(rest, step.situation.after_cut)
                                ? TerminalEventKind::restore_done
                                : TerminalEventKind::restore_stalled});
            break;
        case TerminalAction::queue_restore:
            queue_restore_in_place_of_held_output();
            step = advance({TerminalEventKind::restore_done});
            break;
        case TerminalAction::end:
            end_by(step.situation.ending);
        case TerminalAction::stop:
            let_stop_take_effect(step.situation.stop);
            step = advance({TerminalEventKind::resumed});
            break;
        }
    }
}

// Handlers: each keeps errno as the code it interrupted had it.

extern "C" void on_ending_signal(int signal_number)
{
    const int saved_errno = errno;
    carry_out(advance({TerminalEventKind::ending_signal, signal_number}), {});
    errno = saved_errno;
}

// Stops reach a handler only while a frame is written; otherwise they are held.
extern "C" void on_stop(int signal_number)
{
    const int saved_errno = errno;
    carry_out(advance({TerminalEventKind::stop, signal_number}), {});
    errno = saved_errno;
}

extern "C" void on_continue(int /*signal_number*/)
{
    const int saved_errno = errno;
    (void)advance({TerminalEventKind::continued});
    errno = saved_errno;
}

extern "C" void on_resize(int /*signal_number*/)
{
    const int saved_errno = errno;
    (void)advance({TerminalEventKind::resized});
    errno = saved_errno;
}

// The write timer's signal comes from the kernel, and its only work is to interrupt a write.
// One a process sends (kill, timeout) is an ending signal like the others.
extern "C" void on_alarm(int signal_number, siginfo_t* info, void* /*context*/)
{
    const bool sent = info != nullptr && (info->si_code == SI_USER || info->si_code == SI_QUEUE);
    if (sent && setup.alarm_ends)
        on_ending_signal(signal_number);
}

}  // namespace

bool is_ignored(int signal_number)
{
    struct sigaction current {};
    return sigaction(signal_number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN &&
           (current.sa_flags & SA_SIGINFO) == 0;
}

void watch_signals(const TerminalRestores& restores)
{
    setup.restores = restores;
    setup.alarm_ends = at_default(SIGALRM);
    // No SA_RESTART: a write or a wait that a signal interrupts comes back, to be looked at.
    for (const int signal_number : ending_signals) {
        if (at_default(signal_number))
            handle(signal_number, on_ending_signal, 0);
    }
#if defined(SIGRTMIN)
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        if (at_default(signal_number))
            handle(signal_number, on_ending_signal, 0);
    }
#endif
    // Not held in its own handler: the timer must still interrupt the restore that one sent
    // by a process begins there.
    struct sigaction alarm {};
    alarm.sa_sigaction = on_alarm;
    alarm.sa_flags = SA_SIGINFO | SA_NODEFER;
    alarm.sa_mask = held_in_handlers();
    (void)sigaction(SIGALRM, &alarm, nullptr);
    handle(SIGCONT, on_continue, SA_RESTART);
    handle(SIGWINCH, on_resize, SA_RESTART);
    // A stop is never taken in a handler: the stop a handler raises would discard a continue
    // already on its way. Held here, it is let through with its default action, so that a
    // continue that comes first cancels it, as it does for any program. Only while a frame is
    // written does it reach a handler, to cut a write that waits for a stalled line; so does
    // the SIGTTOU with which the driver stops a job in the background that may not write.
    hold_stops();
    set_stop_actions(on_stop);
}

bool stop_if_asked()
{
    const int stop = held_stop();
    if (stop == 0)
        return false;
    carry_out(advance({TerminalEventKind::stop, stop}), {});
    return true;
}

ScreenChanges take_screen_changes()
{
    TerminalSituation before;
    (void)advance({TerminalEventKind::changes_taken}, &before);
    return {before.disturbed, before.resized};
}

FrameWrite::FrameWrite()
{
    (void)advance({TerminalEventKind::write_begins});
    let_stops_through();
}

FrameWrite::~FrameWrite()
{
    if (!finished_)
        finish({}, 0);
}

bool FrameWrite::interrupted()
{
    const TerminalSituation now = situation_now();
    return now.phase == TerminalPhase::writing && (now.ending != 0 || now.stop != 0);
}

void FrameWrite::finish(const PaddedView& frame, std::size_t sent)
{
    finished_ = true;
    hold_stops();
    arm_write_timer(0);
    if (sent >= frame.size()) {
        carry_out(advance({TerminalEventKind::write_done}), {});
        return;
    }
    carry_out(advance({TerminalEventKind::write_cut, 0, sent > 0}), rest_of_cut(frame, sent));
}

}  // namespace locomotive
