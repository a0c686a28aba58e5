// SPDX-License-Identifier: MIT
#include "progress_text.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

using std::chrono::nanoseconds;

// Below 10,000 hours, so that h:mm:ss stays within its field.
constexpr std::int64_t kLongestSeconds = 10000 * 3600 - 1;

// A drawing of at most `room` characters, made in `out`; once a part does not fit, `fits` is false
// and nothing more is added.
struct Builder {
  char* out;
  std::size_t room;
  std::size_t length = 0;
  bool fits = true;

  Builder& operator<<(std::string_view text) {
    if (fits && text.size() <= room - length) {
      std::memcpy(out + length, text.data(), text.size());
      length += text.size();
    } else {
      fits = false;
    }
    return *this;
  }
  Builder& operator<<(std::int64_t number) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return *this << std::string_view(digits, static_cast<std::size_t>(end - digits));
  }
};

// "m:ss", or "h:mm:ss" from an hour on.
struct Duration {
  std::int64_t seconds;
};

Builder& operator<<(Builder& out, Duration duration) {
  const std::int64_t s = duration.seconds;
  const auto twoDigits = [&](std::int64_t value) -> Builder& {
    return out << (value < 10 ? "0" : "") << value;
  };
  if (s >= 3600) {
    out << s / 3600 << ":";
    twoDigits(s / 60 % 60) << ":";
  } else {
    out << s / 60 << ":";
  }
  return twoDigits(s % 60);
}

}  // namespace

ProgressText progressText(std::int64_t stepsDone, std::int64_t stepsInAll, nanoseconds ran,
                          std::size_t columns) {
  const std::int64_t all = std::max<std::int64_t>(stepsInAll, 1);
  const std::int64_t done = std::clamp<std::int64_t>(stepsDone, 0, all);
  const auto percent =
      static_cast<std::int64_t>(100.0 * static_cast<double>(done) / static_cast<double>(all));
  const std::int64_t elapsed = std::clamp<std::int64_t>(
      std::chrono::duration_cast<std::chrono::seconds>(ran).count(), 0, kLongestSeconds);
  // Every inner step costs about the same, so the steps still to do tell the time still to take.
  // In floating point, clamped before it becomes an integer again: early in a long sort the
  // product is far beyond any integer type.
  const double secondsPerStep = std::chrono::duration<double>(ran).count() /
                                static_cast<double>(std::max<std::int64_t>(done, 1));
  const double leftSeconds = secondsPerStep * static_cast<double>(all - done);
  const std::int64_t left =
      done == 0 ? kLongestSeconds
                : static_cast<std::int64_t>(std::clamp(leftSeconds, 0.0, double{kLongestSeconds}));

  ProgressText result;
  const std::size_t room = std::min(columns, kWidestProgressLine);
  const auto attempt = [&](auto&&... parts) {
    if (result.length != 0) {
      return;
    }
    Builder out{result.text, room};
    (out << ... << parts);
    if (out.fits) {
      result.length = out.length;
    }
  };
  attempt("Sorting: ", percent, "%, ", Duration{elapsed}, " elapsed, ", Duration{left}, " left");
  attempt("Sorting: ", percent, "%, ", Duration{left}, " left");
  attempt("Sorting: ", percent, "%");
  attempt(percent, "%");
  return result;
}

std::size_t drawableColumns(std::size_t width) {
  return width == 0 ? 0 : std::min(width - 1, kWidestProgressLine);
}

std::size_t columnsShownAfterDrawing(std::size_t shownBefore, std::size_t drawn,
                                     DrawingWritten written) {
  switch (written) {
    case DrawingWritten::kAll:
      return drawn;
    case DrawingWritten::kPart:
      // Cut short: the screen may hold any part of the old drawing and of the new one.
      return std::max(shownBefore, drawn);
    case DrawingWritten::kNothing:
      break;
  }
  return shownBefore;
}
