// terminal_state.cpp - the ways out of the animation as one transition function.
// SPDX-License-Identifier: MIT
#include "terminal_state.hpp"

namespace locomotive {

namespace {

using Phase = TerminalPhase;
using Kind = TerminalEventKind;
using Action = TerminalAction;

// What follows once the terminal has been given back, or needs no giving back.
TerminalStep after_restore(TerminalSituation situation)
{
    if (situation.ending != 0) {
        situation.phase = Phase::ending;
        return {situation, Action::end};
    }
    if (situation.stop != 0) {
        situation.phase = Phase::stopped;
        return {situation, Action::stop};
    }
    situation.phase = Phase::drawing;  // a continue cancelled the stop meanwhile
    return {situation, Action::none};
}

// An ending signal or a stop acted on: the terminal given back first, where anything was
// written to it since it last was.
TerminalStep give_back(TerminalSituation situation)
{
    if (!situation.restore_due)
        return after_restore(situation);
    situation.phase = Phase::restoring;
    return {situation, Action::restore};
}

// A frame's write over: the frame loop goes on, unless a signal noted meanwhile acts now.
TerminalStep after_write(TerminalSituation situation)
{
    if (situation.ending == 0 && situation.stop == 0) {
        situation.phase = Phase::drawing;
        return {situation, Action::none};
    }
    return give_back(situation);
}

void note_ending(TerminalSituation& situation, int signal)
{
    if (situation.ending == 0)
        situation.ending = signal;
}

// Events every phase takes alike; false for the others.
bool noted_anywhere(TerminalSituation& situation, const TerminalEvent& event)
{
    switch (event.kind) {
    case Kind::resized:
        situation.resized = true;
        return true;
    case Kind::continued:
        // A continue cancels a stop that came before it, as for any process.
        situation.stop = 0;
        situation.disturbed = true;
        return true;
    case Kind::changes_taken:
        situation.disturbed = false;
        situation.resized = false;
        return true;
    default:
        return false;
    }
}

TerminalStep while_drawing(TerminalSituation situation, const TerminalEvent& event)
{
    switch (event.kind) {
    case Kind::ending_signal:
        note_ending(situation, event.signal);
        return give_back(situation);
    case Kind::stop:
        situation.stop = event.signal;
        return give_back(situation);
    case Kind::write_begins:
        situation.phase = Phase::writing;
        return {situation, Action::none};
    default:
        return {situation, Action::none};
    }
}

TerminalStep while_writing(TerminalSituation situation, const TerminalEvent& event)
{
    switch (event.kind) {
    case Kind::ending_signal:
        note_ending(situation, event.signal);
        return {situation, Action::interrupt_write};
    case Kind::stop:
        if (situation.ending == 0)
            situation.stop = event.signal;
        return {situation, Action::interrupt_write};
    case Kind::write_done:
        situation.restore_due = true;
        // Whole, the cursor at the start of a line again; should the terminal's own interrupt
        // key discard some of it meanwhile, the restore after a whole frame copes (restore_text).
        situation.after_cut = false;
        return after_write(situation);
    case Kind::write_cut:
        situation.restore_due = situation.restore_due || event.sent_any;
        // Even one cut before its first byte: the line was behind, and the terminal's own
        // interrupt key discards what the driver held of the frames before, cut anywhere.
        situation.after_cut = true;
        // Whatever follows, the rest of the frame is never sent.
        situation.disturbed = true;
        return after_write(situation);
    default:
        return {situation, Action::none};
    }
}

TerminalStep while_restoring(TerminalSituation situation, const TerminalEvent& event)
{
    switch (event.kind) {
    case Kind::ending_signal:
        note_ending(situation, event.signal);
        return {situation, Action::none};
    case Kind::restore_stalled:
        return {situation, Action::queue_restore};
    case Kind::restore_done:
        situation.restore_due = false;
        situation.after_cut = false;
        return after_restore(situation);
    default:
        return {situation, Action::none};
    }
}

TerminalStep while_stopped(TerminalSituation situation, const TerminalEvent& event)
{
    switch (event.kind) {
    case Kind::ending_signal:
        // Given back already: one that came while stopped acts once continued, as by default.
        note_ending(situation, event.signal);
        situation.phase = Phase::ending;
        return {situation, Action::end};
    case Kind::resumed:
        situation.phase = Phase::drawing;
        situation.stop = 0;
        situation.after_cut = false;  // the next frame starts anew
        situation.disturbed = true;   // the shell wrote meanwhile
        return {situation, Action::none};
    default:
        return {situation, Action::none};
    }
}

}  // namespace

TerminalStep next_step(const TerminalSituation& now, const TerminalEvent& event)
{
    TerminalSituation situation = now;
    if (situation.phase == Phase::ending)
        return {situation, Action::none};
    if (noted_anywhere(situation, event))
        return {situation, Action::none};
    switch (situation.phase) {
    case Phase::drawing:
        return while_drawing(situation, event);
    case Phase::writing:
        return while_writing(situation, event);
    case Phase::restoring:
        return while_restoring(situation, event);
    case Phase::stopped:
        return while_stopped(situation, event);
    case Phase::ending:
        break;
    }
    return {situation, Action::none};
}

namespace {

constexpr std::uint32_t signal_bits = 7;
constexpr std::uint32_t signal_mask = (1U << signal_bits) - 1;
constexpr std::uint32_t phase_bits = 3;
constexpr std::uint32_t ending_at = phase_bits;
constexpr std::uint32_t stop_at = ending_at + signal_bits;
constexpr std::uint32_t flags_at = stop_at + signal_bits;

}  // namespace

std::uint32_t packed(const TerminalSituation& situation)
{
    return static_cast<std::uint32_t>(situation.phase) |
           (static_cast<std::uint32_t>(situation.ending) & signal_mask) << ending_at |
           (static_cast<std::uint32_t>(situation.stop) & signal_mask) << stop_at |
           static_cast<std::uint32_t>(situation.restore_due) << flags_at |
           static_cast<std::uint32_t>(situation.after_cut) << (flags_at + 1) |
           static_cast<std::uint32_t>(situation.disturbed) << (flags_at + 2) |
           static_cast<std::uint32_t>(situation.resized) << (flags_at + 3);
}

TerminalSituation unpacked(std::uint32_t word)
{
    TerminalSituation situation;
    situation.phase = static_cast<TerminalPhase>(word & ((1U << phase_bits) - 1));
    situation.ending = static_cast<int>(word >> ending_at & signal_mask);
    situation.stop = static_cast<int>(word >> stop_at & signal_mask);
    situation.restore_due = (word >> flags_at & 1U) != 0;
    situation.after_cut = (word >> (flags_at + 1) & 1U) != 0;
    situation.disturbed = (word >> (flags_at + 2) & 1U) != 0;
    situation.resized = (word >> (flags_at + 3) & 1U) != 0;
    return situation;
}

}  // namespace locomotive
