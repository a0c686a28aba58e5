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
// Once the sort has run for a second of processor time, the line shows the share of the inner
// steps done, the time the sort has run and about how long is left, redrawn a few times a second
// from the first column of the cursor's row (so text someone else left on that row is written
// over, and blanked at the end). It is drawn only while the program's process group is the
// terminal's foreground, with nothing but printable text, blanks and carriage returns, never wider
// than one column less than the terminal nor than kWidestProgressLine, and not at all where the
// terminal gives its width as 0. A drawing never waits for a terminal that cannot take it now
// (paused by Ctrl-S): it is skipped. Its writes cannot stop the program by SIGTTOU. A sort that
// ends sooner writes nothing at all. Another program writing to the same terminal meanwhile (a
// filter's own output, say) may find a drawing within its text.
//
// While the line can be drawn, every signal whose default action ends the program (SIGINT,
// SIGTERM, SIGHUP, SIGUSR1, SIGALRM, the real-time signals, ...) blanks it and then ends the
// program by the same signal; a fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS)
// is raised again with its default action, so the exit status and any core dump stay what they
// were. A catchable stop (SIGTSTP, SIGTTIN, SIGTTOU) is held while the sort runs: within a few
// milliseconds (or at the end of a pass that takes longer) the sort blanks the line and lets it in,
// and the program stops, unless a SIGCONT has come meanwhile, which discards it as the system
// discards any waiting stop; the line comes back at the next drawing once it is continued. Once the
// sort is over, a stop takes effect at once. For the signals of keys (Ctrl-C, Ctrl-\, Ctrl-Z) the
// blanking also covers the terminal's echo of the key after the line. A signal's blanking gives up
// on a paused or slow terminal after kSignalBlankingWaitsMs, so that every signal takes effect
// within a quarter of a second wherever the run is. Signals that were ignored (or stops that were
// held) when the sort began stay so.
//
// What can leave the line: SIGKILL and SIGSTOP, which no program can catch (also a CPU limit whose
// soft and hard limits are equal); the C library's own signals (32 and 33 on Linux), which a
// program may not handle; and any signal while the terminal is paused, whose blank is given up.
AfterPass startProgressLine();

// Blanks the line if one is shown. Where standard output is the same terminal, waits for a
// paused terminal as a write of the output would (obeying every signal), so that the output that
// follows lands on a clean row. Otherwise never waits: where the terminal cannot take the blank
// now, finishProgressLine() writes it, and until then signals still blank the line.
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
