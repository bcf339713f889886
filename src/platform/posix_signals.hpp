// posix_signals.hpp - the terminal put right around interrupts and stops; resizes noticed.
// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace locomotive {

// From now on SIGINT, SIGQUIT, SIGTERM and SIGHUP first write `restore`, where standard output
// can take it within a few milliseconds, then take their default action. SIGTSTP is held until
// stop_if_asked; SIGCONT and SIGWINCH are noted. Signals that are ignored stay ignored.
// `restore` must stay valid for the rest of the run.
void watch_signals(std::string_view restore);

// Where a stop has come since the last call, writes the restore and lets the stop take effect:
// the process stops here, unless a continue has come since and cancelled it. True where a stop
// had come; the screen may then hold anything.
bool stop_if_asked();

// Whether the process has been continued, or its window resized, since the last call.
bool continued_since_last_asked();
bool resized_since_last_asked();

}  // namespace locomotive
