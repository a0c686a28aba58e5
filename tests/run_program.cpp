// SPDX-License-Identifier: MIT
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    throw std::runtime_error(std::string("cannot ") + what);
  }
}

int memoryFile(const std::string& contents) {
  const int fd = memfd_create("practice-run", 0);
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

void setLimit(int resource, std::uint64_t bytes) {
  const rlimit limit{bytes, bytes};
  setrlimit(resource, &limit);
}

// In the child between fork and exec: only async-signal-safe calls.
// The program's command line, made before fork: the child may not allocate.
std::vector<const char*> commandFor(const std::string& path) {
  std::vector<const char*> argv;
  for (const char* word : kLauncher) {
    if (word != nullptr) {
      argv.push_back(word);
    }
  }
  argv.push_back(path.c_str());
  argv.push_back(nullptr);
  return argv;
}

[[noreturn]] void execute(const std::vector<const char*>& command, int in, int out, int err,
                          const RunOptions& options) {
  const char* const* argv = command.data();
  dup2(in, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  signal(SIGPIPE, options.ignoreBrokenPipe ? SIG_IGN : SIG_DFL);
  if (options.outputLimit != 0) {
    signal(SIGXFSZ, SIG_IGN);  // so that a write past the limit fails instead of ending it
    setLimit(RLIMIT_FSIZE, options.outputLimit);
  }
  if (options.memoryLimit != 0) {
    setLimit(options.memoryResource, options.memoryLimit);
  }
  execv(argv[0], const_cast<char* const*>(argv));
  _exit(127);
}

// Everything a terminal or pipe receives until the program has closed its end.
std::string readUntilClosed(int fd) {
  std::string received;
  char buffer[4096];
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;) {
    received.append(buffer, static_cast<std::size_t>(got));
  }
  return received;  // read fails with EIO once the last holder of the other side closes it
}

}  // namespace

bool programRunsUnderAnEmulator() {
  return kHasLauncher;
}

ProgramRun runProgram(const std::string& path, const std::string& input,
                      const RunOptions& options) {
  const int in = memoryFile(input);
  // Standard error: a terminal or a pipe is read while the program runs, into `run.err`;
  // otherwise it is a memory file, read once the program has ended.
  int err = -1;        // the program's end
  int errReader = -1;  // ours, where it is read while the program runs
  if (options.error == StandardError::kTerminal) {
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    check(openpty(&errReader, &err, nullptr, nullptr, &size) == 0, "open a pseudo-terminal");
    fcntl(errReader, F_SETFD, FD_CLOEXEC);
    fcntl(err, F_SETFD, FD_CLOEXEC);
  } else if (options.outputLimit != 0) {
    // A limit on file sizes would cut the messages in a memory file too.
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

  const std::vector<const char*> command = commandFor(path);
  ProgramRun run;
  run.startedBefore = std::time(nullptr);
  const pid_t child = fork();
  check(child >= 0, "fork");
  if (child == 0) {
    execute(command, in, out, err, options);
  }
  if (errReader >= 0) {
    close(err);  // the child holds the only other end, so reading ends when the child does
    run.err = readUntilClosed(errReader);
    close(errReader);
  }
  check(waitpid(child, &run.waitStatus, 0) == child, "wait for the program");
  run.endedAfter = std::time(nullptr);

  close(in);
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
    execute(command, toProgram[0], fromProgram[1], STDERR_FILENO, {});
  }
  close(toProgram[0]);
  close(fromProgram[1]);

  // The program writes its banner and prompt, then blocks reading: once nothing more arrives
  // for a moment after the prompt, that is all it wrote before reading.
  std::string seen;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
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

  check(write(toProgram[1], "2\n", 2) == 2, "answer the prompt");
  close(toProgram[1]);
  char buffer[4096];
  while (read(fromProgram[0], buffer, sizeof buffer) > 0) {
  }
  close(fromProgram[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return seen;
}
