// SPDX-License-Identifier: MIT
#include "run_program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "process_state.h"

namespace {

using Clock = std::chrono::steady_clock;

// Status of a child that could not be set up as asked (a limit refused, say); the program itself
// never exits with it.
constexpr int kSetupFailed = 125;

void check(bool ok, const char* what) {
  if (!ok) {
    throw std::runtime_error(std::string("cannot ") + what);
  }
}

// The tests write to programs that may have exited already: that must fail the write, not end
// the test binary.
const bool kBrokenPipesIgnored = [] {
  signal(SIGPIPE, SIG_IGN);
  return true;
}();

int memoryFile(const std::string& contents) {
  const int fd = memfd_create("practice-run", MFD_CLOEXEC);
  check(fd >= 0, "create a memory file");
  for (std::size_t done = 0; done < contents.size();) {
    const ssize_t wrote = write(fd, contents.data() + done, contents.size() - done);
    check(wrote > 0, "write a memory file");
    done += static_cast<std::size_t>(wrote);
  }
  check(lseek(fd, 0, SEEK_SET) == 0, "rewind a memory file");
  return fd;
}

std::string contentsOf(int fd) {
  std::string contents;
  check(lseek(fd, 0, SEEK_SET) == 0, "rewind a memory file");
  char buffer[1 << 16];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
    check(got > 0, "read a memory file");
    contents.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return contents;
}

// The emulator's command, words and all, that a cross build starts the program through.
#ifdef PRACTICE_LAUNCHER
constexpr const char* kLauncher[] = {PRACTICE_LAUNCHER};
#else
constexpr const char* kLauncher[] = {nullptr};
#endif
constexpr bool kHasLauncher = kLauncher[0] != nullptr;

// The program's command line, made before fork: the child may not allocate.
std::vector<const char*> commandFor(const std::string& path,
                                    const std::vector<std::string>& arguments = {}) {
  std::vector<const char*> argv;
  for (const char* word : kLauncher) {
    if (word != nullptr) {
      argv.push_back(word);
    }
  }
  argv.push_back(path.c_str());
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  argv.push_back(nullptr);
  return argv;
}

// In the child between fork and exec, from here on: only async-signal-safe calls.
[[noreturn]] void setupFailed() {
  _exit(kSetupFailed);
}

// The user and system time that `usage` reports.
std::chrono::nanoseconds processorTimeOf(const rusage& usage) {
  return std::chrono::seconds(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         std::chrono::microseconds(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

void setLimit(int resource, std::uint64_t bytes) {
  const auto bytesAsLimit = static_cast<rlim_t>(bytes);
  const rlimit limit{bytesAsLimit, bytesAsLimit};
  if (setrlimit(resource, &limit) != 0) {
    setupFailed();
  }
}

// Lets standard output take `bytes` at most (0 for no limit): past them a write fails, as on a
// full disk, instead of ending the program.
void limitOutput(std::uint64_t bytes) {
  if (bytes != 0) {
    signal(SIGXFSZ, SIG_IGN);
    setLimit(RLIMIT_FSIZE, bytes);
  }
}

// Standard input, output and error as given (-1 leaves standard input closed); every signal as a
// shell leaves it for a job it starts.
void redirect(int in, int out, int err) {
  if (in < 0) {
    close(STDIN_FILENO);
  } else if (dup2(in, STDIN_FILENO) < 0) {
    setupFailed();
  }
  if (dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) {
    setupFailed();
  }
  for (const int number :
       {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGXFSZ, SIGCHLD}) {
    signal(number, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Runs ended by SIGQUIT, SIGXCPU or SIGXFSZ leave no core file behind.
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
}

// The environment of this process, with `preload` loaded into the program before every other
// library where it is not empty: through the emulator where there is one, so that the emulator
// itself does not load it; with AddressSanitizer told that its library need not be first.
std::vector<std::string> environmentFor(const std::string& preload) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    variables.emplace_back(*variable);
  }
  if (!preload.empty()) {
    variables.push_back((kHasLauncher ? "QEMU_SET_ENV=LD_PRELOAD=" : "LD_PRELOAD=") + preload);
    const char* asan = std::getenv("ASAN_OPTIONS");
    variables.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                        ":verify_asan_link_order=0");
  }
  return variables;
}

// The environment as exec takes it, made before fork: the child may not allocate.
std::vector<const char*> pointersTo(const std::vector<std::string>& variables) {
  std::vector<const char*> pointers;
  for (const std::string& variable : variables) {
    pointers.push_back(variable.c_str());
  }
  pointers.push_back(nullptr);
  return pointers;
}

[[noreturn]] void execute(const std::vector<const char*>& command) {
  execv(command[0], const_cast<char* const*>(command.data()));
  _exit(127);
}

[[noreturn]] void execute(const std::vector<const char*>& command,
                          const std::vector<const char*>& environment) {
  execve(command[0], const_cast<char* const*>(command.data()),
         const_cast<char* const*>(environment.data()));
  _exit(127);
}

// Everything a pipe receives until the program has closed its end.
std::string readUntilClosed(int fd) {
  std::string received;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
    received.append(buffer, static_cast<std::size_t>(got));
  }
  return received;
}

// The user and group ids of `nobody`, looked up before fork.
struct OtherUser {
  uid_t uid = 0;
  gid_t gid = 0;
};

OtherUser nobody() {
  const passwd* entry = getpwnam("nobody");
  check(entry != nullptr, "look up the user nobody");
  return {entry->pw_uid, entry->pw_gid};
}

// In a child between fork and exec: becomes `user`, with no supplementary groups.
bool become(const OtherUser& user) {
  return setgroups(0, nullptr) == 0 && setgid(user.gid) == 0 && setuid(user.uid) == 0;
}

// Waits for the child, with its processor time.
void reap(pid_t child, ProgramRun& run) {
  rusage usage{};
  check(wait4(child, &run.waitStatus, 0, &usage) == child, "wait for the program");
  run.processorTime = processorTimeOf(usage);
  check(!WIFEXITED(run.waitStatus) || WEXITSTATUS(run.waitStatus) != kSetupFailed,
        "set up the program's standard streams and limits");
}

}  // namespace

bool programRunsUnderAnEmulator() {
  return kHasLauncher;
}

bool runsAsNobody(const std::string& path) {
  const OtherUser other = nobody();
  const std::vector<const char*> command = commandFor(path);
  const pid_t child = fork();
  check(child >= 0, "fork");
  if (child == 0) {
    // The emulator, where there is one, and the program.
    const bool runs = become(other) && access(command.front(), X_OK) == 0 &&
                      access(path.c_str(), R_OK | X_OK) == 0;
    _exit(runs ? 0 : 1);
  }
  int status = 0;
  check(waitpid(child, &status, 0) == child, "wait for the check");
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

ProgramRun runProgram(const std::string& path, const std::string& input,
                      const RunOptions& options) {
  int in = -1;
  switch (options.input) {
    case StandardInput::kAnswer:
      in = memoryFile(input);
      break;
    case StandardInput::kDirectory:
      in = open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      break;
    case StandardInput::kWriteOnly: {
      const int file = memoryFile("");
      in = open(("/proc/self/fd/" + std::to_string(file)).c_str(), O_WRONLY | O_CLOEXEC);
      close(file);
      break;
    }
    case StandardInput::kClosed:
      break;
  }
  check(in >= 0 || options.input == StandardInput::kClosed, "open the input");
  // Standard error: a pipe where a limit on file sizes would cut the messages in a memory file
  // too, read while the program runs; otherwise a memory file, read once the program has ended.
  int err = -1;        // the program's end
  int errReader = -1;  // ours, where it is read while the program runs
  if (options.outputLimit != 0) {
    int ends[2];
    check(pipe2(ends, O_CLOEXEC) == 0, "make a pipe");
    errReader = ends[0];
    err = ends[1];
  } else {
    err = memoryFile("");
  }
  int out = -1;
  switch (options.output) {
    case StandardOutput::kCaptured:
      out = memoryFile("");
      break;
    case StandardOutput::kFullDisk:
      out = open("/dev/full", O_WRONLY | O_CLOEXEC);
      break;
    case StandardOutput::kClosedPipe: {
      int ends[2];
      check(pipe2(ends, O_CLOEXEC) == 0, "make a pipe");
      close(ends[0]);
      out = ends[1];
      break;
    }
  }
  check(out >= 0, "open the output");

  const std::vector<const char*> command = commandFor(path, options.arguments);
  const std::vector<std::string> variables = environmentFor(options.preload);
  const std::vector<const char*> environment = pointersTo(variables);
  ProgramRun run;
  run.startedBefore = std::time(nullptr);
  const pid_t child = fork();
  check(child >= 0, "fork");
  if (child == 0) {
    redirect(in, out, err);
    if (options.ignoreBrokenPipe) {
      signal(SIGPIPE, SIG_IGN);
    }
    limitOutput(options.outputLimit);
    if (options.memoryLimit != 0) {
      setLimit(options.memoryResource, options.memoryLimit);
    }
    if (options.stackLimit != 0) {
      setLimit(RLIMIT_STACK, options.stackLimit);
    }
    execute(command, environment);
  }
  if (errReader >= 0) {
    close(err);  // the child holds the only other end, so reading ends when the child does
    run.err = readUntilClosed(errReader);
    close(errReader);
  }
  reap(child, run);
  run.endedAfter = std::time(nullptr);

  if (in >= 0) {
    close(in);
  }
  if (options.output == StandardOutput::kCaptured) {
    run.out = contentsOf(out);
  } else {
    close(out);
  }
  if (errReader < 0) {
    run.err = contentsOf(err);
  }
  return run;
}

std::string outputBeforeFirstRead(const std::string& path) {
  int toProgram[2];
  int fromProgram[2];
  check(pipe2(toProgram, O_CLOEXEC) == 0 && pipe2(fromProgram, O_CLOEXEC) == 0, "make pipes");
  const std::vector<const char*> command = commandFor(path);
  const pid_t child = fork();
  check(child >= 0, "fork");
  if (child == 0) {
    redirect(toProgram[0], fromProgram[1], STDERR_FILENO);
    execute(command);
  }
  close(toProgram[0]);
  close(fromProgram[1]);

  // The program writes its banner and prompt, then blocks reading: once nothing more arrives
  // for a moment after the prompt, that is all it wrote before reading.
  std::string seen;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    pollfd readable{fromProgram[0], POLLIN, 0};
    const int timeout = seen.ends_with("N? ") ? 200 : 50;
    if (poll(&readable, 1, timeout) <= 0) {
      if (seen.ends_with("N? ")) {
        break;
      }
      continue;
    }
    char buffer[4096];
    const ssize_t got = read(fromProgram[0], buffer, sizeof buffer);
    if (got <= 0) {
      break;
    }
    seen.append(buffer, static_cast<std::size_t>(got));
  }

  // The program may have ended already; the answer is then simply lost.
  [[maybe_unused]] const ssize_t wrote = write(toProgram[1], "2\n", 2);
  close(toProgram[1]);
  char buffer[4096];
  while (read(fromProgram[0], buffer, sizeof buffer) > 0) {
  }
  close(fromProgram[0]);
  ProgramRun run;
  reap(child, run);
  return seen;
}

namespace {

// What the shell in a TerminalRun tells the test of its job.
struct JobReport {
  pid_t program = -1;
  int waitStatus = 0;
  rusage usage{};
};

// Set when the test asks the shell to take the terminal's foreground from the job.
volatile std::sig_atomic_t takeTheForeground = 0;

void onTakeTheForeground(int) {
  takeTheForeground = 1;
}

// In the forked shell: stays in the session, so that the job's process group is not orphaned
// (the system discards a stop for an orphaned group), and reports every change of the job's
// state until it has ended. With `terminal` open, it also hands the terminal's foreground back
// and forth between its own group and the job's all the while, as a busy shell might.
// With `controlling` open, it takes the foreground when the test asks (SIGUSR1).
[[noreturn]] void superviseJob(pid_t program, int reports, int terminal, int controlling) {
  for (int fd = 0; fd < 1024; ++fd) {
    if (fd != reports && fd != terminal && fd != controlling) {
      close(fd);
    }
  }
  JobReport report;
  report.program = program;
  report.waitStatus = -1;  // first: the job has started
  if (write(reports, &report, sizeof report) != sizeof report) {
    _exit(1);
  }
  signal(SIGTTOU, SIG_IGN);  // taking the foreground back from the background
  // SIGUSR1 from the test: take the foreground (TerminalRun::moveToBackground). Without
  // SA_RESTART, so that it ends a wait for the job.
  struct sigaction take = {};
  take.sa_handler = onTakeTheForeground;
  sigemptyset(&take.sa_mask);
  sigaction(SIGUSR1, &take, nullptr);
  bool jobInFront = true;
  for (;;) {
    if (takeTheForeground != 0 && controlling >= 0) {
      tcsetpgrp(controlling, getpgrp());
      takeTheForeground = 0;
    }
    int options = WUNTRACED | WCONTINUED;
    if (terminal >= 0) {
      jobInFront = !jobInFront;
      tcsetpgrp(terminal, jobInFront ? program : getpgrp());
      options |= WNOHANG;
    }
    const pid_t changed = wait4(program, &report.waitStatus, options, &report.usage);
    if (changed == 0) {
      usleep(100);
      continue;
    }
    if (changed < 0 && errno == EINTR) {
      continue;  // the test asked for the foreground
    }
    if (changed != program) {
      _exit(1);
    }
    if (write(reports, &report, sizeof report) != sizeof report) {
      _exit(1);
    }
    if (WIFEXITED(report.waitStatus) || WIFSIGNALED(report.waitStatus)) {
      // The reader of a piped output, still writing it, ends before the shell does: the session
      // leader's end would hang the terminal up under it.
      while (wait(nullptr) > 0 || errno == EINTR) {
      }
      _exit(0);
    }
  }
}

// In the shell, before it starts the job: a pipe for the job's standard output, read by another
// child of the shell that keeps everything until the program closes it and then writes it all to
// `terminal`, as `| tail` does. Returns the pipe's end the program writes to; the shell waits for
// the reader before it ends, since the session leader's end would hang the terminal up.
int pipeToTheTerminal(int terminal) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    setupFailed();
  }
  const pid_t reader = fork();
  if (reader < 0) {
    setupFailed();
  }
  if (reader == 0) {
    close(ends[1]);
    const int kept = memfd_create("piped output", MFD_CLOEXEC);
    const auto copy = [](int from, int to) {
      char buffer[4096];
      for (ssize_t got; (got = read(from, buffer, sizeof buffer)) > 0;) {
        for (ssize_t put = 0; put < got;) {
          const ssize_t wrote = write(to, buffer + put, static_cast<std::size_t>(got - put));
          if (wrote <= 0) {
            _exit(1);
          }
          put += wrote;
        }
      }
    };
    if (kept < 0) {
      _exit(1);
    }
    copy(ends[0], kept);
    lseek(kept, 0, SEEK_SET);
    copy(kept, terminal);
    _exit(0);
  }
  close(ends[0]);
  return ends[1];
}

// Everything the shell and the job need from the test, made before fork: they may not allocate.
struct JobSetup {
  const TerminalOptions& options;
  std::vector<const char*> command;
  std::string terminalName;  // the program's side's name
  int master = -1;           // the test's side of the terminal
  int program = -1;          // the terminal's side that the program holds
  int otherSide = -1;        // with errorOnAnotherTerminal: that terminal's side for the program
  int input = -1;
  int output = -1;
  int go[2] = {-1, -1};       // the shell tells the job to start
  int reports[2] = {-1, -1};  // the shell tells the test of the job
  OtherUser other;
};

// Opens the pseudo-terminal, `columns` wide, with the output and local modes asked for; returns
// the program's side, and the test's in `master`.
int openTerminal(const TerminalOptions& options, int& master) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = options.columns;
  int program = -1;
  check(openpty(&master, &program, nullptr, nullptr, &size) == 0, "open a pseudo-terminal");
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(program, F_SETFD, FD_CLOEXEC);
  termios modes{};
  check(tcgetattr(program, &modes) == 0, "read the terminal's modes");
  if (options.stopOnOutput) {
    modes.c_lflag |= TOSTOP;
  }
  modes.c_oflag |= options.outputModes;
  check(tcsetattr(program, TCSANOW, &modes) == 0, "set the terminal's modes");
  return program;
}

// In the job: what its standard error is, as the options say.
int errorSideFor(const JobSetup& setup) {
  const TerminalOptions& options = setup.options;
  int errorSide = options.errorOnAnotherTerminal ? setup.otherSide : setup.program;
  switch (options.errorOnAMaster) {
    case TerminalOptions::MasterSide::kNone:
      break;
    case TerminalOptions::MasterSide::kFreshOne:
      errorSide = posix_openpt(O_RDWR | O_NOCTTY);
      if (errorSide < 0) {
        setupFailed();
      }
      break;
    case TerminalOptions::MasterSide::kItsOwnTerminals:
      errorSide = setup.master;
      break;
  }
  if (options.errorReadOnly) {
    errorSide = open(setup.terminalName.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (errorSide < 0) {
      setupFailed();
    }
  }
  return errorSide;
}

// In the job: what its standard output is, as the options say (`piped`: the pipe's end, where
// the output goes through one).
int outputSideFor(const JobSetup& setup, int piped) {
  if (piped >= 0) {
    return piped;
  }
  return setup.options.outputOnTerminal ? setup.program : setup.output;
}

// The job: in a process group of its own (or a session, or the test's), it waits until the shell
// has given it the foreground (or not), then sets up its streams, signals and limits and becomes
// the program.
[[noreturn]] void startJob(const JobSetup& setup, int piped) {
  const TerminalOptions& options = setup.options;
  char started = 0;
  if ((options.controlling && setpgid(0, 0) != 0) ||
      (!options.controlling && options.newSession && setsid() < 0) ||
      read(setup.go[0], &started, 1) != 1) {
    setupFailed();
  }
  const int errorSide = errorSideFor(setup);
  redirect(setup.input, outputSideFor(setup, piped), errorSide);
  for (const int number : options.ignored) {
    ::signal(number, SIG_IGN);
  }
  limitOutput(options.outputLimit);
  if (options.asAnotherUser && !become(setup.other)) {
    setupFailed();
  }
  execute(setup.command);
}

// The shell: with `controlling`, the leader of a session whose controlling terminal this is. It
// starts the job, gives it the foreground unless it is to run in the background, and reports on
// it until it has ended.
[[noreturn]] void runShell(const JobSetup& setup) {
  const TerminalOptions& options = setup.options;
  if (options.controlling && (setsid() < 0 || ioctl(setup.program, TIOCSCTTY, 0) != 0)) {
    setupFailed();
  }
  const int piped = options.outputThroughAPipe ? pipeToTheTerminal(setup.program) : -1;
  const pid_t job = fork();
  if (job < 0) {
    setupFailed();
  }
  if (job == 0) {
    startJob(setup, piped);
  }
  if (piped >= 0) {
    close(piped);  // the job holds it now: the reader sees the end when the program ends
  }
  if (options.controlling) {
    setpgid(job, job);
    if (!options.background && tcsetpgrp(setup.program, job) != 0) {
      setupFailed();
    }
  }
  if (write(setup.go[1], "", 1) != 1) {
    setupFailed();
  }
  superviseJob(job, setup.reports[1],
               options.controlling && options.moveForeground ? setup.program : -1,
               options.controlling ? setup.program : -1);
}

}  // namespace

TerminalRun::TerminalRun(const std::string& path, const std::string& input,
                         const TerminalOptions& options) {
  input_ = memoryFile(input);
  output_ = memoryFile("");
  JobSetup setup{options, commandFor(path), "",       -1,       -1, -1,
                 input_,  output_,          {-1, -1}, {-1, -1}, {}};
  setup.program = openTerminal(options, terminal_);
  setup.master = terminal_;
  setup.terminalName = ptsname(terminal_);
  check(pipe2(setup.reports, O_CLOEXEC) == 0 && pipe2(setup.go, O_CLOEXEC) == 0, "make pipes");
  if (options.errorOnAnotherTerminal) {
    TerminalOptions another;
    another.columns = options.columns;
    setup.otherSide = openTerminal(another, otherTerminal_);
    fcntl(otherTerminal_, F_SETFL, O_NONBLOCK);
  }
  if (options.asAnotherUser) {
    setup.other = nobody();
  }
  run_.startedBefore = std::time(nullptr);
  shell_ = fork();
  check(shell_ >= 0, "fork");
  if (shell_ == 0) {
    runShell(setup);
  }
  for (const int fd :
       {setup.program, setup.otherSide, setup.go[0], setup.go[1], setup.reports[1]}) {
    if (fd >= 0) {
      close(fd);
    }
  }
  reports_ = setup.reports[0];
  JobReport started;
  check(read(reports_, &started, sizeof started) == sizeof started, "start the job");
  program_ = started.program;
}

TerminalRun::~TerminalRun() {
  if (!ended_) {
    kill(program_, SIGKILL);
  }
  // Closed first: a reader of piped output that the test no longer reads then fails its writes
  // and ends, and so does the shell that waits for it.
  for (const int fd : {terminal_, otherTerminal_, input_, output_, reports_}) {
    if (fd >= 0) {
      close(fd);
    }
  }
  waitpid(shell_, nullptr, 0);
}

TerminalRun::Read TerminalRun::readFor(std::chrono::milliseconds wait) {
  if (terminalClosed_) {
    std::this_thread::sleep_for(wait);
    return Read::kClosed;
  }
  pollfd readable{terminal_, POLLIN, 0};
  if (poll(&readable, 1, static_cast<int>(wait.count())) <= 0) {
    return Read::kNothing;
  }
  char buffer[4096];
  const ssize_t got = read(terminal_, buffer, sizeof buffer);
  if (got <= 0) {  // EIO once the last holder of the program's side has closed it
    terminalClosed_ = true;
    return Read::kClosed;
  }
  run_.err.append(buffer, static_cast<std::size_t>(got));
  return Read::kData;
}

bool TerminalRun::nextReport(int& waitStatus) {
  pollfd readable{reports_, POLLIN, 0};
  if (poll(&readable, 1, 0) <= 0) {
    return false;
  }
  JobReport report;
  check(read(reports_, &report, sizeof report) == sizeof report, "hear from the job's shell");
  waitStatus = report.waitStatus;
  if (WIFEXITED(waitStatus) || WIFSIGNALED(waitStatus)) {
    ended_ = true;
    run_.waitStatus = waitStatus;
    run_.processorTime = processorTimeOf(report.usage);
  }
  return true;
}

bool TerminalRun::readUntil(const std::function<bool(const std::string&)>& done,
                            std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!done(run_.err)) {
    const auto now = Clock::now();
    const auto wait = std::min(std::chrono::milliseconds(20),
                               std::chrono::ceil<std::chrono::milliseconds>(deadline - now));
    if (now >= deadline || readFor(wait) == Read::kClosed) {
      return done(run_.err);
    }
  }
  return true;
}

void TerminalRun::signal(int number) {
  check(kill(program_, number) == 0, "signal the program");
}

void TerminalRun::resize(unsigned short columns) {
  winsize size{};
  size.ws_row = 24;
  size.ws_col = columns;
  check(ioctl(terminal_, TIOCSWINSZ, &size) == 0, "resize the terminal");
}

void TerminalRun::type(const std::string& keys) {
  check(write(terminal_, keys.data(), keys.size()) == static_cast<ssize_t>(keys.size()),
        "type on the terminal");
}

bool TerminalRun::waitUntilStopped(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!ended_ && Clock::now() < deadline) {
    int status = 0;
    if (nextReport(status) && status != -1 && WIFSTOPPED(status)) {
      // What it wrote before it stopped may still be on its way.
      while (readFor(std::chrono::milliseconds(100)) == Read::kData) {
      }
      return true;
    }
    readFor(std::chrono::milliseconds(20));
  }
  return false;
}

namespace {

// A mask of signals the kernel gives for the process `pid`, as the line `field` ("SigCgt:") of
// its status; 0 once it has gone.
std::uint64_t signalMask(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field)) {
      return std::stoull(line.substr(field.size()), nullptr, 16);
    }
  }
  return 0;
}

}  // namespace

bool TerminalRun::waitUntilAsleep(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!ended_ && Clock::now() < deadline) {
    int status = 0;
    nextReport(status);
    if (processState(program_) == 'S') {
      return true;
    }
    readFor(std::chrono::milliseconds(20));
  }
  return false;
}

bool TerminalRun::stoppedNow() const {
  return processState(program_) == 'T';
}

std::uint64_t TerminalRun::caughtSignals() const {
  return signalMask(program_, "SigCgt:");
}

std::uint64_t TerminalRun::heldSignals() const {
  return signalMask(program_, "SigBlk:");
}

std::string TerminalRun::otherTerminalReceived() {
  char buffer[4096];
  for (ssize_t got;
       otherTerminal_ >= 0 && (got = read(otherTerminal_, buffer, sizeof buffer)) > 0;) {
    otherReceived_.append(buffer, static_cast<std::size_t>(got));
  }
  return otherReceived_;
}

void TerminalRun::moveToBackground() {
  kill(shell_, SIGUSR1);
}

std::string TerminalRun::outputSoFar() const {
  std::string contents;
  char buffer[65536];
  off_t at = 0;
  for (ssize_t got; (got = pread(output_, buffer, sizeof buffer, at)) > 0; at += got) {
    contents.append(buffer, static_cast<std::size_t>(got));
  }
  return contents;
}

ProgramRun TerminalRun::finish(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  int stoppedWith = 0;
  int killedWhileStopped = 0;
  Clock::time_point stoppedAt;
  while (!ended_) {
    int status = 0;
    if (nextReport(status)) {
      if (!ended_ && status != -1) {
        if (WIFSTOPPED(status)) {
          stoppedWith = status;
          stoppedAt = Clock::now();
        } else if (WIFCONTINUED(status)) {
          stoppedWith = 0;
        }
      }
      continue;
    }
    // A job stopped for good: the run shows how, then it is ended. Only the kernel's own state
    // says it is still stopped: a job continued and at once ended may leave no report of the
    // continue, since the kernel reports its end in place of it.
    const bool stoppedForGood =
        stoppedWith != 0 && Clock::now() - stoppedAt > std::chrono::seconds(1) && stoppedNow();
    if (Clock::now() >= deadline || stoppedForGood) {
      if (killedWhileStopped == 0 && stoppedWith != 0 && stoppedNow()) {
        killedWhileStopped = stoppedWith;
      }
      kill(program_, SIGKILL);
    }
    readFor(std::chrono::milliseconds(20));
  }
  // The job's own end, unless it was ended here for staying stopped.
  if (killedWhileStopped != 0) {
    run_.waitStatus = killedWhileStopped;
  }
  endedAt_ = Clock::now();
  run_.endedAfter = std::time(nullptr);
  // What the program wrote before it ended may still be on its way.
  const auto drained = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < drained && readFor(std::chrono::milliseconds(100)) == Read::kData) {
  }
  run_.out = contentsOf(output_);
  output_ = -1;
  check(!WIFEXITED(run_.waitStatus) || WEXITSTATUS(run_.waitStatus) != kSetupFailed,
        "set up the program's session and terminal");
  return run_;
}
