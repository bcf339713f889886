// terminal_state.hpp - who has the terminal, and what every signal and write does to it.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace locomotive {

// What the program is doing with the terminal. Drawing: between two frames' writes (the pause
// among them). Writing: a frame's write is under way. Restoring: the terminal is being given
// back, before the process ends or stops. Stopped: given back, the stop under way or taken;
// until the frame loop resumes. Ending: the process ends now.
enum class TerminalPhase : unsigned char { drawing, writing, restoring, stopped, ending };

enum class TerminalEventKind : unsigned char {
    ending_signal,    // a signal whose default action ends the process: `signal`
    stop,             // a stop: noted during a frame's write, or found held between frames
    continued,        // SIGCONT, whether or not a stop came before it
    resized,          // SIGWINCH
    write_begins,     // the frame loop begins a frame's write
    write_done,       // the frame written whole
    write_cut,        // the write came back short, `sent_any` of the frame on its way
    restore_stalled,  // the line took not all of the restore within its wait
    restore_done,     // the restore has gone, or been queued in place of the held output
    resumed,          // the frame loop is back from a stop (or one a continue cancelled)
    changes_taken,    // the frame loop has read what changed the screen, and clears it
};

struct TerminalEvent {
    TerminalEventKind kind = TerminalEventKind::resized;
    int signal = 0;         // of an ending signal or a stop
    bool sent_any = false;  // of a cut write
};

// Everything the handlers and the frame loop share, small enough to live in one word that a
// handler reads or writes at once (packed, unpacked).
struct TerminalSituation {
    TerminalPhase phase = TerminalPhase::drawing;
    int ending = 0;            // the first ending signal noted, 0 for none: the status it gives
    int stop = 0;              // the stop noted and not since cancelled by a continue, or 0
    bool restore_due = false;  // the program has written to the terminal since the last restore
    bool after_cut = false;    // a write was cut: the cursor may stand anywhere in a row
    bool disturbed = false;    // the screen may show something else than the last frame
    bool resized = false;      // the window may have changed size

    friend bool operator==(const TerminalSituation& one, const TerminalSituation& other)
    {
        return one.phase == other.phase && one.ending == other.ending && one.stop == other.stop &&
               one.restore_due == other.restore_due && one.after_cut == other.after_cut &&
               one.disturbed == other.disturbed && one.resized == other.resized;
    }
};

// What the caller of next_step does now, in its own context (a handler or the frame loop).
enum class TerminalAction : unsigned char {
    none,
    interrupt_write,  // make the frame's write come back at once, even one not yet begun
    restore,          // write the restore (after a cut, the rest of the cut sequence first),
                      // within its wait; then restore_stalled where it missed it, else
                      // restore_done
    queue_restore,    // discard what the driver still holds of the output, and queue the
                      // restore after a cut in its place, at once; then restore_done
    end,              // give the driver back and end by `ending`, as its default action would
    stop,             // give the driver back and let `stop` take effect; then resumed
};

struct TerminalStep {
    TerminalSituation situation;
    TerminalAction action = TerminalAction::none;
};

// The one place that decides. A restore is begun once: an ending signal or a stop that comes
// while it is written is only noted and acted on once it is done; the status is the first
// ending signal's. An event that makes no sense in a phase changes nothing.
TerminalStep next_step(const TerminalSituation& now, const TerminalEvent& event);

// The situation as one number and back; signals 1 to 127.
std::uint32_t packed(const TerminalSituation& situation);
TerminalSituation unpacked(std::uint32_t word);

}  // namespace locomotive
