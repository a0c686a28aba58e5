// SPDX-License-Identifier: MIT
// Runs the practice program as a user would: answer piped in, output captured byte for byte.
#ifndef RUN_PROGRAM_H_
#define RUN_PROGRAM_H_

#include <sys/resource.h>

#include <cstdint>
#include <ctime>
#include <string>

enum class StandardOutput { kCaptured, kFullDisk, kClosedPipe };
enum class StandardError { kCaptured, kTerminal };

struct RunOptions {
  StandardOutput output = StandardOutput::kCaptured;
  StandardError error = StandardError::kCaptured;
  bool ignoreBrokenPipe = false;  // as when the parent shell ignores SIGPIPE
  // Bytes that standard output may take, 0 for no limit; past it writes fail as on a full disk.
  std::uint64_t outputLimit = 0;
  // A limit on memory, RLIMIT_AS or RLIMIT_DATA, in bytes; 0 for none.
  int memoryResource = RLIMIT_AS;
  std::uint64_t memoryLimit = 0;
};

struct ProgramRun {
  std::string out;  // empty unless captured
  std::string err;  // standard error, captured or as the terminal received it
  int waitStatus = 0;
  // The program seeds its generator from the clock: it read a second in this range.
  std::time_t startedBefore = 0;
  std::time_t endedAfter = 0;
};

// Whether the build starts the program through an emulator (a cross build run under qemu-user).
bool programRunsUnderAnEmulator();

// Runs `path` with `input` as the whole of its standard input.
ProgramRun runProgram(const std::string& path, const std::string& input,
                      const RunOptions& options = {});

// Runs `path` with its standard input and output on pipes, and returns what it had written when
// it was waiting for input (or when it gave up after a few seconds).
std::string outputBeforeFirstRead(const std::string& path);

#endif  // RUN_PROGRAM_H_
