// motion_expansions.hpp - what frame_write reports of the motions' expansions, by platform.
// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>

// Writes to `out` how many times the platform expands a motion with parameters while the
// controls are decided and while a pass of frames is planned, and the bytes planned a frame.
void report_motion_expansions(std::ostream& out);
