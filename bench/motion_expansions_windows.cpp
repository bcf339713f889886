// motion_expansions_windows.cpp - the Windows console expands no motions.
// SPDX-License-Identifier: MIT
#include "motion_expansions.hpp"

void report_motion_expansions(std::ostream& out)
{
    out << "tparm calls: none, the Windows console draws every frame whole\n";
}
