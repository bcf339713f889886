// posix_signals.hpp - the terminal given back on every way out: signals turned into the events
// of one state machine (terminal_state.hpp), and its actions carried out.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>

#include "frame_encoding.hpp"

namespace locomotive {

// What gives the terminal back, set once: the restore after a whole frame and after a cut one,
// and how long it waits for a line that does not take it (restore_wait_milliseconds) while the
// line takes none of it. Both texts must stay valid for the rest of the run.
struct TerminalRestores {
    PaddedView whole;
    PaddedView after_cut;
    long wait_milliseconds = 250;
};

// From now on every signal whose default action ends the process (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM sent by another process, SIGSEGV, ... and the real-time
// signals) first gives the terminal back: the restore where anything was written since the last
// one, and the driver as the user had it; then it ends the process as its default would. Signals
// that are ignored stay ignored, and one that has another handler already (a sanitizer's) keeps
// it. SIGTSTP, SIGTTIN and SIGTTOU are held until stop_if_asked, but while a frame is written;
// SIGCONT and SIGWINCH are noted. Only for a terminal.
void watch_signals(const TerminalRestores& restores);

// Between frames: where a stop has come since the last call, gives the terminal back and lets
// the stop take effect: the process stops here, unless a continue has come since and cancelled
// it. True where a stop had come; the screen may then show anything.
bool stop_if_asked();

// What may have changed the screen since the last call: a continue, a frame cut short, a resize.
struct ScreenChanges {
    bool disturbed = false;  // it may show something else than the last frame
    bool resized = false;
};
ScreenChanges take_screen_changes();

// One frame's write to the terminal, from the guard's making to finish. Meanwhile a signal that
// ends or stops the program (also the driver's SIGTTOU for a job in the background that may not
// write) interrupts the write and is noted; finish acts on it.
class FrameWrite {
public:
    FrameWrite();
    FrameWrite(const FrameWrite&) = delete;
    FrameWrite& operator=(const FrameWrite&) = delete;
    FrameWrite(FrameWrite&&) = delete;
    FrameWrite& operator=(FrameWrite&&) = delete;
    ~FrameWrite();  // finishes a write nobody finished, as one written whole

    // After a write a signal interrupted: whether one asks to end or stop the program now.
    static bool interrupted();

    // The write is over, the first `sent` bytes of `frame` on their way. Where it was cut short
    // by a signal: the rest of a sequence it cut, and the restore after a cut, then the signal
    // acts. Where it was whole and a signal came meanwhile: the restore, then the signal acts.
    // Returns only where the program goes on, after a stop once continued; the rest of a cut
    // frame is never sent.
    void finish(const PaddedView& frame, std::size_t sent);

private:
    bool finished_ = false;
};

// Whether `signal_number` is set to be ignored.
bool is_ignored(int signal_number);

}  // namespace locomotive
