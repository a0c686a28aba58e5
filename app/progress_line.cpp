// SPDX-License-Identifier: MIT
#include "progress_line.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "standard_error.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kQuietFor = std::chrono::seconds(1);
constexpr auto kRedrawEvery = std::chrono::milliseconds(250);
// The clock is read at most once per this many inner steps (well under a millisecond of sorting
// even for the scalar loop), so following the sort costs it nothing measurable.
constexpr std::int64_t kStepsBetweenLooks = std::int64_t{1} << 20;

constexpr char kClearToEndOfLine[] = "\033[K";

Clock::time_point started;
Clock::time_point drawnAt;
std::int64_t nextLookAt = 0;
bool drawn = false;

// "m:ss", or "h:mm:ss" from an hour on.
void formatDuration(char* out, std::size_t size, Clock::duration duration) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
  if (seconds >= 3600) {
    std::snprintf(out, size, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(out, size, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
}

// Columns of the terminal, or 0 when it does not say.
std::size_t terminalWidth() {
  winsize size{};
  return ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

void draw(std::int64_t stepsDone, std::int64_t stepsInAll, Clock::time_point now) {
  const Clock::duration elapsed = now - started;
  // Every inner step costs about the same, so the steps still to do tell the time still to take.
  const double share = static_cast<double>(stepsDone) / static_cast<double>(stepsInAll);
  const auto left = std::chrono::duration_cast<Clock::duration>(elapsed * ((1 - share) / share));
  char elapsedText[32];
  char leftText[32];
  formatDuration(elapsedText, sizeof elapsedText, elapsed);
  formatDuration(leftText, sizeof leftText, left);

  char line[128];
  const int formatted =
      std::snprintf(line, sizeof line - sizeof kClearToEndOfLine,
                    "\rSorting: %d%% of the steps done, %s elapsed, about %s left",
                    static_cast<int>(share * 100), elapsedText, leftText);
  if (formatted <= 0) {
    return;
  }
  std::size_t length =
      std::min(static_cast<std::size_t>(formatted), sizeof line - sizeof kClearToEndOfLine - 1);
  // A line wider than the terminal would wrap, and the carriage return could not take it back.
  // The carriage return takes no column, so `width` characters fill all but the last column.
  const std::size_t width = terminalWidth();
  if (width > 1 && length > width) {
    length = width;
  }
  std::memcpy(line + length, kClearToEndOfLine, sizeof kClearToEndOfLine);
  writeToStandardError(line, length + sizeof kClearToEndOfLine - 1);
  drawn = true;
  drawnAt = now;
}

void followSort(std::int64_t stepsDone, std::int64_t stepsInAll) {
  if (stepsDone < nextLookAt) {
    return;
  }
  nextLookAt = stepsDone + kStepsBetweenLooks;
  const Clock::time_point now = Clock::now();
  if (now - started < kQuietFor || (drawn && now - drawnAt < kRedrawEvery) ||
      stepsDone >= stepsInAll) {
    return;
  }
  draw(stepsDone, stepsInAll, now);
}

}  // namespace

AfterPass startProgressLine() {
  if (isatty(STDERR_FILENO) == 0) {
    return nullptr;
  }
  started = Clock::now();
  nextLookAt = kStepsBetweenLooks;
  drawn = false;
  return followSort;
}

void endProgressLine() {
  if (drawn) {
    constexpr char kClear[] = "\r\033[K";
    writeToStandardError(kClear, sizeof kClear - 1);
    drawn = false;
  }
}
