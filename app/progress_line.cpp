// SPDX-License-Identifier: MIT
#include "progress_line.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <iterator>

namespace {

using std::chrono::nanoseconds;

constexpr nanoseconds kQuietFor = std::chrono::seconds(1);
constexpr nanoseconds kRedrawEvery = std::chrono::milliseconds(250);
// The clock is read at most once per this many inner steps (about a millisecond of sorting for
// the scalar loop, far less for a vector scan), so following the sort costs it nothing
// measurable.
constexpr std::int64_t kStepsBetweenLooks = std::int64_t{1} << 20;
// Below 10,000 hours, so that h:mm:ss stays within its field.
constexpr std::int64_t kLongestSeconds = 10000 * 3600 - 1;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGTSTP};

// Everything the line keeps between drawings. The signal handlers read `shown` and `terminal`,
// which the sort's thread changes only with those signals blocked.
struct ProgressLine {
  int terminal = -1;  // standard error's terminal, opened anew so that writes to it never block
  nanoseconds startedAt{};
  nanoseconds drawnAt{};
  bool drawnOnce = false;
  std::int64_t nextLookAt = 0;
  volatile std::sig_atomic_t shown = 0;  // columns the drawings may have left on the screen
  struct sigaction previous[std::size(kSignals)] = {};
  bool handled[std::size(kSignals)] = {};
};

ProgressLine line;

// Processor time, so that a stopped sort (Ctrl-Z, SIGSTOP) does not count as sorting.
nanoseconds processorTime() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + nanoseconds(now.tv_nsec);
}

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

// Columns a drawing may take: one less than the terminal has (80 where it does not say), so
// that the cursor never reaches the last column and wraps, and at most kWidestProgressLine.
std::size_t drawableColumns() {
  winsize size{};
  const std::size_t width =
      ioctl(line.terminal, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 ? 80 : size.ws_col;
  return std::min(width - 1, kWidestProgressLine);
}

// Whether the program may write on the terminal now: it is in the terminal's foreground, or the
// terminal is not its controlling one (which has no foreground to ask about).
bool inForeground() {
  const pid_t foreground = tcgetpgrp(line.terminal);
  return foreground == -1 || foreground == getpgrp();
}

// Writes what the terminal can take now, and never waits for it (the descriptor does not block).
// Async-signal-safe.
std::size_t writeWithoutWaiting(const char* text, std::size_t length) {
  const ssize_t wrote = write(line.terminal, text, length);
  return wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
}

// Writes "\r", `text`, blanks over whatever of an earlier drawing it does not cover, and, when
// `back` is set, a carriage return so that the cursor ends where the line began. Within `columns`
// in all. Async-signal-safe.
void overwrite(std::string_view text, std::size_t columns, bool back) {
  char out[2 + kWidestProgressLine];
  std::size_t length = 0;
  out[length++] = '\r';
  if (!text.empty()) {  // an empty view may have no data at all
    std::memcpy(out + length, text.data(), text.size());
    length += text.size();
  }
  const std::size_t cover = std::min(static_cast<std::size_t>(line.shown), columns);
  const std::size_t blanks = cover > text.size() ? cover - text.size() : 0;
  std::memset(out + length, ' ', blanks);
  length += blanks;
  if (back) {
    out[length++] = '\r';
  }
  const std::size_t wrote = writeWithoutWaiting(out, length);
  if (wrote == length) {
    line.shown = static_cast<std::sig_atomic_t>(back ? 0 : text.size());
  } else if (wrote > 1) {  // a drawing cut short may have left more on the screen than before
    line.shown = static_cast<std::sig_atomic_t>(
        std::max(static_cast<std::size_t>(line.shown), std::min(wrote - 1, columns)));
  }
}

// Blanks the line where it is shown and may be written. Async-signal-safe.
void clearLine() {
  if (line.shown > 0 && inForeground()) {
    overwrite({}, drawableColumns(), true);
  }
}

void onSignal(int signal) {
  const int savedErrno = errno;
  clearLine();
  // The default action, as if the handler had not been there: the program ends by the signal,
  // so that its parent sees how it ended, or stops for SIGTSTP until it is continued.
  struct sigaction original = {};
  struct sigaction defaultAction = {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signal, &defaultAction, &original);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signal);
  sigprocmask(SIG_UNBLOCK, &just, nullptr);
  raise(signal);
  // Only SIGTSTP returns here, once the program is continued.
  sigprocmask(SIG_BLOCK, &just, nullptr);
  sigaction(signal, &original, nullptr);
  errno = savedErrno;
}

// Keeps the handlers away while the sort's thread changes what they read.
class SignalsHeldBack {
 public:
  SignalsHeldBack() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : kSignals) {
      sigaddset(&held, signal);
    }
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeldBack() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeldBack(const SignalsHeldBack&) = delete;
  SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

 private:
  sigset_t before_;
};

void draw(std::int64_t stepsDone, std::int64_t stepsInAll, nanoseconds now) {
  const SignalsHeldBack held;
  if (!inForeground()) {
    return;
  }
  const std::size_t columns = drawableColumns();
  const ProgressText text = progressText(stepsDone, stepsInAll, now - line.startedAt, columns);
  if (text.length == 0 && line.shown == 0) {
    return;
  }
  overwrite(text.view(), columns, false);
}

void followSort(std::int64_t stepsDone, std::int64_t stepsInAll) {
  if (stepsDone < line.nextLookAt) {
    return;
  }
  line.nextLookAt = stepsDone + kStepsBetweenLooks;
  const nanoseconds now = processorTime();
  if (now - line.startedAt < kQuietFor || (line.drawnOnce && now - line.drawnAt < kRedrawEvery) ||
      stepsDone >= stepsInAll) {
    return;
  }
  draw(stepsDone, stepsInAll, now);
  line.drawnOnce = true;
  line.drawnAt = now;
}

void handleSignals() {
  for (std::size_t k = 0; k < std::size(kSignals); ++k) {
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals) {
      sigaddset(&action.sa_mask, signal);
    }
    action.sa_flags = SA_RESTART;
    // A signal the program was started with ignored (as a shell does for a background job
    // without job control) stays ignored.
    if (sigaction(kSignals[k], nullptr, &line.previous[k]) == 0 &&
        line.previous[k].sa_handler != SIG_IGN) {
      line.handled[k] = sigaction(kSignals[k], &action, nullptr) == 0;
    }
  }
}

void restoreSignals() {
  for (std::size_t k = 0; k < std::size(kSignals); ++k) {
    if (line.handled[k]) {
      sigaction(kSignals[k], &line.previous[k], nullptr);
      line.handled[k] = false;
    }
  }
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

AfterPass startProgressLine() {
  if (isatty(STDERR_FILENO) == 0) {
    return nullptr;
  }
  // A description of its own, so that a drawing can be skipped instead of waited for without
  // changing how standard error behaves for anything else that shares it. Where there is none to
  // be had (no /proc), no line is drawn rather than one that could hold up the sort.
  line.terminal = open("/proc/self/fd/2", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (line.terminal < 0) {
    return nullptr;
  }
  line.startedAt = processorTime();
  line.nextLookAt = kStepsBetweenLooks;
  line.drawnOnce = false;
  line.shown = 0;
  handleSignals();
  return followSort;
}

void endProgressLine() {
  if (line.terminal < 0) {
    return;
  }
  {
    const SignalsHeldBack held;
    clearLine();
    restoreSignals();
  }
  close(line.terminal);
  line.terminal = -1;
}
