// The real program, run as a user would, checked byte for byte. Its list comes from rand()
// seeded with the clock; glibc's rand() is deterministic per seed, so for every second the run
// can have read, the test builds the whole output the run must then have written.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "run_program.h"

namespace {

const std::string kProgram = PRACTICE_PROGRAM;
const std::string kOpening = "Selection Sort Descending (PRACTICE)\nN? ";

std::string listLine(const std::vector<int>& list) {
  std::string line;
  for (int value : list) {
    line += std::to_string(value) + ", ";
  }
  return line + "\n";
}

// The whole output of a run that read `N` and seeded the generator with `seed`. The sorted
// list and the swap count come from a plain selection sort on std::max_element, which is
// independent of the program's own scan.
std::string expectedRun(int N, unsigned seed) {
  std::srand(seed);
  std::vector<int> list(N > 0 ? N : 0);
  for (int& value : list) {
    value = std::rand() % N + 1;
  }
  std::vector<int> sorted = list;
  std::int64_t swaps = 0;
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i) {
    const auto largest = std::max_element(sorted.begin() + i, sorted.end());
    if (largest != sorted.begin() + i) {
      std::iter_swap(sorted.begin() + i, largest);
      ++swaps;
    }
  }
  const std::int64_t n = N;
  std::ostringstream out;
  out << kOpening << "\nOur original list of numbers (unsorted):\n"
      << listLine(list) << "\nOur Selection Sorted numbers:\n"
      << listLine(sorted) << "\nResults:\n"
      << "Number of elements (N) = " << N << "\n"
      << "Log(N) = " << std::log2(double(N)) << "\n"
      << "NLog(N) = " << N * std::log2(double(N)) << "\n"
      << "N^2 = " << n * n << "\n"
      << "(N-1)^2 = " << (n - 1) * (n - 1) << "\n"
      << "N(N-1)/2 = " << n * (n - 1) / 2 << "\n"
      << "Number of compares = " << (N > 1 ? n * (n - 1) : 0) << "\n"
      << "Number of swaps = " << swaps << "\n";
  return out.str();
}

bool exitedWith(const ProgramRun& run, int status) {
  return WIFEXITED(run.waitStatus) && WEXITSTATUS(run.waitStatus) == status;
}

// Checks the run against the output of every second it can have seeded from.
void expectPredicted(const ProgramRun& run, int N) {
  EXPECT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus;
  EXPECT_EQ(run.err, "");
  std::string nearest;
  for (std::time_t second = run.startedBefore; second <= run.endedAfter; ++second) {
    nearest = expectedRun(N, static_cast<unsigned>(second));
    if (run.out == nearest) {
      return;
    }
  }
  EXPECT_EQ(run.out, nearest) << "matches no seed from " << run.startedBefore << " to "
                              << run.endedAfter;
}

TEST(PracticeRunTest, WritesTheRunThatItsSeedDetermines) {
  const std::vector<std::pair<std::string, int>> answers = {
      {"6\n", 6},    {"8", 8},     {"64\n", 64},     {"  17 \n", 17}, {"+5\n", 5},
      {"3abc\n", 3}, {"2 9\n", 2}, {"1000\n", 1000}, {"", 64},        {"  \n\t\n", 64},
  };
  for (const auto& [answer, N] : answers) {
    SCOPED_TRACE("answer \"" + answer + "\"");
    expectPredicted(runProgram(kProgram, answer), N);
  }
}

TEST(PracticeRunTest, ResultsBlockShowsTheWorkedFigures) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"6",
       "\nResults:\nNumber of elements (N) = 6\nLog(N) = 2.58496\nNLog(N) = 15.5098\nN^2 = 36\n"
       "(N-1)^2 = 25\nN(N-1)/2 = 15\nNumber of compares = 30\nNumber of swaps = "},
      {"8",
       "\nResults:\nNumber of elements (N) = 8\nLog(N) = 3\nNLog(N) = 24\nN^2 = 64\n"
       "(N-1)^2 = 49\nN(N-1)/2 = 28\nNumber of compares = 56\nNumber of swaps = "},
      {"100",
       "\nResults:\nNumber of elements (N) = 100\nLog(N) = 6.64386\nNLog(N) = 664.386\n"
       "N^2 = 10000\n(N-1)^2 = 9801\nN(N-1)/2 = 4950\nNumber of compares = 9900\n"},
  };
  for (const auto& [answer, block] : cases) {
    SCOPED_TRACE("answer " + answer);
    const ProgramRun run = runProgram(kProgram, answer + "\n");
    EXPECT_NE(run.out.find(block), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("ERROR"), std::string::npos);
  }
}

std::string emptyRun(const std::string& N, const std::string& figures) {
  return kOpening +
         "\nOur original list of numbers (unsorted):\n\n\nOur Selection Sorted numbers:\n\n"
         "\nResults:\nNumber of elements (N) = " +
         N + "\n" + figures + "Number of compares = 0\nNumber of swaps = 0\n";
}

// Runs whose list holds one value or none print the same bytes every time.
TEST(PracticeRunTest, RunsWithoutChoiceAreExact) {
  const std::string zero = emptyRun("0",
                                    "Log(N) = -inf\nNLog(N) = -nan\nN^2 = 0\n(N-1)^2 = 1\n"
                                    "N(N-1)/2 = 0\n");
  const std::string lowest = emptyRun("-2147483648",
                                      "Log(N) = -nan\nNLog(N) = -nan\nN^2 = 4611686018427387904\n"
                                      "(N-1)^2 = 4611686022722355201\n"
                                      "N(N-1)/2 = 2305843010287435776\n");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1\n", kOpening + "\nOur original list of numbers (unsorted):\n1, \n\nOur Selection Sorted "
                         "numbers:\n1, \n\nResults:\nNumber of elements (N) = 1\nLog(N) = 0\n"
                         "NLog(N) = 0\nN^2 = 1\n(N-1)^2 = 0\nN(N-1)/2 = 0\nNumber of compares = 0\n"
                         "Number of swaps = 0\n"},
      {"0\n", zero},
      {"abc\n", zero},  // not a number: the extraction stores 0
      {"-\n", zero},
      {"-3\n", emptyRun("-3",
                        "Log(N) = -nan\nNLog(N) = -nan\nN^2 = 9\n(N-1)^2 = 16\n"
                        "N(N-1)/2 = 6\n")},
      {"-2147483648\n", lowest},
      {"-99999999999\n", lowest},  // below the int range: the extraction clamps it
  };
  for (const auto& [answer, expected] : cases) {
    SCOPED_TRACE("answer \"" + answer + "\"");
    const ProgramRun run = runProgram(kProgram, answer);
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(exitedWith(run, 0));
  }
}

// N(N - 1) compares leave the 32-bit range from N = 46342 on.
TEST(PracticeRunTest, CountsAndFiguresStayExactPast32Bits) {
  const ProgramRun run = runProgram(kProgram, "46342\n");
  EXPECT_NE(run.out.find("N^2 = 2147580964\n(N-1)^2 = 2147488281\nN(N-1)/2 = 1073767311\n"
                         "Number of compares = 2147534622\n"),
            std::string::npos);
  expectPredicted(run, 46342);
}

TEST(PracticeRunTest, ShowsThePromptBeforeWaitingForTheAnswer) {
  EXPECT_EQ(outputBeforeFirstRead(kProgram), kOpening);
}

TEST(PracticeRunTest, OutputThatCannotBeWrittenIsAFailure) {
  const std::string message =
      "selection-sort-practice: could not write the output to standard output\n";
  for (const StandardOutput output : {StandardOutput::kFullDisk, StandardOutput::kClosedPipe}) {
    SCOPED_TRACE(output == StandardOutput::kFullDisk ? "full disk" : "closed pipe");
    RunOptions options;
    options.output = output;
    options.ignoreBrokenPipe = true;
    const ProgramRun run = runProgram(kProgram, "50\n", options);
    EXPECT_TRUE(exitedWith(run, 1)) << "wait status " << run.waitStatus;
    EXPECT_EQ(run.err, message);
  }

  // Where the broken pipe signal is not ignored, it ends the program, which is no success either.
  RunOptions options;
  options.output = StandardOutput::kClosedPipe;
  const ProgramRun run = runProgram(kProgram, "50\n", options);
  EXPECT_TRUE(WIFSIGNALED(run.waitStatus) && WTERMSIG(run.waitStatus) == SIGPIPE);
}

TEST(PracticeRunTest, AListThatDoesNotFitInMemoryIsRefused) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#else
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"500000000\n", "500000000"},
      {"2147483647\n", "2147483647"},
      {"99999999999\n", "2147483647"},  // above the int range: the extraction clamps it
  };
  for (const auto& [answer, N] : cases) {
    SCOPED_TRACE("answer " + answer);
    RunOptions options;
    options.addressSpaceLimit = std::uint64_t{1} << 30;
    const ProgramRun run = runProgram(kProgram, answer, options);
    EXPECT_TRUE(exitedWith(run, 1)) << "wait status " << run.waitStatus;
    EXPECT_EQ(run.out, kOpening);
    EXPECT_EQ(run.err,
              "selection-sort-practice: not enough memory for a list of " + N + " numbers\n");
  }
#endif
}

}  // namespace
