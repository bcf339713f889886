// posix_signals.hpp - puts the terminal right when an interrupt or stop comes mid-frame.
// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

namespace locomotive {

// What the handlers write to standard output. Both must stay valid for the rest of the run.
struct SignalTexts {
    std::string_view restore;  // before the process ends or stops
    std::string_view resume;   // once a stopped process goes on
};

// From now on SIGINT, SIGQUIT, SIGTERM, SIGHUP and SIGTSTP first write `texts.restore`, where
// standard output can take it within a few milliseconds, then take their default action; a
// stop, once continued, writes `texts.resume`. Signals that are ignored stay ignored.
void restore_terminal_on_signals(const SignalTexts& texts);

// Whether the process has been stopped and continued since the last call.
bool continued_since_last_asked();

}  // namespace locomotive
