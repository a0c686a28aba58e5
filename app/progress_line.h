// SPDX-License-Identifier: MIT
// A line on standard error that follows a long sort, for a person watching it at a terminal: the
// terminal side (its checks, its writes and its signal handlers). What a drawing says is
// progress_text.h.
#ifndef PROGRESS_LINE_H_
#define PROGRESS_LINE_H_

#include "counted_sort.h"
#include "progress_text.h"

// Starts the clock for a sort about to begin. Returns what to hand the sort as its AfterPass, or
// null when no line can be drawn: standard error is not the very terminal that /dev/tty opens
// (the program's controlling terminal; not another terminal, not the master side of a
// pseudo-terminal), is open only for reading, the controlling terminal cannot be opened anew as
// /dev/tty, or its output modes turn a carriage return into something else (OCRNL, ONLRET). Then
// nothing is ever written.
//
// Otherwise, from a second of processor time on, the line is drawn while the program's process
// group is the terminal's foreground, with printable text, blanks and carriage returns alone; a
// drawing never waits for the terminal and never stops the program. Until finishProgressLine(),
// every signal that would end the program blanks the line first, giving up after
// kSignalBlankingWaitsMs, and the catchable stops are held while the sort runs and let in by it
// once the line is blanked. What a user sees under each signal, pause and terminal is the manual
// page's Progress section; GUIDE.md says how each of those is built.
AfterPass startProgressLine();

// Blanks the line if one is shown. Where a write to standard output may wait (a terminal, a pipe
// or a socket, which may lead to the same screen), waits for a paused terminal as that write would
// (obeying every signal and stop), so that the output that follows lands on a clean row.
// Otherwise (a file) never waits: where the terminal cannot take the blank now,
// finishProgressLine() writes it, and until then signals and stops still blank the line first.
void endProgressLine();

// Writes a blank that endProgressLine() could not, waiting as long as the terminal is paused (but
// never from the background), and gives the signals back their earlier actions. For the end of
// the run, after standard output is complete. The cursor is left at the start of the row. What
// the terminal itself moved meanwhile (a row scrolled by a typed Enter, a line wrapped anew when
// the window narrowed) is beyond the reach of a blank and stays.
void finishProgressLine();

// The most a signal's blanking waits for the terminal. With a wait at the end of the run held to
// kWaitHeldForMs at a time, a signal then takes effect within their sum.
inline constexpr int kSignalBlankingWaitsMs = 150;
inline constexpr int kWaitHeldForMs = 20;

#endif  // PROGRESS_LINE_H_
