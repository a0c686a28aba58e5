// SPDX-License-Identifier: MIT
// A line on standard error that follows a long sort, for a person watching it at a terminal.
#ifndef PROGRESS_LINE_H_
#define PROGRESS_LINE_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "counted_sort.h"

// Starts the clock for a sort about to begin. Returns what to hand the sort as its AfterPass, or
// null when no line can be drawn: standard error is not the program's controlling terminal (a
// terminal of another session, or none), is open only for reading, the controlling terminal
// cannot be opened anew as /dev/tty, or its output modes turn a carriage return into something
// else (OCRNL, ONLRET). Then nothing is ever written.
//
// Once the sort has run for a second of processor time, the line shows the share of the inner
// steps done, the time the sort has run and about how long is left, redrawn a few times a second
// from the first column of the cursor's row (so text someone else left on that row is written
// over, and blanked at the end). It is drawn only while the program's process group is the
// terminal's foreground, with nothing but printable text, blanks and carriage returns, never wider
// than one column less than the terminal nor than kWidestProgressLine. A drawing never waits for a
// terminal that cannot take it now (paused by Ctrl-S): it is skipped. Its writes cannot stop the
// program by SIGTTOU. A sort that ends sooner writes nothing at all. Another program writing to
// the same terminal meanwhile (a filter's own output, say) may find a drawing within its text.
//
// While the line can be drawn, every signal whose default action ends the program (SIGINT,
// SIGTERM, SIGHUP, SIGUSR1, SIGALRM, the real-time signals, ...) blanks it and then ends the
// program by the same signal; a fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS)
// is raised again with its default action, so the exit status and any core dump stay what they
// were. SIGTSTP blanks it and stops the program, and the line comes back at the next drawing once
// it is continued. For the signals of keys (Ctrl-C, Ctrl-\, Ctrl-Z) the blanking also covers the
// terminal's echo of the key after the line. A signal's blanking waits at most a quarter of a
// second for a paused or slow terminal, and then gives up, so that the signal takes effect at
// once. Signals that were ignored when the sort began stay ignored. SIGKILL cannot be caught, so
// an end by it (also a CPU limit whose soft and hard limits are equal) leaves the line.
AfterPass startProgressLine();

// Blanks the line if one is shown, without waiting. Where the terminal cannot take the blank now
// (paused), finishProgressLine() writes it, and until then signals still blank the line.
void endProgressLine();

// Writes a blank that endProgressLine() could not, waiting as long as the terminal is paused (but
// never from the background), and gives the signals back their earlier actions. For the end of
// the run, after standard output is complete. The cursor is left at the start of the row. What
// the terminal itself moved meanwhile (a row scrolled by a typed Enter, a line wrapped anew when
// the window narrowed) is beyond the reach of a blank and stays.
void finishProgressLine();

// The widest a drawing ever is, so that narrowing a window seldom re-wraps an old one.
inline constexpr std::size_t kWidestProgressLine = 40;

// The text of one drawing, in a buffer of its own so that making it allocates nothing.
struct ProgressText {
  char text[kWidestProgressLine];
  std::size_t length = 0;
  std::string_view view() const { return {text, length}; }
};

// The longest of "Sorting: 46%, 0:14 elapsed, 0:16 left", "Sorting: 46%, 0:16 left",
// "Sorting: 46%" and "46%" that fits in `columns` (and in kWidestProgressLine); empty when none
// does. Times are m:ss, or h:mm:ss from an hour on; the time left is worked out from the steps
// still to do at the rate so far, and held below 10,000 hours, so any figures give a line.
ProgressText progressText(std::int64_t stepsDone, std::int64_t stepsInAll,
                          std::chrono::nanoseconds ran, std::size_t columns);

// How much of a drawing's write the terminal took.
enum class DrawingWritten { kAll, kPart, kNothing };

// The columns that may still show something of the line after a drawing `drawn` columns wide
// was written over one of `shownBefore` columns: the new width when all of it was written, the
// wider of the two when the write was cut short (any part of either may be on the screen), the
// old width when nothing was written. What the final blanking covers.
std::size_t columnsShownAfterDrawing(std::size_t shownBefore, std::size_t drawn,
                                     DrawingWritten written);

#endif  // PROGRESS_LINE_H_
