// posix_signals.hpp - the terminal put right around interrupts and stops; resizes noticed.
// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include "frame_encoding.hpp"

namespace locomotive {

// From now on SIGINT, SIGQUIT, SIGTERM and SIGHUP first write `restore`, its pad characters
// with it, where standard output can take it within `wait_milliseconds` (a quarter second, or
// longer where a slow line needs it: restore_wait_milliseconds), and give the driver back, then
// take their default action. SIGTSTP, SIGTTIN and SIGTTOU are held until stop_if_asked; SIGCONT
// and SIGWINCH are noted. Signals that are ignored stay ignored. `restore` must stay valid for
// the rest of the run.
void watch_signals(const PaddedView& restore, long wait_milliseconds);

// Where a stop has come since the last call, writes the restore, gives the driver back and
// lets the stop take effect: the process stops here, unless a continue has come since and
// cancelled it. True where a stop had come; the screen may then hold anything.
bool stop_if_asked();

// Whether the process has been continued, or its window resized, since the last call.
bool continued_since_last_asked();
bool resized_since_last_asked();

// Around each frame's write to the terminal. Meanwhile an ending signal or a stop (the driver's
// SIGTTOU for a job in the background that may not write among them) interrupts the write and
// is noted, so that what it cut is known; frame_write_ends acts on one that came while the
// frame was written whole.
void frame_write_begins();
void frame_write_ends();

// After a write of the frame that came back short or interrupted: whether a signal asks to
// end or stop the program now.
bool frame_write_interrupted();

// The frame cut, `sent_any` of it sent: `rest`, which completes what the terminal already has
// of a cut sequence, and the restore are sent within the bounded wait, the driver given back,
// and the signal takes effect. Returns only after a stop, once continued; the rest of the
// frame is never sent.
void act_on_cut_frame(std::string_view rest, bool sent_any);

}  // namespace locomotive
