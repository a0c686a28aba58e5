// SPDX-License-Identifier: MIT
// The text of the progress line and the arithmetic of what it leaves on the screen: pure
// functions of their arguments, with no terminal, clock or signal in sight, so that they can be
// tested on their own. The terminal side is progress_line.h.
#ifndef PROGRESS_TEXT_H_
#define PROGRESS_TEXT_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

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

// Columns a drawing may take on a terminal `width` columns wide: one less, so that the cursor
// never reaches the last column and wraps, and at most kWidestProgressLine. None where the width
// is unknown (0): a guess could wrap every drawing onto a row of its own.
std::size_t drawableColumns(std::size_t width);

// How much of a drawing's write the terminal took.
enum class DrawingWritten { kAll, kPart, kNothing };

// The columns that may still show something of the line after a drawing `drawn` columns wide
// was written over one of `shownBefore` columns: the new width when all of it was written, the
// wider of the two when the write was cut short (any part of either may be on the screen), the
// old width when nothing was written. What the final blanking covers.
std::size_t columnsShownAfterDrawing(std::size_t shownBefore, std::size_t drawn,
                                     DrawingWritten written);

#endif  // PROGRESS_TEXT_H_
