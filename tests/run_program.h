// Runs the practice program as a user would: answer piped in, output captured byte for byte.
#ifndef RUN_PROGRAM_H_
#define RUN_PROGRAM_H_

#include <cstdint>
#include <ctime>
#include <string>

enum class StandardOutput { kCaptured, kFullDisk, kClosedPipe };

struct RunOptions {
  StandardOutput output = StandardOutput::kCaptured;
  bool ignoreBrokenPipe = false;        // as when the parent shell ignores SIGPIPE
  std::uint64_t addressSpaceLimit = 0;  // bytes, 0 for no limit
};

struct ProgramRun {
  std::string out;  // empty unless captured
  std::string err;
  int waitStatus = 0;
  // The program seeds its generator from the clock: it read a second in this range.
  std::time_t startedBefore = 0;
  std::time_t endedAfter = 0;
};

// Runs `path` with `input` as the whole of its standard input.
ProgramRun runProgram(const std::string& path, const std::string& input,
                      const RunOptions& options = {});

// Runs `path` with its standard input and output on pipes, and returns what it had written when
// it was waiting for input (or when it gave up after a few seconds).
std::string outputBeforeFirstRead(const std::string& path);

#endif  // RUN_PROGRAM_H_
