// SPDX-License-Identifier: MIT
#include "progress_line.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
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
// The clock is read at most once per this many inner steps, so that following the sort costs it
// nothing measurable.
constexpr std::int64_t kStepsBetweenLooks = std::int64_t{1} << 20;
// Below 10,000 hours, so that h:mm:ss stays within its field.
constexpr std::int64_t kLongestSeconds = 10000 * 3600 - 1;

// How long the blanking in a signal's handler waits for a terminal that cannot take it now
// (paused by Ctrl-S, or slow) before it gives up: a signal that ends the run must end it at once.
constexpr int kSignalBlankingWaitsMs = 250;

// Every signal whose default action ends the program, besides the real-time ones (added at run
// time, since their numbers are not constants), and SIGTSTP, which stops it.
constexpr int kStandardSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
#if defined(SIGPWR)
    SIGPWR,
#endif
    SIGTSTP,
};
// The ones the terminal sends for a key, which it echoes (as "^C") where the cursor is.
bool echoedByTheTerminal(int signal) {
  return signal == SIGINT || signal == SIGQUIT || signal == SIGTSTP;
}
constexpr std::size_t kEchoColumns = 2;

// Everything the line keeps between drawings. The signal handlers read `shown` and `terminal`:
// both are set before the handlers are installed, `terminal` is closed only after they are
// restored, and `shown` changes in between only with their signals held back, or in a handler.
struct ProgressLine {
  int terminal = -1;  // the controlling terminal, opened anew so that writes to it never block
  nanoseconds startedAt{};
  nanoseconds drawnAt{};
  bool drawnOnce = false;
  std::int64_t nextLookAt = 0;
  volatile std::sig_atomic_t shown = 0;  // columns the drawings may have left on the screen
  struct sigaction previous[NSIG] = {};
  bool handled[NSIG] = {};
  stack_t previousStack = {};
  bool ownStack = false;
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

// The terminal's width in columns, 80 where it does not say.
std::size_t terminalColumns() {
  winsize size{};
  return ioctl(line.terminal, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 ? 80 : size.ws_col;
}

// Columns a drawing may take: one less than the terminal has, so that the cursor never reaches
// the last column and wraps, and at most kWidestProgressLine.
std::size_t drawableColumns(std::size_t width) {
  return std::min(width - 1, kWidestProgressLine);
}

// Whether the program may write on the terminal now: its process group is the terminal's
// foreground. False when the terminal has gone (hung up) or is no longer the controlling one.
bool inForeground() {
#if defined(PROGRESS_LINE_ALWAYS_IN_FOREGROUND)
  return true;  // a test build: as if the foreground had moved just after the check
#else
  return tcgetpgrp(line.terminal) == getpgrp();
#endif
}

// Writes what the terminal can take now, and never waits for it (the descriptor does not block).
// Returns how much it took.
std::size_t writeWithoutWaiting(const char* text, std::size_t length) {
  const ssize_t wrote = write(line.terminal, text, length);
  return wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
}

// Writes all of `text`, waiting while the terminal cannot take it (paused by Ctrl-S, say) for at
// most `limitMs` milliseconds in all. Returns whether all of it was written. Async-signal-safe.
bool writeWaiting(const char* text, std::size_t length, int limitMs) {
  constexpr int kLookAgainMs = 10;
  int waited = 0;  // roughly: the sleeps alone
  while (length > 0) {
    const ssize_t wrote = write(line.terminal, text, length);
    if (wrote > 0) {
      text += wrote;
      length -= static_cast<std::size_t>(wrote);
    } else if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (waited >= limitMs) {
        return false;
      }
      // In slices, so that the bound holds however a sleep ends.
      constexpr timespec kSlice{0, kLookAgainMs * 1'000'000};
      nanosleep(&kSlice, nullptr);
      waited += kLookAgainMs;
    } else if (wrote == 0 || errno != EINTR) {
      return false;
    }
  }
  return true;
}

// Appends "\r" and blanks over `columns` columns to `out`, at `length`.
void appendBlanking(char* out, std::size_t& length, std::size_t columns) {
  out[length++] = '\r';
  std::memset(out + length, ' ', columns);
  length += columns;
  out[length++] = '\r';
}

// Room for the longest write: a drawing (the blanking of the widest line, then a new one) or the
// blanking of a drawing and of the terminal's echo after it.
constexpr std::size_t kLongestWrite = 3 + 2 * kWidestProgressLine + kEchoColumns;

// Blanks what may be shown (within the terminal's width: a blank in the last column is safe, since
// the carriage return after it keeps the cursor from wrapping), then writes `text` from the line's
// start. Never waits.
void draw(std::string_view text, std::size_t width) {
  char out[kLongestWrite];
  std::size_t length = 0;
  const std::size_t shown = static_cast<std::size_t>(line.shown);
  if (shown > text.size()) {
    appendBlanking(out, length, std::min(shown, width));
  } else {
    out[length++] = '\r';
  }
  if (!text.empty()) {  // an empty view may have no data at all
    std::memcpy(out + length, text.data(), text.size());
    length += text.size();
  }
  const std::size_t wrote = writeWithoutWaiting(out, length);
  line.shown = static_cast<std::sig_atomic_t>(
      columnsShownAfterDrawing(shown, text.size(),
                               wrote == 0        ? DrawingWritten::kNothing
                               : wrote == length ? DrawingWritten::kAll
                                                 : DrawingWritten::kPart));
}

// Blanks the line where it is shown and may be written, `extra` columns further than drawn, waiting
// for a terminal that cannot take it now as writeWaiting() does, and puts the cursor back at the
// start of the row. Returns whether nothing of the line can be left on the screen.
// Async-signal-safe.
bool clearLine(std::size_t extra, int limitMs) {
  if (line.shown <= 0) {
    return true;
  }
  if (!inForeground()) {
    return false;
  }
  const std::size_t width = terminalColumns();
  char out[kLongestWrite];
  std::size_t length = 0;
  appendBlanking(out, length, std::min(static_cast<std::size_t>(line.shown) + extra, width));
  // Anything of it beyond the width is gone (a terminal that clips) or on another row (one that
  // wraps its lines anew), where no blank in this row can reach.
  if (!writeWaiting(out, length, limitMs)) {
    return false;
  }
  line.shown = 0;
  return true;
}

void onSignal(int signal) {
  const int savedErrno = errno;
  clearLine(echoedByTheTerminal(signal) ? kEchoColumns : 0, kSignalBlankingWaitsMs);
  // The default action, as if the handler had not been there: the program ends by the signal,
  // so that its parent sees how it ended, or stops for SIGTSTP until it is continued.
  struct sigaction original = {};
  struct sigaction defaultAction = {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signal, &defaultAction, &original);
  // A fault raised again here ends the program as the fault would have, core dump and all.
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

// The handled signals, and SIGTTOU: held, it cannot stop the program for a write to the terminal
// made just after the program left the foreground (with `stty tostop`); the write then lands
// from the background, one short line, instead of stopping the sort.
sigset_t heldWhileWriting() {
  sigset_t held;
  sigemptyset(&held);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (line.handled[signal]) {
      sigaddset(&held, signal);
    }
  }
  sigaddset(&held, SIGTTOU);
  return held;
}

// Keeps the handlers away while the sort's thread changes what they read, and SIGTTOU away from
// its writes.
class SignalsHeldBack {
 public:
  SignalsHeldBack() {
    const sigset_t held = heldWhileWriting();
    sigprocmask(SIG_BLOCK, &held, &before_);
  }
  ~SignalsHeldBack() { sigprocmask(SIG_SETMASK, &before_, nullptr); }
  SignalsHeldBack(const SignalsHeldBack&) = delete;
  SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

 private:
  sigset_t before_;
};

void drawProgress(std::int64_t stepsDone, std::int64_t stepsInAll, nanoseconds now) {
  const SignalsHeldBack held;
  if (!inForeground()) {
    return;
  }
  const std::size_t width = terminalColumns();
  const ProgressText text =
      progressText(stepsDone, stepsInAll, now - line.startedAt, drawableColumns(width));
  if (text.length == 0 && line.shown == 0) {
    return;
  }
  draw(text.view(), width);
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
  drawProgress(stepsDone, stepsInAll, now);
  line.drawnOnce = true;
  line.drawnAt = now;
}

// Where the handler runs: a stack of its own, so that a fault from a stack that has run out can
// still blank the line.
alignas(16) char signalStack[1 << 16];

void installHandler(int signal) {
  // Only a signal left to its default action: one the program was started with ignored (as a
  // shell does for a background job without job control) stays ignored, and one the runtime
  // handles (a sanitizer's fault handler, say) stays its.
  if (sigaction(signal, nullptr, &line.previous[signal]) != 0 ||
      (line.previous[signal].sa_flags & SA_SIGINFO) != 0 ||
      line.previous[signal].sa_handler != SIG_DFL) {
    return;
  }
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigfillset(&action.sa_mask);  // every other handled signal waits; holding all is simplest
  action.sa_flags = SA_RESTART | SA_ONSTACK;
  line.handled[signal] = sigaction(signal, &action, nullptr) == 0;
}

void handleSignals() {
  stack_t own = {};
  own.ss_sp = signalStack;
  own.ss_size = sizeof signalStack;
  line.ownStack = sigaltstack(&own, &line.previousStack) == 0;
  for (const int signal : kStandardSignals) {
    installHandler(signal);
  }
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
    installHandler(signal);
  }
}

void restoreSignals() {
  for (int signal = 1; signal < NSIG; ++signal) {
    if (line.handled[signal]) {
      sigaction(signal, &line.previous[signal], nullptr);
      line.handled[signal] = false;
    }
  }
  if (line.ownStack) {
    sigaltstack(&line.previousStack, nullptr);
    line.ownStack = false;
  }
}

bool mayWriteStandardError() {
  const int flags = fcntl(STDERR_FILENO, F_GETFL);
  return flags >= 0 && ((flags & O_ACCMODE) == O_WRONLY || (flags & O_ACCMODE) == O_RDWR);
}

// Whether a carriage return on the terminal returns to the start of the row: not where the
// terminal's output modes turn it into a newline (OCRNL) or drop it (ONLRET).
bool returnsToTheRowsStart(int terminal) {
  termios modes{};
  if (tcgetattr(terminal, &modes) != 0) {
    return false;
  }
  return (modes.c_oflag & OPOST) == 0 || (modes.c_oflag & (OCRNL | ONLRET)) == 0;
}

}  // namespace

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
  // Standard error must be the controlling terminal, which tcgetpgrp() answers only for that one.
  if (isatty(STDERR_FILENO) == 0 || tcgetpgrp(STDERR_FILENO) < 0 || !mayWriteStandardError()) {
    return nullptr;
  }
  // A description of its own, so that a drawing can be skipped instead of waited for without
  // changing how standard error behaves for anything else that shares it (its O_NONBLOCK flag is
  // the shell's too). /dev/tty opens the controlling terminal whoever owns its device file, as
  // after `su` in another user's terminal.
  line.terminal = open("/dev/tty", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (line.terminal < 0) {
    return nullptr;
  }
  if (!returnsToTheRowsStart(line.terminal)) {
    close(line.terminal);
    line.terminal = -1;
    return nullptr;
  }
  line.startedAt = processorTime();
  line.nextLookAt = kStepsBetweenLooks;
  line.drawnOnce = false;
  line.shown = 0;
  handleSignals();
  return followSort;
}

namespace {

void closeProgressLine() {
  {
    const SignalsHeldBack held;
    restoreSignals();
  }
  close(line.terminal);
  line.terminal = -1;
}

}  // namespace

void endProgressLine() {
  if (line.terminal < 0) {
    return;
  }
  bool blanked = false;
  {
    const SignalsHeldBack held;
    blanked = clearLine(0, 0);
  }
  // Where the terminal cannot take the blank now, it is written by finishProgressLine(), and the
  // handlers stay until then, so that a signal meanwhile still blanks the line.
  if (blanked) {
    closeProgressLine();
  }
}

void finishProgressLine() {
  if (line.terminal < 0) {
    return;
  }
  // Signals are held for one short try at a time, with SIGTTOU: a write made just after the
  // program left the foreground must not stop it, and a wait for a paused terminal must not keep
  // a signal from ending the run for longer than a try.
  for (;;) {
    bool over = false;
    {
      const SignalsHeldBack held;
      over = clearLine(0, 100) || !inForeground();  // never from the background
    }
    if (over) {
      break;
    }
  }
  closeProgressLine();
}
