// SPDX-License-Identifier: MIT
// Runs the practice program as a user would: answer piped in, output captured byte for byte, and
// standard error on a pseudo-terminal where a shell with job control would put it.
#ifndef RUN_PROGRAM_H_
#define RUN_PROGRAM_H_

#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

enum class StandardInput { kAnswer, kDirectory, kClosed, kWriteOnly };
enum class StandardOutput { kCaptured, kFullDisk, kClosedPipe };

struct RunOptions {
  StandardInput input = StandardInput::kAnswer;  // anything but kAnswer ignores the answer
  StandardOutput output = StandardOutput::kCaptured;
  bool ignoreBrokenPipe = false;  // as when the parent shell ignores SIGPIPE
  // Bytes that standard output may take, 0 for no limit; past it writes fail as on a full disk.
  std::uint64_t outputLimit = 0;
  // A limit on memory, RLIMIT_AS or RLIMIT_DATA, in bytes; 0 for none.
  int memoryResource = RLIMIT_AS;
  std::uint64_t memoryLimit = 0;
  // A shared object loaded into the program before every other, or empty for none.
  std::string preload;
  std::uint64_t stackLimit = 0;        // RLIMIT_STACK in bytes, 0 for the one this process has
  std::vector<std::string> arguments;  // the command line after the program's name
};

struct ProgramRun {
  std::string out;  // empty unless captured
  std::string err;  // standard error, or what its terminal received
  int waitStatus = 0;
  std::chrono::nanoseconds processorTime{};  // the program's, user and system
  // The program seeds its generator from the clock: it read a second in this range.
  std::time_t startedBefore = 0;
  std::time_t endedAfter = 0;
};

// Whether the build starts the program through an emulator (a cross build run under qemu-user).
bool programRunsUnderAnEmulator();

// Whether the user `nobody` may run `path` (and the emulator, where there is one). Needs root.
bool runsAsNobody(const std::string& path);

// Runs `path` with `input` as the whole of its standard input.
ProgramRun runProgram(const std::string& path, const std::string& input,
                      const RunOptions& options = {});

// Runs `path` with its standard input and output on pipes, and returns what it had written when
// it was waiting for input (or when it gave up after a few seconds).
std::string outputBeforeFirstRead(const std::string& path);

struct TerminalOptions {
  unsigned short columns = 80;
  // The terminal as the program's controlling terminal, in a session of its own, as a shell with
  // job control starts a job. Otherwise it is only the program's standard error.
  bool controlling = false;
  bool background = false;        // with `controlling`: another process group holds the foreground
  bool stopOnOutput = false;      // `stty tostop`: a background job that writes there is stopped
  std::uint64_t outputLimit = 0;  // bytes standard output may take, 0 for no limit
  // With `controlling`: the shell hands the foreground back and forth between itself and the job
  // all through the run.
  bool moveForeground = false;
  bool errorReadOnly = false;  // standard error opened on the terminal for reading only
  std::vector<int> ignored;    // signals the job starts with ignored, as a shell may leave them
  // Without `controlling`: the job in a session of its own, with no controlling terminal at all
  // (as after `setsid`), instead of in the test's session.
  bool newSession = false;
  // The job run as the user `nobody`, on a terminal that root owns: one it may not open anew by
  // its name, as after `su` in another user's terminal. Needs root.
  bool asAnotherUser = false;
  tcflag_t outputModes = 0;  // added to the terminal's output modes (OCRNL, say)
  // With `controlling`: standard error on another terminal, as after `2>/dev/pts/N`; the terminal
  // read as received() is then only the program's controlling one.
  bool errorOnAnotherTerminal = false;
  // With `controlling`: standard error on the master side of a pseudo-terminal, a fresh one (as
  // after `2>/dev/ptmx`) or the one whose other side is the program's own terminal.
  enum class MasterSide { kNone, kFreshOne, kItsOwnTerminals };
  MasterSide errorOnAMaster = MasterSide::kNone;
  // Standard output on the terminal too, as when nothing redirects it; received() then holds it
  // with standard error, as the screen shows them.
  bool outputOnTerminal = false;
  // Standard output a pipe, read to its end by another process, which then writes it all to the
  // terminal, as `| tail` does; received() then holds it with standard error.
  bool outputThroughAPipe = false;
};

// The program with `input` as its standard input, standard output captured, and standard error
// a pseudo-terminal that the test reads and types on while the program runs.
class TerminalRun {
 public:
  TerminalRun(const std::string& path, const std::string& input, const TerminalOptions& options);
  ~TerminalRun();
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  // Everything the terminal has received so far.
  const std::string& received() const { return run_.err; }

  // Reads the terminal until `done(received())` holds, the program has closed it, or `limit`
  // has passed; returns whether `done` held.
  bool readUntil(const std::function<bool(const std::string&)>& done,
                 std::chrono::milliseconds limit);

  void signal(int number);
  // Makes the terminal `columns` wide, as when its window is resized.
  void resize(unsigned short columns);
  // Types `keys` on the terminal (Ctrl-S, "\x13", pauses its output; Ctrl-Q, "\x11", resumes it).
  void type(const std::string& keys);

  // Reads the terminal until the program has stopped; false if it ended or `limit` passed first.
  bool waitUntilStopped(std::chrono::milliseconds limit);

  // Reads the terminal until the program sleeps (waits for something) rather than running; false
  // if it ended or `limit` passed first.
  bool waitUntilAsleep(std::chrono::milliseconds limit);

  // With `controlling`: the shell takes the terminal's foreground from the job, as `bg` after a
  // stop would leave it. Returns at once; the move follows within moments.
  void moveToBackground();

  // The signals the program catches now, and those it holds (blocks), one bit each (bit n - 1 for
  // signal n), as the kernel reports them; 0 once it has ended.
  std::uint64_t caughtSignals() const;
  std::uint64_t heldSignals() const;

  // Whether the program is stopped at this moment.
  bool stoppedNow() const;

  // What the program has written to standard output so far.
  std::string outputSoFar() const;

  // With `errorOnAnotherTerminal`: what that terminal has received so far.
  std::string otherTerminalReceived();

  // Reads the terminal until the program has ended and returns the run. A program that has not
  // ended within `limit` is killed; one that stays stopped for a second is killed too, and the
  // run shows how it stopped.
  ProgramRun finish(std::chrono::milliseconds limit);

  // When finish() saw the program end.
  std::chrono::steady_clock::time_point endedAt() const { return endedAt_; }

 private:
  enum class Read { kData, kNothing, kClosed };
  // Reads what the terminal has, waiting at most `wait` for it.
  Read readFor(std::chrono::milliseconds wait);

  // Takes the next report of the job's shell, if one has come: -1 when the job started, else a
  // wait status.
  bool nextReport(int& waitStatus);

  pid_t shell_ = -1;    // a stand-in for the shell: the test's child, the job's parent
  pid_t program_ = -1;  // the job
  int reports_ = -1;
  int terminal_ = -1;
  int otherTerminal_ = -1;
  int input_ = -1;
  int output_ = -1;
  bool ended_ = false;
  bool terminalClosed_ = false;
  ProgramRun run_;
  std::string otherReceived_;
  std::chrono::steady_clock::time_point endedAt_;
};

#endif  // RUN_PROGRAM_H_
