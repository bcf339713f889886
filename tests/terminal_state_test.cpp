// terminal_state_test.cpp - every way out as the state machine decides it, without a signal.
// SPDX-License-Identifier: MIT
#include "terminal_state.hpp"

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace locomotive {

namespace {

// Signal numbers as Linux has them: the machine only keeps and compares them, and the
// Windows build of the tests has no such names.
constexpr int sighup = 1;
constexpr int sigint = 2;
constexpr int sigquit = 3;
constexpr int sigusr1 = 10;
constexpr int sigterm = 15;
constexpr int sigtstp = 20;
constexpr int sigttin = 21;
constexpr int sigttou = 22;

using Phase = TerminalPhase;
using Kind = TerminalEventKind;
using Action = TerminalAction;

// The name is what a failure message shows. The switch has no default, so a compiler that warns
// about unhandled enumerators points here when a phase is added.
std::string_view name(Phase phase)
{
    switch (phase) {
    case Phase::drawing:
        return "drawing";
    case Phase::writing:
        return "writing";
    case Phase::restoring:
        return "restoring";
    case Phase::stopped:
        return "stopped";
    case Phase::ending:
        return "ending";
    }
    return "?";
}

// expect_steps and the sequences compare actions by these names, not by value. Two actions without
// a case would both read "?" and compare equal, so a new action needs its own case and a name no
// other action has.
std::string_view name(Action action)
{
    switch (action) {
    case Action::none:
        return "none";
    case Action::interrupt_write:
        return "interrupt_write";
    case Action::restore:
        return "restore";
    case Action::queue_restore:
        return "queue_restore";
    case Action::end:
        return "end";
    case Action::stop:
        return "stop";
    }
    return "?";
}

// A situation as the cases write it: the phase, the ending signal and the stop noted, and the
// flags set, by name ("due" for restore_due, "cut", "disturbed", "resized").
TerminalSituation in(Phase phase, int ending = 0, int stop = 0, std::string_view flags = "")
{
    // A plain substring search, so the order and the separator of the names do not matter. It
    // works because none of the four names contains another. A name that matches none of them sets
    // nothing and raises no error, so a misspelt flag in a case goes unnoticed here.
    const auto has = [flags](std::string_view flag) {
        return flags.find(flag) != std::string_view::npos;
    };
    // Filled by position: the four flags are all bool, so members reordered in TerminalSituation
    // would still compile and quietly swap their meanings. For example, in(Phase::restoring,
    // sigint, 0, "due cut") becomes {restoring, 2, 0, true, true, false, false}.
    return {phase, ending, stop, has("due"), has("cut"), has("disturbed"), has("resized")};
}

TerminalEvent ending(int signal)
{
    return {Kind::ending_signal, signal};
}

TerminalEvent stop(int signal)
{
    return {Kind::stop, signal};
}

// A write that came back early. `sent_any` says whether any byte went out before the cut: with
// true a restore becomes due, with false restore_due stays as it was before the write. The signal
// is 0 because the one that cut the write was noted by an earlier event.
TerminalEvent cut(bool sent_any)
{
    return {Kind::write_cut, 0, sent_any};
}

// For the kinds that carry neither a signal nor a byte count; the remaining members keep their
// defaults.
TerminalEvent event(Kind kind)
{
    return {kind};
}

// One transition. `after` is the complete situation expected, not only what changes, so a flag
// left out of it is required to be clear.
struct Case {
    std::string_view what;
    TerminalSituation before;
    TerminalEvent event;
    TerminalSituation after;
    Action action;
};

// Each case starts from its own `before` and nothing carries over to the next, so cases can be
// added or reordered freely. Chains of events belong in the Sequence table further down.
void expect_steps(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(name(c.before.phase)) + ": " + std::string(c.what));
        const TerminalStep step = next_step(c.before, c.event);
        EXPECT_EQ(step.situation, c.after) << "now " << name(step.situation.phase);
        // Compared as names so that a failure reads "restore" against "end" instead of bare enum
        // values.
        EXPECT_EQ(name(step.action), name(c.action));
    }
}

}  // namespace

// GoogleTest finds this by argument-dependent lookup in the namespace of TerminalSituation, so it
// has to stay outside the unnamed namespace. Without it a failed comparison would print the raw
// bytes of the object.
void PrintTo(const TerminalSituation& s, std::ostream* out)
{
    *out << name(s.phase) << " ending " << s.ending << " stop " << s.stop << " restore_due "
         << s.restore_due << " after_cut " << s.after_cut << " disturbed " << s.disturbed
         << " resized " << s.resized;
}

// Here restore_due makes the choice. With it set, a signal leads to restoring and the process ends
// or stops only later; without it, the same signal goes straight to ending or stopped, as nothing
// has to be undone. A resize or a stray continue only sets a flag, which stays until changes_taken
// clears both.
TEST(TerminalState, BetweenFramesAnEndingSignalOrAStopGivesTheTerminalBackFirst)
{
    expect_steps({
        {"an ending signal", in(Phase::drawing, 0, 0, "due"), ending(sigint),
         in(Phase::restoring, sigint, 0, "due"), Action::restore},
        {"an ending signal, nothing written since the last restore", in(Phase::drawing),
         ending(sigusr1), in(Phase::ending, sigusr1), Action::end},
        {"a stop", in(Phase::drawing, 0, 0, "due"), stop(sigtstp),
         in(Phase::restoring, 0, sigtstp, "due"), Action::restore},
        {"a stop, nothing written", in(Phase::drawing), stop(sigttou),
         in(Phase::stopped, 0, sigttou), Action::stop},
        {"a continue without a stop", in(Phase::drawing, 0, 0, "due"), event(Kind::continued),
         in(Phase::drawing, 0, 0, "due disturbed"), Action::none},
        {"a resize", in(Phase::drawing), event(Kind::resized), in(Phase::drawing, 0, 0, "resized"),
         Action::none},
        {"what changed taken", in(Phase::drawing, 0, 0, "disturbed resized"),
         event(Kind::changes_taken), in(Phase::drawing), Action::none},
        {"a write begins", in(Phase::drawing, 0, 0, "due"), event(Kind::write_begins),
         in(Phase::writing, 0, 0, "due"), Action::none},
        {"a write's end without its beginning", in(Phase::drawing), event(Kind::write_done),
         in(Phase::drawing), Action::none},
    });
}

// While a write is under way a signal never changes the phase: it is noted, and the write is
// interrupted. The first ending signal is kept, and a stop that comes after it is not noted at
// all. The phase moves on when the write comes back, through write_done or write_cut.
TEST(TerminalState, DuringAWriteSignalsAreNotedAndCutItThenActWhenItComesBack)
{
    // A whole write sets "due" and clears "cut"; a cut one sets "cut" and "disturbed" even if no
    // byte went. So sigint with cut(false) and no earlier "due" ends at once, while sigquit with
    // cut(true) has to restore first.
    expect_steps({
        {"an ending signal", in(Phase::writing), ending(sigterm), in(Phase::writing, sigterm),
         Action::interrupt_write},
        {"a second ending signal: the first one's status", in(Phase::writing, sigint),
         ending(sigterm), in(Phase::writing, sigint), Action::interrupt_write},
        {"a stop", in(Phase::writing), stop(sigtstp), in(Phase::writing, 0, sigtstp),
         Action::interrupt_write},
        {"a stop after an ending signal", in(Phase::writing, sigint), stop(sigtstp),
         in(Phase::writing, sigint), Action::interrupt_write},
        {"a continue cancels the stop", in(Phase::writing, 0, sigtstp), event(Kind::continued),
         in(Phase::writing, 0, 0, "disturbed"), Action::none},
        {"written whole after a cut one", in(Phase::writing, 0, 0, "cut"), event(Kind::write_done),
         in(Phase::drawing, 0, 0, "due"), Action::none},
        {"written whole, an ending signal noted", in(Phase::writing, sighup),
         event(Kind::write_done), in(Phase::restoring, sighup, 0, "due"), Action::restore},
        {"written whole, a stop noted", in(Phase::writing, 0, sigtstp), event(Kind::write_done),
         in(Phase::restoring, 0, sigtstp, "due"), Action::restore},
        {"cut by an ending signal", in(Phase::writing, sigquit), cut(true),
         in(Phase::restoring, sigquit, 0, "due cut disturbed"), Action::restore},
        {"cut before a byte went, the last frame restored already", in(Phase::writing, sigint),
         cut(false), in(Phase::ending, sigint, 0, "cut disturbed"), Action::end},
        {"a job in the background stopped at its first write", in(Phase::writing, 0, sigttou),
         cut(false), in(Phase::stopped, 0, sigttou, "cut disturbed"), Action::stop},
        {"cut, the stop cancelled since: the frame loop goes on", in(Phase::writing), cut(true),
         in(Phase::drawing, 0, 0, "due cut disturbed"), Action::none},
    });
}

TEST(TerminalState, ARestoreBegunIsNeverBegunAgainAndWhatComesMeanwhileActsAfterIt)
{
    // Two restores under way, one for each reason. Several cases also expect ending_due back
    // unchanged, which shows that the event was ignored.
    const TerminalSituation ending_due = in(Phase::restoring, sigint, 0, "due cut");
    const TerminalSituation stop_due = in(Phase::restoring, 0, sigtstp, "due");
    // Only restore_done leaves this phase, and it clears "due" and "cut". An ending signal that
    // arrives during a stop's restore is noted beside the stop and wins when the restore is done;
    // with neither noted any more, drawing goes on.
    expect_steps({
        {"another ending signal", ending_due, ending(sigterm), ending_due, Action::none},
        {"an ending signal during a stop's restore", stop_due, ending(sigquit),
         in(Phase::restoring, sigquit, sigtstp, "due"), Action::none},
        {"a stop", ending_due, stop(sigtstp), ending_due, Action::none},
        {"a continue during a stop's restore", stop_due, event(Kind::continued),
         in(Phase::restoring, 0, 0, "due disturbed"), Action::none},
        {"the line took not all by the wait", ending_due, event(Kind::restore_stalled), ending_due,
         Action::queue_restore},
        {"done: the ending signal", ending_due, event(Kind::restore_done),
         in(Phase::ending, sigint), Action::end},
        {"done: the stop", stop_due, event(Kind::restore_done), in(Phase::stopped, 0, sigtstp),
         Action::stop},
        {"done, the stop and an ending signal noted: the ending",
         in(Phase::restoring, sigquit, sigtstp, "due"), event(Kind::restore_done),
         in(Phase::ending, sigquit, sigtstp), Action::end},
        {"done, the stop cancelled", in(Phase::restoring, 0, 0, "due"), event(Kind::restore_done),
         in(Phase::drawing), Action::none},
    });
}

// The restore came before the stop, so an ending signal here leads directly to ending. A continue
// only clears the noted stop and leaves the phase alone; it takes `resumed` to go back to drawing,
// with "disturbed" set so that the screen is not taken for the last frame. Ending is final: later
// events change nothing.
TEST(TerminalState, StoppedTheTerminalIsBackAndEndingNeedsNoRestore)
{
    expect_steps({
        {"an ending signal, delivered with the continue", in(Phase::stopped, 0, sigtstp),
         ending(sigterm), in(Phase::ending, sigterm, sigtstp), Action::end},
        {"a continue cancels the stop, or ends it", in(Phase::stopped, 0, sigtstp),
         event(Kind::continued), in(Phase::stopped, 0, 0, "disturbed"), Action::none},
        {"resumed: the screen is the shell's", in(Phase::stopped, 0, sigtstp, "cut"),
         event(Kind::resumed), in(Phase::drawing, 0, 0, "disturbed"), Action::none},
        {"another stop", in(Phase::stopped, 0, sigtstp), stop(sigttin),
         in(Phase::stopped, 0, sigtstp), Action::none},
        {"ending: nothing more", in(Phase::ending, sigint), ending(sigterm),
         in(Phase::ending, sigint), Action::none},
        {"ending: not even a resize", in(Phase::ending, sigint), event(Kind::resized),
         in(Phase::ending, sigint), Action::none},
    });
}

TEST(TerminalState, SequencesOfEventsEndAsTheFirstEndingSignalWould)
{
    // `actions` holds one entry for each event, in the same order, Action::none included.
    struct Sequence {
        std::string_view what;
        TerminalSituation start;
        std::vector<TerminalEvent> events;
        std::vector<Action> actions;
        Phase phase;
        int status_signal;  // the ending signal the process ends by, or 0
    };
    // A frame is on the terminal and not yet undone, so the first signal between frames has to
    // restore.
    const TerminalSituation drawn = in(Phase::drawing, 0, 0, "due");
    const std::vector<Sequence> sequences{
        {"a stop, then sigquit while its restore is written: written once, then the QUIT",
         drawn,
         {stop(sigtstp), ending(sigquit), event(Kind::restore_done)},
         {Action::restore, Action::none, Action::end},
         Phase::ending,
         sigquit},
        {"sigint, then sigterm during its restore",
         drawn,
         {ending(sigint), ending(sigterm), event(Kind::restore_done)},
         {Action::restore, Action::none, Action::end},
         Phase::ending,
         sigint},
        {"two signals cut a frame",
         drawn,
         {event(Kind::write_begins), ending(sigint), ending(sigterm), cut(true), ending(sighup),
          event(Kind::restore_done)},
         {Action::none, Action::interrupt_write, Action::interrupt_write, Action::restore,
          Action::none, Action::end},
         Phase::ending,
         sigint},
        {"a stall past the wait: queued in place, then the end",
         drawn,
         {ending(sigterm), event(Kind::restore_stalled), event(Kind::restore_done)},
         {Action::restore, Action::queue_restore, Action::end},
         Phase::ending,
         sigterm},
        {"a stop, continued, then an ending signal: no second restore",
         drawn,
         {stop(sigtstp), event(Kind::restore_done), event(Kind::resumed), ending(sigint)},
         {Action::restore, Action::stop, Action::none, Action::end},
         Phase::ending,
         sigint},
        {"a stop and a continue during a write, then a frame",
         drawn,
         {event(Kind::write_begins), stop(sigtstp), event(Kind::continued), cut(true),
          event(Kind::write_begins), event(Kind::write_done)},
         {Action::none, Action::interrupt_write, Action::none, Action::none, Action::none,
          Action::none},
         Phase::drawing,
         0},
    };
    for (const Sequence& sequence : sequences) {
        SCOPED_TRACE(sequence.what);
        // Unlike in expect_steps, the situation carries over from event to event. In "two signals
        // cut a frame", sigint is noted during the write, sigterm and later sighup leave it in
        // place, and the process ends by sigint.
        TerminalSituation situation = sequence.start;
        std::vector<std::string_view> actions;
        for (const TerminalEvent& e : sequence.events) {
            const TerminalStep step = next_step(situation, e);
            actions.push_back(name(step.action));
            situation = step.situation;
        }
        std::vector<std::string_view> expected(sequence.actions.size());
        // A lambda because `name` is overloaded: passed bare, std::transform could not deduce
        // which one is meant.
        std::transform(sequence.actions.begin(), sequence.actions.end(), expected.begin(),
                       [](Action action) { return name(action); });
        // Comparing the whole lists also catches a restore asked for twice, or an action too many
        // or too few.
        EXPECT_EQ(actions, expected);
        EXPECT_EQ(name(situation.phase), name(sequence.phase));
        EXPECT_EQ(situation.ending, sequence.status_signal);
    }
}

// Covers 5 phases, 5 signal pairs and 16 flag sets, 400 situations in all. A field that is too
// narrow or overlaps its neighbour in the packed word would come back changed.
TEST(TerminalState, TheSituationGoesIntoOneWordAndBackWhole)
{
    for (const Phase phase :
         {Phase::drawing, Phase::writing, Phase::restoring, Phase::stopped, Phase::ending}) {
        // The stop is 127 minus the ending signal, so each of the seven low bits is set in exactly
        // one of the two, as with 31 and 96. The two numbers are never equal, so fields that were
        // swapped or merged would show.
        for (const int signal : {0, 1, 31, 64, 127}) {
            // Each of the four low bits drives one flag, in member order: 5 sets restore_due and
            // disturbed and leaves after_cut and resized clear.
            for (unsigned flags = 0; flags < 16; ++flags) {
                const TerminalSituation situation{phase,
                                                  signal,
                                                  127 - signal,
                                                  (flags & 1U) != 0,
                                                  (flags & 2U) != 0,
                                                  (flags & 4U) != 0,
                                                  (flags & 8U) != 0};
                EXPECT_EQ(unpacked(packed(situation)), situation);
            }
        }
    }
}

}  // namespace locomotive
