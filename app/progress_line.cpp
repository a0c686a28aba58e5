// SPDX-License-Identifier: MIT
// The progress line's terminal side. Two kinds of code live here: what the sort's thread runs
// (the checks at the start, followSort and the drawings, the blank at the end), and what a signal
// handler runs (onSignal and everything it calls: clearLine, writeWaiting, inForeground,
// terminalColumns), which must be async-signal-safe and touch nothing but `line.terminal` and
// `line.shown`. The catchable stops have no handler: they are held, and the sort's thread lets
// them in (takeAWaitingStop).
#include "progress_line.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

namespace {

using std::chrono::nanoseconds;

constexpr nanoseconds kQuietFor = std::chrono::seconds(1);
constexpr nanoseconds kRedrawEvery = std::chrono::milliseconds(250);
// How often the sort looks at a clock, in inner steps. The look is at a coarse clock, which
// costs no system call; the processor clock, which does, is read only when a drawing may be due.
constexpr std::int64_t kStepsBetweenLooks = std::int64_t{1} << 20;
// How often a look asks whether a stop waits, which costs a system call.
constexpr nanoseconds kLookForStopsEvery = std::chrono::milliseconds(1);

// Every signal whose default action ends the program, besides the real-time ones (added at run
// time, since their numbers are not constants).
constexpr int kStandardSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS,
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
#if defined(SIGPWR)
    SIGPWR,
#endif
};
constexpr int kCatchableStops[] = {SIGTSTP, SIGTTIN, SIGTTOU};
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
  bool blankBeforeOutput = false;        // standard output's writes may wait on the terminal
  nanoseconds startedAt{};               // processor time
  nanoseconds nextLookDueAt{};           // coarse clock: the processor clock is not read before
  std::int64_t nextLookAt = 0;           // inner steps
  nanoseconds nextStopLookDueAt{};       // coarse clock
  volatile std::sig_atomic_t shown = 0;  // columns the drawings may have left on the screen
  // The columns of the last blank written: where the terminal was paused, a key that raises a
  // signal (Ctrl-C, Ctrl-\) throws away the output it still holds, that blank with it.
  volatile std::sig_atomic_t lastBlanked = 0;
  struct sigaction previous[NSIG] = {};
  bool handled[NSIG] = {};
  sigset_t heldStops = {};  // the stops held while the sort runs
  bool stopsHeld = false;
  stack_t previousStack = {};
  bool ownStack = false;
};

ProgressLine line;

nanoseconds timeOf(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return std::chrono::seconds(now.tv_sec) + nanoseconds(now.tv_nsec);
}

// Processor time, so that a stopped sort (Ctrl-Z, SIGSTOP) does not count as sorting.
nanoseconds processorTime() {
  return timeOf(CLOCK_PROCESS_CPUTIME_ID);
}

// Real time to a few milliseconds, read without a system call. Never runs slower than the
// processor clock of a single thread, so it can tell when that one may have reached a time.
nanoseconds coarseTime() {
#if defined(CLOCK_MONOTONIC_COARSE)
  return timeOf(CLOCK_MONOTONIC_COARSE);
#else
  return timeOf(CLOCK_MONOTONIC);
#endif
}

// The terminal's width in columns; 0 where it does not say.
std::size_t terminalColumns() {
  winsize size{};
  return ioctl(line.terminal, TIOCGWINSZ, &size) != 0 ? 0 : size.ws_col;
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
// most `limitMs` milliseconds of real time. Returns whether all of it was written.
// Async-signal-safe.
bool writeWaiting(const char* text, std::size_t length, int limitMs) {
  const nanoseconds giveUpAt = timeOf(CLOCK_MONOTONIC) + std::chrono::milliseconds(limitMs);
  while (length > 0) {
    const ssize_t wrote = write(line.terminal, text, length);
    if (wrote > 0) {
      text += wrote;
      length -= static_cast<std::size_t>(wrote);
    } else if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (timeOf(CLOCK_MONOTONIC) >= giveUpAt) {
        return false;
      }
      constexpr timespec kLookAgainIn{0, 5'000'000};
      nanosleep(&kLookAgainIn, nullptr);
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

// The columns a blank over `columns` may reach on a terminal `width` wide (0: unknown). Anything
// beyond the width is gone (a terminal that clips) or on another row (one that wraps its lines
// anew), where no blank in this row can reach.
std::size_t blankable(std::size_t columns, std::size_t width) {
  return width == 0 ? columns : std::min(columns, width);
}

// Blanks what may be shown (within the terminal's width: a blank in the last column is safe, since
// the carriage return after it keeps the cursor from wrapping), then writes `text` from the line's
// start. Never waits.
void draw(std::string_view text, std::size_t width) {
  char out[kLongestWrite];
  std::size_t length = 0;
  const std::size_t shown = static_cast<std::size_t>(line.shown);
  if (shown > text.size()) {
    appendBlanking(out, length, blankable(shown, width));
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

// Blanks the line where it is shown and may be written, `extra` columns further than drawn and
// at least the row's drawable width (keys typed ahead during the sort are echoed after the
// drawing), waiting for a terminal that cannot take it now as writeWaiting() does, and puts the
// cursor back at the start of the row. Returns whether nothing of the line can be left on the
// screen. Async-signal-safe.
bool clearLine(std::size_t extra, int limitMs) {
  if (line.shown <= 0) {
    return true;
  }
  if (!inForeground()) {
    return false;
  }
  const std::size_t width = terminalColumns();
  const std::size_t columns = blankable(
      std::max(static_cast<std::size_t>(line.shown) + extra, drawableColumns(width)), width);
  char out[kLongestWrite];
  std::size_t length = 0;
  appendBlanking(out, length, columns);
  if (!writeWaiting(out, length, limitMs)) {
    return false;
  }
  line.shown = 0;
  line.lastBlanked = static_cast<std::sig_atomic_t>(columns);
  return true;
}

void onSignal(int signal) {
  const int savedErrno = errno;
  const bool echoed = echoedByTheTerminal(signal);
  // The key that raised it threw away what the terminal held back, the last blank perhaps: that
  // blank again, over the key's echo too.
  if (echoed && line.shown < line.lastBlanked) {
    line.shown = line.lastBlanked;
  }
  clearLine(echoed ? kEchoColumns : 0, kSignalBlankingWaitsMs);
  // The default action, as if the handler had not been there: the program ends by the signal,
  // so that its parent sees how it ended. A fault raised again here ends the program as the fault
  // would have, core dump and all.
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
  // Reached only where the raised signal did not end the program after all.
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

// A stop is held while the sort runs, and let in here, once the line is blanked. Held, it is
// still the system's: a SIGCONT sent after it discards it, so a stop and a continue sent at once
// never leave the program stopped, however they fall. A handler could not promise that: the
// stop it raised again would discard a SIGCONT that came just before.
// Whether a held stop waits; `echoed` tells whether it is one whose key the terminal echoes.
bool aStopWaits(bool& echoed) {
  sigset_t waiting;
  if (sigpending(&waiting) != 0) {
    return false;
  }
  bool waits = false;
  echoed = false;
  for (const int stop : kCatchableStops) {
    if (sigismember(&line.heldStops, stop) == 1 && sigismember(&waiting, stop) == 1) {
      waits = true;
      echoed = echoed || echoedByTheTerminal(stop);
    }
  }
  return waits;
}

void takeAWaitingStop() {
  bool echoed = false;
  if (!aStopWaits(echoed)) {
    return;
  }
  {
    const SignalsHeldBack held;
    clearLine(echoed ? kEchoColumns : 0, kSignalBlankingWaitsMs);
  }
  sigprocmask(SIG_UNBLOCK, &line.heldStops, nullptr);  // stops here, until continued
  sigprocmask(SIG_BLOCK, &line.heldStops, nullptr);
}

// Gives the held stops back to the system, for good: a waiting one takes effect at once.
void letStopsIn() {
  if (line.stopsHeld) {
    line.stopsHeld = false;
    sigprocmask(SIG_UNBLOCK, &line.heldStops, nullptr);
  }
}

void drawProgress(std::int64_t stepsDone, std::int64_t stepsInAll, nanoseconds ran) {
  const SignalsHeldBack held;
  if (!inForeground()) {
    return;
  }
  const std::size_t width = terminalColumns();
  const ProgressText text = progressText(stepsDone, stepsInAll, ran, drawableColumns(width));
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
  const nanoseconds now = coarseTime();
  if (now >= line.nextStopLookDueAt) {
    line.nextStopLookDueAt = now + kLookForStopsEvery;
    takeAWaitingStop();
  }
  if (now < line.nextLookDueAt || stepsDone >= stepsInAll) {
    return;
  }
  const nanoseconds ran = processorTime() - line.startedAt;
  if (ran < kQuietFor) {
    // The processor clock cannot gain on the real one: no sooner than this can it be a second.
    line.nextLookDueAt = now + (kQuietFor - ran);
    return;
  }
  drawProgress(stepsDone, stepsInAll, ran);
  line.nextLookDueAt = now + kRedrawEvery;
}

// Where the handler runs: a stack of its own, so that a fault from a stack that has run out can
// still blank the line.
alignas(16) char signalStack[1 << 16];

// Whether `signal` is left to its default action, which it then puts in `action`. The line takes
// over only such a signal: one the program was started with ignored (as a shell does for a
// background job without job control) stays ignored, and one the runtime handles (a sanitizer's
// fault handler, say) stays its.
bool leftToItsDefault(int signal, struct sigaction& action) {
  return sigaction(signal, nullptr, &action) == 0 && (action.sa_flags & SA_SIGINFO) == 0 &&
         action.sa_handler == SIG_DFL;
}

void installHandler(int signal) {
  if (!leftToItsDefault(signal, line.previous[signal])) {
    return;
  }
  struct sigaction action = {};
  action.sa_handler = onSignal;
  sigfillset(&action.sa_mask);  // every other signal waits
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
  // A stop is held, as a signal is handled, only where it is left to its default action, and not
  // where whoever started the program holds it already.
  sigset_t heldAlready;
  sigprocmask(SIG_BLOCK, nullptr, &heldAlready);
  sigemptyset(&line.heldStops);
  for (const int stop : kCatchableStops) {
    struct sigaction action = {};
    if (leftToItsDefault(stop, action) && sigismember(&heldAlready, stop) == 0) {
      sigaddset(&line.heldStops, stop);
    }
  }
  line.stopsHeld = sigprocmask(SIG_BLOCK, &line.heldStops, nullptr) == 0;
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

bool openForWriting(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && ((flags & O_ACCMODE) == O_WRONLY || (flags & O_ACCMODE) == O_RDWR);
}

// Whether `fd` is the very terminal that `controlling` (opened as /dev/tty) stands for: the
// device itself, or /dev/tty. tcgetpgrp() alone also answers on the master side of a
// pseudo-terminal, for its other side.
bool isTheControllingTerminal(int fd, int controlling) {
  struct stat about = {};
  if (isatty(fd) == 0 || tcgetpgrp(fd) < 0 || fstat(fd, &about) != 0 || !S_ISCHR(about.st_mode)) {
    return false;
  }
  constexpr unsigned kTtyMajor = 5;  // /dev/tty is device 5, 0 on Linux
  if (major(about.st_rdev) == kTtyMajor && minor(about.st_rdev) == 0) {
    return true;
  }
#if defined(TIOCGDEV)
  unsigned int device = 0;  // in the kernel's encoding
  if (ioctl(controlling, TIOCGDEV, &device) == 0) {
    const unsigned deviceMajor = (device & 0xfff00) >> 8;
    const unsigned deviceMinor = (device & 0xff) | ((device >> 12) & 0xfff00);
    return major(about.st_rdev) == deviceMajor && minor(about.st_rdev) == deviceMinor;
  }
#endif
  // Where the device is not told (an emulator, say), all but a master side, the one kind of
  // descriptor that answers TIOCGPTN.
  unsigned int ptyNumber = 0;
  return ioctl(fd, TIOCGPTN, &ptyNumber) != 0;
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

// Whether a write to `fd` may wait on someone else: a pipe or a socket, whose reader may be
// writing to this very terminal (`| tail`), and a terminal, which waits while it is paused. A
// file, or a device such as /dev/null, takes the output at once.
bool writesMayWait(int fd) {
  struct stat about = {};
  return fstat(fd, &about) == 0 &&
         (S_ISFIFO(about.st_mode) || S_ISSOCK(about.st_mode) || isatty(fd) != 0);
}

void closeTerminal() {
  close(line.terminal);
  line.terminal = -1;
}

void closeProgressLine() {
  {
    const SignalsHeldBack held;
    restoreSignals();
  }
  letStopsIn();
  closeTerminal();
}

}  // namespace

AfterPass startProgressLine() {
  if (isatty(STDERR_FILENO) == 0 || tcgetpgrp(STDERR_FILENO) < 0 ||
      !openForWriting(STDERR_FILENO)) {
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
  if (!isTheControllingTerminal(STDERR_FILENO, line.terminal) ||
      !returnsToTheRowsStart(line.terminal)) {
    closeTerminal();
    return nullptr;
  }
  line.blankBeforeOutput = writesMayWait(STDOUT_FILENO);
  line.startedAt = processorTime();
  line.nextLookDueAt = coarseTime() + kQuietFor;
  line.nextLookAt = kStepsBetweenLooks;
  line.shown = 0;
  handleSignals();
  return followSort;
}

void endProgressLine() {
  if (line.terminal < 0) {
    return;
  }
  // The output may reach the same screen, or wait for a paused terminal all the same: the blank
  // goes first, so that no drawing is left within it.
  if (line.blankBeforeOutput) {
    finishProgressLine();
    return;
  }
  bool blanked = false;
  {
    const SignalsHeldBack held;
    blanked = clearLine(0, 0);
  }
  // Where the terminal cannot take the blank now, it is written by finishProgressLine(), once the
  // output (to a file, which takes it at once) is complete; the handlers and the held stops stay
  // until then, so that a signal or a stop meanwhile still blanks the line first.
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
  // a signal from taking effect for longer than a try. A stop that comes during the wait is let
  // in between tries, once the line is blanked, as during the sort.
  for (;;) {
    takeAWaitingStop();
    bool over = false;
    {
      const SignalsHeldBack held;
      const std::sig_atomic_t shownBefore = line.shown;
      const bool blanked = clearLine(0, kWaitHeldForMs);
      // A Ctrl-Z typed during the wait restarts the paused terminal, which echoes the key after
      // the line before this blank gets through: the line is counted as shown again, so that
      // the stop's own blank, next time round, covers the echo too.
      bool echoed = false;
      if (blanked && shownBefore > 0 && aStopWaits(echoed) && echoed) {
        line.shown = shownBefore;
      }
      over = (blanked && line.shown == 0) || !inForeground();  // never from the background
    }
    if (over) {
      break;
    }
  }
  closeProgressLine();
}
