// SPDX-License-Identifier: MIT
// A line on standard error that follows a long sort, for a person watching it at a terminal.
#ifndef PROGRESS_LINE_H_
#define PROGRESS_LINE_H_

#include "counted_sort.h"

// Starts the clock for a sort about to begin. Returns what to hand the sort as its AfterPass, or
// null when standard error is not a terminal: then nothing is ever written.
//
// Once the sort has run for a second, the line shows the share of the inner steps done, the time
// elapsed and about how long is left, redrawn in place a few times a second. A sort that ends
// sooner writes nothing at all.
AfterPass startProgressLine();

// Clears the line if one was drawn, leaving the cursor where it was before the sort began, so
// that the screen holds just what it would hold without the line.
void endProgressLine();

#endif  // PROGRESS_LINE_H_
