// SPDX-License-Identifier: MIT
// The real program, run as a user would, checked byte for byte. Its list comes from rand()
// seeded with the clock; glibc's rand() is deterministic per seed, so for every second the run
// can have read, the test builds the whole output the run must then have written.
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "run_program.h"

namespace {

// The program built here, or another build of it named by SSP_PRACTICE_PROGRAM (a packaged one,
// say), so that the same checks can be run on what ships.
const std::string kProgram = [] {
  const char* other = std::getenv("SSP_PRACTICE_PROGRAM");
  return std::string(other != nullptr && *other != '\0' ? other : PRACTICE_PROGRAM);
}();
// AddressSanitizer and ThreadSanitizer reserve far more address space than a run needs; the
// program is built the same way as the tests.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kUnderASanitizerThatReservesMemory = true;
#else
constexpr bool kUnderASanitizerThatReservesMemory = false;
#endif
const std::string kOpening = "Selection Sort Descending (PRACTICE)\nN? ";

std::string listLine(const std::vector<int>& list) {
  std::string line;
  for (int value : list) {
    line += std::to_string(value) + ", ";
  }
  return line + "\n";
}

// The list a run that read `N` and seeded the generator with `seed` has made.
std::vector<int> expectedList(int N, unsigned seed) {
  std::srand(seed);
  std::vector<int> list(N > 0 ? N : 0);
  for (int& value : list) {
    value = std::rand() % N + 1;
  }
  return list;
}

// What such a run writes up to the sort.
std::string expectedOpening(int N, unsigned seed) {
  return kOpening + "\nOur original list of numbers (unsorted):\n" +
         listLine(expectedList(N, seed));
}

// The passes of a selection sort that takes the leftmost largest of the rest, found through a
// tournament tree over the positions not yet filled: independent of the program's own scan, and
// fast enough for lists of hundreds of thousands. Returns the exchanges made.
std::int64_t selectionSortThroughATree(std::vector<int>& list) {
  const std::size_t length = list.size();
  std::size_t leaves = 1;
  while (leaves < length) {
    leaves *= 2;
  }
  // Filled and padding positions take INT_MIN, below every value 1..N that a run makes.
  std::vector<int> key(leaves, INT_MIN);
  std::copy(list.begin(), list.end(), key.begin());
  std::vector<std::size_t> winner(2 * leaves);
  const auto play = [&](std::size_t node) {
    const std::size_t left = winner[2 * node];
    const std::size_t right = winner[2 * node + 1];
    winner[node] = key[right] > key[left] ? right : left;  // a tie goes to the left
  };
  const auto update = [&](std::size_t position) {
    for (std::size_t node = (leaves + position) / 2; node >= 1; node /= 2) {
      play(node);
    }
  };
  for (std::size_t k = 0; k < leaves; ++k) {
    winner[leaves + k] = k;
  }
  for (std::size_t node = leaves - 1; node >= 1; --node) {
    play(node);
  }
  std::int64_t swaps = 0;
  for (std::size_t i = 0; i + 1 < length; ++i) {
    const std::size_t largest = winner[1];
    if (largest != i) {
      std::swap(list[i], list[largest]);
      key[largest] = list[largest];
      update(largest);
      ++swaps;
    }
    key[i] = INT_MIN;
    update(i);
  }
  return swaps;
}

// The whole output of such a run.
std::string expectedRun(int N, unsigned seed) {
  std::vector<int> sorted = expectedList(N, seed);
  const std::int64_t swaps = selectionSortThroughATree(sorted);
  const std::int64_t n = N;
  std::ostringstream out;
  out << expectedOpening(N, seed) << "\nOur Selection Sorted numbers:\n"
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

// The same, made once for each N and seed: sweeps and long runs ask for it many times.
const std::string& expectedRunOnce(int N, unsigned seed) {
  static std::map<std::pair<int, unsigned>, std::string> made;
  auto [place, isNew] = made.try_emplace({N, seed});
  if (isNew) {
    place->second = expectedRun(N, seed);
  }
  return place->second;
}

bool exitedWith(const ProgramRun& run, int status) {
  return WIFEXITED(run.waitStatus) && WEXITSTATUS(run.waitStatus) == status;
}

// Checks the run's standard output against the output of every second it can have seeded from.
void expectOutputPredicted(const ProgramRun& run, int N) {
  std::string nearest;
  for (std::time_t second = run.startedBefore; second <= run.endedAfter; ++second) {
    nearest = expectedRunOnce(N, static_cast<unsigned>(second));
    if (run.out == nearest) {
      return;
    }
  }
  EXPECT_EQ(run.out, nearest) << "matches no seed from " << run.startedBefore << " to "
                              << run.endedAfter;
}

// A whole run: the predicted output, nothing on standard error, status 0.
void expectPredicted(const ProgramRun& run, int N) {
  EXPECT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus;
  EXPECT_EQ(run.err, "");
  expectOutputPredicted(run, N);
}

// Whether `out` is the start of what the run must write, for some second it can have seeded from.
// Only the part up to the sort is made when that is all `out` can hold.
bool startsAsPredicted(const ProgramRun& run, int N) {
  for (std::time_t second = run.startedBefore; second <= run.endedAfter; ++second) {
    const auto seed = static_cast<unsigned>(second);
    const std::string opening = expectedOpening(N, seed);
    const std::string& expected =
        run.out.size() <= opening.size() ? opening : expectedRunOnce(N, seed);
    if (expected.starts_with(run.out)) {
      return true;
    }
  }
  return false;
}

TEST(PracticeRunTest, WritesTheRunThatItsSeedDetermines) {
  const std::vector<std::pair<std::string, int>> answers = {
      {"6\n", 6},
      {"8", 8},
      {"64\n", 64},
      {"  17 \n", 17},
      {"+5\n", 5},
      {"3abc\n", 3},
      {"2 9\n", 2},
      {"1000\n", 1000},
      {"", 64},
      {"  \n\t\n", 64},
      // Long enough for every vector scan's blocks, heads and tails, in both directions.
      {"3001\n", 3001},
      {"4099\n", 4099},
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

// How this platform's stream writes a double: the sign of a not-a-number is the platform's.
std::string streamed(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

// The output of a run with an empty list; the logarithms of N <= 0 as the stream writes them.
std::string emptyRun(int N, const std::string& integerFigures) {
  const double logN = std::log2(double(N));
  return kOpening +
         "\nOur original list of numbers (unsorted):\n\n\nOur Selection Sorted numbers:\n\n"
         "\nResults:\nNumber of elements (N) = " +
         std::to_string(N) + "\nLog(N) = " + streamed(logN) + "\nNLog(N) = " + streamed(N * logN) +
         "\n" + integerFigures + "Number of compares = 0\nNumber of swaps = 0\n";
}

// Runs whose list holds one value or none print the same bytes every time.
TEST(PracticeRunTest, RunsWithoutChoiceAreExact) {
  EXPECT_EQ(streamed(std::log2(0.0)), "-inf");
  const std::string zero = emptyRun(0, "N^2 = 0\n(N-1)^2 = 1\nN(N-1)/2 = 0\n");
  const std::string lowest = emptyRun(INT_MIN,
                                      "N^2 = 4611686018427387904\n"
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
      {"-3\n", emptyRun(-3, "N^2 = 9\n(N-1)^2 = 16\nN(N-1)/2 = 6\n")},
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

// A sort that gets the order wrong (a build of the program whose sort is made to sort ascending)
// is caught by the check at the end: the error line ends the output, and the run fails.
TEST(PracticeRunTest, AListOutOfOrderFailsTheRun) {
  const int N = 50;
  const ProgramRun run = runProgram(ASCENDING_SORT_PROGRAM, std::to_string(N) + "\n");
  EXPECT_TRUE(exitedWith(run, 1)) << "wait status " << run.waitStatus;
  EXPECT_EQ(run.err, "");
  bool seeded = false;
  for (std::time_t second = run.startedBefore; second <= run.endedAfter; ++second) {
    const auto seed = static_cast<unsigned>(second);
    if (!run.out.starts_with(expectedOpening(N, seed))) {
      continue;
    }
    seeded = true;
    std::vector<int> ascending = expectedList(N, seed);
    std::sort(ascending.begin(), ascending.end());
    EXPECT_NE(run.out.find("\nOur Selection Sorted numbers:\n" + listLine(ascending)),
              std::string::npos)
        << run.out;
  }
  EXPECT_TRUE(seeded) << run.out;
  EXPECT_NE(run.out.find("\nNumber of compares = 2450\nNumber of swaps = "), std::string::npos);
  EXPECT_TRUE(run.out.ends_with("\nERROR: it looks like that array is not in descending order!\n"))
      << run.out;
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

// Input that cannot be read is no answer: the run ends with the reason, before it makes a list.
TEST(PracticeRunTest, UnreadableInputEndsTheRun) {
  const std::vector<std::pair<StandardInput, std::string>> cases = {
      {StandardInput::kDirectory, "Is a directory"},
      {StandardInput::kClosed, "Bad file descriptor"},
      {StandardInput::kWriteOnly, "Bad file descriptor"},
  };
  for (const auto& [input, reason] : cases) {
    SCOPED_TRACE(reason);
    RunOptions options;
    options.input = input;
    const ProgramRun run = runProgram(kProgram, "", options);
    EXPECT_TRUE(exitedWith(run, 1)) << "wait status " << run.waitStatus;
    EXPECT_EQ(run.out, kOpening);
    EXPECT_EQ(run.err, "selection-sort-practice: could not read standard input: " + reason + "\n");
  }
}

// The first write that fails ends the run: standard output holds what fitted and nothing more.
TEST(PracticeRunTest, LostOutputEndsTheRunAtOnce) {
  const std::string message =
      "selection-sort-practice: could not write the output to standard "
      "output: ";
  // With N = 9 every value has one digit, so each part of the output has a known length.
  const std::size_t nineOpening = kOpening.size() + 43 + 28;
  const std::size_t nineSorted = nineOpening + 31 + 28;
  struct Case {
    std::string name;
    StandardOutput output;
    std::uint64_t limit;  // bytes standard output can take
    int N;
    std::string reason;
  };
  // N = 200,000 makes a long sort and a long output, which a run that went on would show.
  const std::vector<Case> cases = {
      {"full disk", StandardOutput::kFullDisk, 0, 200000, "No space left on device"},
      {"closed pipe", StandardOutput::kClosedPipe, 0, 200000, "Broken pipe"},
      {"room for part of the banner", StandardOutput::kCaptured, 10, 200000, "File too large"},
      {"room for part of the prompt", StandardOutput::kCaptured, kOpening.size() - 1, 200000,
       "File too large"},
      {"room for part of the unsorted list", StandardOutput::kCaptured, 100000, 200000,
       "File too large"},
      {"room for the unsorted list only", StandardOutput::kCaptured, nineOpening, 9,
       "File too large"},
      {"room for part of the sorted list", StandardOutput::kCaptured, nineOpening + 40, 9,
       "File too large"},
      {"room for part of the results", StandardOutput::kCaptured, nineSorted + 20, 9,
       "File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions options;
    options.output = c.output;
    options.ignoreBrokenPipe = true;
    options.outputLimit = c.limit;
    const ProgramRun run = runProgram(kProgram, std::to_string(c.N) + "\n", options);
    EXPECT_TRUE(exitedWith(run, 1)) << "wait status " << run.waitStatus;
    EXPECT_EQ(run.err, message + c.reason + "\n");
    EXPECT_EQ(run.out.size(), c.limit);
    EXPECT_TRUE(startsAsPredicted(run, c.N)) << run.out.substr(0, 200);
  }

  // Where the broken pipe signal is not ignored, it ends the program, which is no success either.
  RunOptions options;
  options.output = StandardOutput::kClosedPipe;
  const ProgramRun run = runProgram(kProgram, "50\n", options);
  EXPECT_TRUE(WIFSIGNALED(run.waitStatus) && WTERMSIG(run.waitStatus) == SIGPIPE);
}

// A failure that only the close of standard output reports, at the very end, fails the run too:
// everything was written, but the run says it may not have arrived.
TEST(PracticeRunTest, AFailedCloseOfTheOutputEndsTheRunWithItsReason) {
  RunOptions options;
  options.preload = FAILING_CLOSE_LIBRARY;
  const ProgramRun run = runProgram(kProgram, "9\n", options);
  EXPECT_TRUE(exitedWith(run, 1)) << "wait status " << run.waitStatus;
  EXPECT_EQ(run.err,
            "selection-sort-practice: could not write the output to standard output: "
            "Input/output error\n");
  expectOutputPredicted(run, 9);
}

// A write to standard output that takes only part of what it was given, or is interrupted before
// it takes anything, is taken up again where it stopped: the output is whole.
TEST(PracticeRunTest, ShortAndInterruptedWritesLoseNothing) {
  RunOptions options;
  options.preload = INTERRUPTED_WRITES_LIBRARY;
  expectPredicted(runProgram(kProgram, "3000\n", options), 3000);
}

// The program runs on a small stack, as small as a trivial program of the C++ library's streams
// needs: nothing large lives in a frame.
TEST(PracticeRunTest, RunsOnASmallStack) {
  if (kUnderASanitizerThatReservesMemory || programRunsUnderAnEmulator()) {
    GTEST_SKIP() << "the limit would fall on the sanitizer's or the emulator's own stack";
  }
  RunOptions options;
  options.stackLimit = 64 * 1024;
  const ProgramRun run = runProgram(kProgram, "5000\n", options);
  expectPredicted(run, 5000);
}

// A list size whose sort takes about `seconds` of processor time on this build and machine: the
// scalar loop, the sanitizers and an emulator each make the sort many times slower. Worked out
// from the quickest of three runs of 50,000, since the time grows with N²; processor time, as
// the progress line counts, so that other tests running beside the trial do not make it look
// slower, and the quickest, since a core shared with them still does (a trial made slow gives a
// sort too short to draw its line).
int sortTaking(double seconds) {
  static const double trialSeconds = [] {
    double quickest = std::numeric_limits<double>::infinity();
    for (int trial = 0; trial < 3; ++trial) {
      const ProgramRun run = runProgram(kProgram, "50000\n");
      quickest = std::min(quickest, std::chrono::duration<double>(run.processorTime).count());
    }
    return quickest;
  }();
  const double scale = std::sqrt(seconds / std::max(trialSeconds, 0.001));
  return static_cast<int>(50000 * std::clamp(scale, 1.0, 20.0));
}

// Long enough for the progress line to be drawn many times after its first quiet second.
int longSort() {
  return sortTaking(4.0);
}

using namespace std::chrono_literals;
constexpr auto kRunsWithin = 120s;  // a generous bound, for runs that may never end on their own

// What a terminal `columns` wide shows of what it received, row by row, wrapping as terminals do
// (a character written in the last column moves the cursor on only once the next one comes).
// With `narrowedTo`, the window is narrowed to that many columns once `narrowedAfter` bytes have
// come, on a terminal that clips its rows rather than wrapping them anew.
std::vector<std::string> screenOf(const std::string& received, std::size_t columns,
                                  std::size_t narrowedAfter = std::string::npos,
                                  std::size_t narrowedTo = 0) {
  std::vector<std::string> rows(1, std::string(columns, ' '));
  std::size_t row = 0;
  std::size_t column = 0;
  bool wrapPending = false;
  for (std::size_t at = 0; at < received.size(); ++at) {
    if (at == narrowedAfter) {
      for (std::string& clipped : rows) {
        clipped.resize(narrowedTo);
      }
      columns = narrowedTo;
      column = std::min(column, columns - 1);
      wrapPending = false;
    }
    const char c = received[at];
    if (c == '\r') {
      column = 0;
      wrapPending = false;
    } else if (c == '\n') {
      rows.emplace_back(columns, ' ');
      ++row;
      column = 0;
      wrapPending = false;
    } else {
      if (wrapPending) {
        rows.emplace_back(columns, ' ');
        ++row;
        column = 0;
        wrapPending = false;
      }
      rows[row][column] = c;
      if (column + 1 == columns) {
        wrapPending = true;
      } else {
        ++column;
      }
    }
  }
  return rows;
}

bool blank(const std::vector<std::string>& screen) {
  return std::all_of(screen.begin(), screen.end(), [](const std::string& row) {
    return row.find_first_not_of(' ') == std::string::npos;
  });
}

// The drawings, each what followed a carriage return up to the next, trailing blanks dropped.
std::vector<std::string> drawingsIn(const std::string& received) {
  std::vector<std::string> drawings;
  std::istringstream parts(received);
  for (std::string part; std::getline(parts, part, '\r');) {
    const std::size_t end = part.find_last_not_of(' ');
    if (end != std::string::npos) {
      drawings.push_back(part.substr(0, end + 1));
    }
  }
  return drawings;
}

// The figures of a drawing "Sorting: P%, m:ss elapsed, m:ss left"; false for any other text.
struct Drawing {
  int share = -1;
  int elapsedSeconds = -1;
  int leftSeconds = -1;
};
bool parseDrawing(const std::string& text, Drawing& drawing) {
  int minutes[2];
  int seconds[2];
  int read = 0;
  const int parsed =
      std::sscanf(text.c_str(), "Sorting: %d%%, %d:%2d elapsed, %d:%2d left%n", &drawing.share,
                  &minutes[0], &seconds[0], &minutes[1], &seconds[1], &read);
  drawing.elapsedSeconds = minutes[0] * 60 + seconds[0];
  drawing.leftSeconds = minutes[1] * 60 + seconds[1];
  return parsed == 5 && static_cast<std::size_t>(read) == text.size();
}

bool hasADrawing(const std::string& received) {
  return received.find('%') != std::string::npos;
}

// What the program wrote on its terminal: under an emulator, without the emulator's own notes
// (qemu reports a signal that dumps core on a line of its own once the program has ended).
std::string programsPart(std::string received) {
  if (!programRunsUnderAnEmulator()) {
    return received;
  }
  for (std::size_t note; (note = received.find("qemu: ")) != std::string::npos;) {
    const std::size_t end = received.find('\n', note);
    received.erase(note, end == std::string::npos ? std::string::npos : end + 1 - note);
  }
  return received;
}

// Checks what a terminal received during a run: only text, blanks and carriage returns, no
// drawing wider than one column less than the terminal, and nothing left on the screen.
void expectTidyTerminal(const std::string& everything, std::size_t columns) {
  const std::string received = programsPart(everything);
  EXPECT_EQ(received.find_first_not_of(
                "\r abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789%:,"),
            std::string::npos)
      << testing::PrintToString(received);
  std::istringstream parts(received);
  for (std::string part; std::getline(parts, part, '\r');) {
    EXPECT_LT(part.size(), columns) << testing::PrintToString(part);
    EXPECT_LE(part.size(), 40u);
  }
  EXPECT_TRUE(blank(screenOf(received, columns))) << testing::PrintToString(received);
}

// The harness itself: a job's end is reported as it was, even where a stop, a continue and the
// end come so close together that the kernel reports the end in place of the continue.
TEST(TerminalRunTest, AStopAContinueAndAnExitInQuickSuccessionEndAsTheExit) {
  for (const bool moveForeground : {false, true}) {
    for (int round = 0; round < 10; ++round) {
      SCOPED_TRACE(testing::Message()
                   << "moving the foreground " << moveForeground << ", round " << round);
      TerminalOptions terminal;
      terminal.controlling = true;
      terminal.moveForeground = moveForeground;
      TerminalRun job(STOP_CONTINUE_EXIT_PROGRAM, "", terminal);
      const ProgramRun run = job.finish(kRunsWithin);
      ASSERT_TRUE(exitedWith(run, 7)) << "wait status " << run.waitStatus;
    }
  }
}

TEST(ProgressLineTest, FollowsALongSortAndLeavesTheScreenAsItWas) {
  TerminalOptions terminal;
  terminal.controlling = true;
  TerminalRun job(kProgram, std::to_string(longSort()) + "\n", terminal);
  const ProgramRun run = job.finish(kRunsWithin);
  EXPECT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus;
  expectOutputPredicted(run, longSort());
  expectTidyTerminal(run.err, 80);

  int lastShare = 0;
  const std::vector<std::string> drawings = drawingsIn(run.err);
  for (const std::string& text : drawings) {
    SCOPED_TRACE(text);
    Drawing drawing;
    ASSERT_TRUE(parseDrawing(text, drawing));
    EXPECT_GE(drawing.share, lastShare);
    EXPECT_LT(drawing.share, 100);
    EXPECT_GE(drawing.elapsedSeconds, 1);
    lastShare = drawing.share;
  }
  EXPECT_GE(drawings.size(), 2u);
}

// On a narrow terminal whole fields are left out, and where not even the share fits, nothing at
// all is drawn.
TEST(ProgressLineTest, NeverWrapsOnANarrowTerminal) {
  const int N = sortTaking(2.5);
  for (const unsigned short columns : {1, 3, 4, 6, 20, 80}) {
    SCOPED_TRACE(testing::Message() << columns << " columns");
    TerminalOptions terminal;
    terminal.controlling = true;
    terminal.columns = columns;
    TerminalRun job(kProgram, std::to_string(N) + "\n", terminal);
    const ProgramRun run = job.finish(kRunsWithin);
    EXPECT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus;
    expectOutputPredicted(run, N);
    expectTidyTerminal(run.err, columns);
    EXPECT_EQ(hasADrawing(run.err), columns > 3) << testing::PrintToString(run.err);
  }
  // A terminal that gives its width as 0 (`stty cols 0`) may be of any width: no drawing, which
  // could wrap onto a row of its own every time.
  TerminalOptions unknownWidth;
  unknownWidth.controlling = true;
  unknownWidth.columns = 0;
  TerminalRun job(kProgram, std::to_string(N) + "\n", unknownWidth);
  const ProgramRun run = job.finish(kRunsWithin);
  EXPECT_EQ(run.err, "");
  expectPredicted(run, N);
}

TEST(ProgressLineTest, WritesNothingOffATerminalOrForAShortSort) {
  expectPredicted(runProgram(kProgram, std::to_string(longSort()) + "\n"), longSort());

  TerminalOptions terminal;
  terminal.controlling = true;
  TerminalRun job(kProgram, "2000\n", terminal);
  const ProgramRun run = job.finish(kRunsWithin);
  EXPECT_EQ(run.err, "");
  expectPredicted(run, 2000);
}

// Standard error on a terminal that is not the program's controlling one gets no line: another
// terminal, whose shell may sit at its prompt, or a terminal in a session with none (`setsid`).
// So do terminals whose output modes do not return to the start of the row on a carriage return.
TEST(ProgressLineTest, NoLineButOnTheProgramsOwnTerminal) {
  struct Case {
    std::string name;
    TerminalOptions terminal;
  };
  std::vector<Case> cases(7);
  cases[0].name = "a terminal of the test's own session";
  cases[1].name = "a session with no controlling terminal";
  cases[1].terminal.newSession = true;
  cases[2].name = "another terminal than the controlling one, which has the job in front";
  cases[2].terminal.controlling = true;
  cases[2].terminal.errorOnAnotherTerminal = true;
  cases[3].name = "carriage returns made newlines (stty ocrnl)";
  cases[3].terminal.controlling = true;
  cases[3].terminal.outputModes = OPOST | OCRNL;
  cases[4].name = "carriage returns not output (stty onlret)";
  cases[4].terminal.controlling = true;
  cases[4].terminal.outputModes = OPOST | ONLRET;
  // A master side answers tcgetpgrp() for its other side, and /dev/tty would open the real one.
  cases[5].name = "a fresh pseudo-terminal's master side (2>/dev/ptmx)";
  cases[5].terminal.controlling = true;
  cases[5].terminal.errorOnAMaster = TerminalOptions::MasterSide::kFreshOne;
  cases[6].name = "the master side of its own terminal, whose echo would show a drawing";
  cases[6].terminal.controlling = true;
  cases[6].terminal.errorOnAMaster = TerminalOptions::MasterSide::kItsOwnTerminals;
  const int N = sortTaking(2.5);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalRun job(kProgram, std::to_string(N) + "\n", c.terminal);
    const ProgramRun run = job.finish(kRunsWithin);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(job.otherTerminalReceived(), "");
    EXPECT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus;
    expectOutputPredicted(run, N);
  }
}

// After `su` in another user's terminal, the program's own user may not open the terminal's
// device by its name; the line is drawn all the same.
TEST(ProgressLineTest, ALineAlsoOnATerminalTheUserMayNotOpenByName) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root, to run the program as another user on root's terminal";
  }
  if (!runsAsNobody(kProgram)) {
    GTEST_SKIP() << "the user nobody may not run " << kProgram;
  }
  TerminalOptions terminal;
  terminal.controlling = true;
  terminal.asAnotherUser = true;
  const int N = sortTaking(2.5);
  TerminalRun job(kProgram, std::to_string(N) + "\n", terminal);
  const ProgramRun run = job.finish(kRunsWithin);
  EXPECT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus;
  expectOutputPredicted(run, N);
  EXPECT_TRUE(hasADrawing(run.err)) << testing::PrintToString(run.err);
  expectTidyTerminal(run.err, 80);
}

// A job in the background of its terminal, with `stty tostop` set, would be stopped by the first
// drawing: it draws none, and runs to its end.
TEST(ProgressLineTest, ABackgroundJobDrawsNothing) {
  TerminalOptions terminal;
  terminal.controlling = true;
  terminal.background = true;
  terminal.stopOnOutput = true;
  TerminalRun job(kProgram, std::to_string(sortTaking(2.5)) + "\n", terminal);
  const ProgramRun run = job.finish(kRunsWithin);
  EXPECT_FALSE(WIFSTOPPED(run.waitStatus)) << "stopped by signal " << WSTOPSIG(run.waitStatus);
  expectPredicted(run, sortTaking(2.5));
}

// Ended by a signal once a line is drawn, the program blanks the line and ends by that signal.
// Of every kind: the keys' and the session's, limits, a user's own, a timer, faults (raised again
// with their default action) and a real-time signal.
TEST(ProgressLineTest, ASignalThatEndsTheRunClearsTheLineFirst) {
  for (const int number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGXCPU, SIGXFSZ, SIGUSR1, SIGALRM,
                           SIGSEGV, SIGABRT, SIGRTMIN + 2}) {
    SCOPED_TRACE(strsignal(number));
    if (kUnderASanitizerThatReservesMemory && (number == SIGSEGV || number == SIGABRT)) {
      continue;  // the sanitizer's own handler reports the fault and ends the run its way
    }
    TerminalOptions terminal;
    terminal.controlling = true;
    TerminalRun job(kProgram, std::to_string(longSort()) + "\n", terminal);
    ASSERT_TRUE(job.readUntil(hasADrawing, kRunsWithin)) << testing::PrintToString(job.received());
    job.signal(number);
    const ProgramRun run = job.finish(kRunsWithin);
    EXPECT_TRUE(WIFSIGNALED(run.waitStatus) && WTERMSIG(run.waitStatus) == number)
        << "wait status " << run.waitStatus;
    expectTidyTerminal(run.err, 80);
    EXPECT_TRUE(startsAsPredicted(run, longSort()));
  }
}

// While the line is shown, every signal that would end the program is caught, so that its blank
// comes first (the test above tries a sample of them to the end), and every catchable stop is
// held, so that the sort blanks the line before it lets the stop in; the signals whose default
// is to be ignored, SIGCONT among them, are left alone.
TEST(ProgressLineTest, EverySignalThatWouldEndTheRunIsCaughtAndEveryStopHeld) {
  if (programRunsUnderAnEmulator()) {
    GTEST_SKIP() << "the emulator catches every signal itself";
  }
  std::vector<int> caught = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                             SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                             SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS};
#if defined(SIGSTKFLT)
  caught.push_back(SIGSTKFLT);
#endif
#if defined(SIGPWR)
  caught.push_back(SIGPWR);
#endif
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
    caught.push_back(number);
  }
  TerminalOptions terminal;
  terminal.controlling = true;
  const int N = sortTaking(2.5);
  TerminalRun job(kProgram, std::to_string(N) + "\n", terminal);
  ASSERT_TRUE(job.readUntil(hasADrawing, kRunsWithin));
  const std::uint64_t caughtMask = job.caughtSignals();
  const std::uint64_t heldMask = job.heldSignals();
  const auto in = [](std::uint64_t mask, int number) { return (mask >> (number - 1) & 1) != 0; };
  for (const int number : caught) {
    EXPECT_TRUE(in(caughtMask, number)) << strsignal(number) << " (" << number << ")";
  }
  for (const int number : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    EXPECT_TRUE(in(heldMask, number)) << strsignal(number) << " (" << number << ")";
    EXPECT_FALSE(in(caughtMask, number)) << strsignal(number) << " (" << number << ")";
  }
  for (const int number : {SIGCHLD, SIGURG, SIGWINCH, SIGCONT}) {
    EXPECT_FALSE(in(caughtMask, number)) << strsignal(number) << " (" << number << ")";
    EXPECT_FALSE(in(heldMask, number)) << strsignal(number) << " (" << number << ")";
  }
  const ProgramRun run = job.finish(kRunsWithin);
  EXPECT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus;
  expectOutputPredicted(run, N);
}

// A key that signals the program (Ctrl-C, Ctrl-\\, Ctrl-Z) is echoed by the terminal after the
// line, as "^C"; the blanking covers the echo too.
TEST(ProgressLineTest, AKeyThatSignalsBlanksTheLineAndItsEcho) {
  const std::vector<std::pair<std::string, int>> keys = {
      {"\x03", SIGINT}, {"\x1c", SIGQUIT}, {"\x1a", SIGTSTP}};
  for (const auto& [key, number] : keys) {
    SCOPED_TRACE(strsignal(number));
    TerminalOptions terminal;
    terminal.controlling = true;
    TerminalRun job(kProgram, std::to_string(longSort()) + "\n", terminal);
    ASSERT_TRUE(job.readUntil(hasADrawing, kRunsWithin)) << testing::PrintToString(job.received());
    job.type(key);
    if (number == SIGTSTP) {
      ASSERT_TRUE(job.waitUntilStopped(kRunsWithin));
      EXPECT_TRUE(blank(screenOf(job.received(), 80))) << testing::PrintToString(job.received());
      continue;  // ended when the job goes
    }
    const ProgramRun run = job.finish(kRunsWithin);
    EXPECT_TRUE(WIFSIGNALED(run.waitStatus) && WTERMSIG(run.waitStatus) == number)
        << "wait status " << run.waitStatus;
    EXPECT_TRUE(blank(screenOf(programsPart(run.err), 80))) << testing::PrintToString(run.err);
  }
}

// Signals that a shell started the program with ignored stay ignored: the sort goes on.
TEST(ProgressLineTest, IgnoredSignalsStayIgnored) {
  TerminalOptions terminal;
  terminal.controlling = true;
  terminal.ignored = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
  const int N = sortTaking(2.5);
  TerminalRun job(kProgram, std::to_string(N) + "\n", terminal);
  ASSERT_TRUE(job.readUntil(hasADrawing, kRunsWithin));
  for (const int number : terminal.ignored) {
    job.signal(number);
  }
  const ProgramRun run = job.finish(kRunsWithin);
  EXPECT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus;
  expectOutputPredicted(run, N);
  expectTidyTerminal(run.err, 80);
}

// Standard error that is the terminal but open only for reading gets no line.
TEST(ProgressLineTest, StandardErrorOpenOnlyForReadingGetsNothing) {
  TerminalOptions terminal;
  terminal.controlling = true;
  terminal.errorReadOnly = true;
  const int N = sortTaking(2.5);
  TerminalRun job(kProgram, std::to_string(N) + "\n", terminal);
  const ProgramRun run = job.finish(kRunsWithin);
  EXPECT_EQ(run.err, "");
  expectPredicted(run, N);
}

// With `stty tostop`, a shell that keeps moving the foreground between itself and the job all
// through the run never gets the job stopped by a drawing.
TEST(ProgressLineTest, MovingTheForegroundNeverStopsTheRun) {
  TerminalOptions terminal;
  terminal.controlling = true;
  terminal.stopOnOutput = true;
  terminal.moveForeground = true;
  const int N = sortTaking(2.5);
  TerminalRun job(kProgram, std::to_string(N) + "\n", terminal);
  const ProgramRun run = job.finish(kRunsWithin);
  EXPECT_FALSE(WIFSTOPPED(run.waitStatus)) << "stopped by signal " << WSTOPSIG(run.waitStatus);
  EXPECT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus;
  expectOutputPredicted(run, N);
}

// A window narrowed under a drawing: the blanking reaches its last column (on a terminal that
// clips its rows), and a window too narrow for any text is still blanked.
TEST(ProgressLineTest, ANarrowedWindowIsBlankedToItsEdge) {
  for (const unsigned short narrowedTo : {20, 3, 1}) {
    SCOPED_TRACE(testing::Message() << "narrowed to " << narrowedTo << " columns");
    TerminalOptions terminal;
    terminal.controlling = true;
    const int N = sortTaking(2.5);
    TerminalRun job(kProgram, std::to_string(N) + "\n", terminal);
    ASSERT_TRUE(job.readUntil(hasADrawing, kRunsWithin));
    job.resize(narrowedTo);
    const std::size_t narrowedAfter = job.received().size();
    const ProgramRun run = job.finish(kRunsWithin);
    EXPECT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus;
    expectOutputPredicted(run, N);
    EXPECT_TRUE(blank(screenOf(run.err, 80, narrowedAfter, narrowedTo)))
        << testing::PrintToString(run.err);
  }
}

// Stopped (Ctrl-Z), the program blanks the line first; continued after a long stop, it finishes
// exactly, and its estimate of the time left counts only the time it ran.
TEST(ProgressLineTest, AStopClearsTheLineAndDoesNotCountAsSorting) {
  TerminalOptions terminal;
  terminal.controlling = true;
  TerminalRun job(kProgram, std::to_string(longSort()) + "\n", terminal);
  ASSERT_TRUE(job.readUntil(hasADrawing, kRunsWithin));
  job.signal(SIGTSTP);
  ASSERT_TRUE(job.waitUntilStopped(kRunsWithin));
  EXPECT_TRUE(blank(screenOf(job.received(), 80))) << testing::PrintToString(job.received());
  const std::size_t beforeTheStop = job.received().size();
  std::this_thread::sleep_for(5s);
  job.signal(SIGCONT);

  // The first drawing after the stop, and when it came.
  Drawing drawing;
  const auto drawnAgain = [&](const std::string& received) {
    const std::vector<std::string> drawings = drawingsIn(received.substr(beforeTheStop));
    return !drawings.empty() && parseDrawing(drawings.front(), drawing);
  };
  ASSERT_TRUE(job.readUntil(drawnAgain, kRunsWithin)) << testing::PrintToString(job.received());
  const auto drawnAt = std::chrono::steady_clock::now();
  const ProgramRun run = job.finish(kRunsWithin);
  EXPECT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus;
  expectOutputPredicted(run, longSort());
  expectTidyTerminal(run.err, 80);
  // Had the stop counted, the estimate would exceed what was left by about 5 s times the share
  // still to do over the share done: well over 5 s this early in the sort.
  const double reallyLeft = std::chrono::duration<double>(job.endedAt() - drawnAt).count();
  EXPECT_LE(drawing.leftSeconds, reallyLeft * 1.5 + 2) << "really left " << reallyLeft << " s";
  // Stopped at its first drawing, the sort had run for a second or two, not for the 5 s stop.
  EXPECT_LT(drawing.elapsedSeconds, 5);
}

// Every stop a program may catch, whoever sends it (Ctrl-Z, or `kill -TTIN`, `kill -TTOU`), blanks
// the line before the program stops; continued, it finishes exactly.
TEST(ProgressLineTest, EveryCatchableStopBlanksTheLine) {
  for (const int number : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    SCOPED_TRACE(strsignal(number));
    TerminalOptions terminal;
    terminal.controlling = true;
    const int N = sortTaking(2.5);
    TerminalRun job(kProgram, std::to_string(N) + "\n", terminal);
    ASSERT_TRUE(job.readUntil(hasADrawing, kRunsWithin));
    job.signal(number);
    ASSERT_TRUE(job.waitUntilStopped(kRunsWithin));
    EXPECT_TRUE(blank(screenOf(job.received(), 80))) << testing::PrintToString(job.received());
    job.signal(SIGCONT);
    const ProgramRun run = job.finish(kRunsWithin);
    EXPECT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus;
    expectOutputPredicted(run, N);
    expectTidyTerminal(run.err, 80);
  }
}

// A stop and a continue sent at once (as a debugger or a job control script may) never leave the
// run stopped, however far apart they fall: right after each other, or with the continue
// coming while the stop's blank is written, or just before or after the stop takes effect.
TEST(ProgressLineTest, AStopContinuedAtOnceNeverLeavesTheRunStopped) {
  if (programRunsUnderAnEmulator()) {
    // qemu-user takes every signal itself and hands it to the program later: the SIGCONT has
    // continued the emulator before the program has even seen the stop.
    GTEST_SKIP() << "under an emulator a stop reaches the program after the SIGCONT";
  }
  TerminalOptions terminal;
  terminal.controlling = true;
  // Far longer than the rounds take, however busy the machine; ended by a SIGTERM after them.
  const int N = sortTaking(30.0);
  TerminalRun job(kProgram, std::to_string(N) + "\n", terminal);
  ASSERT_TRUE(job.readUntil(hasADrawing, kRunsWithin));
  // Gaps from none to 60 µs, which spans a stop's blank a few times over.
  std::minstd_rand gaps(2027);
  const auto nothing = [](const std::string&) { return false; };
  for (int round = 0; round < 300; ++round) {
    job.readUntil(nothing, 1ms);
    const auto gap = std::chrono::nanoseconds(gaps() % 60'000);
    job.signal(SIGTSTP);
    for (const auto sent = std::chrono::steady_clock::now();
         std::chrono::steady_clock::now() - sent < gap;) {
    }
    job.signal(SIGCONT);
    std::this_thread::sleep_for(1ms);
    if (job.stoppedNow()) {
      std::this_thread::sleep_for(100ms);  // a stop may take a moment to be continued
      ASSERT_FALSE(job.stoppedNow()) << "left stopped in round " << round << ", gap " << gap;
    }
  }
  job.signal(SIGTERM);
  const ProgramRun run = job.finish(kRunsWithin);
  EXPECT_TRUE(WIFSIGNALED(run.waitStatus) && WTERMSIG(run.waitStatus) == SIGTERM)
      << "wait status " << run.waitStatus;
  EXPECT_TRUE(startsAsPredicted(run, N));
  expectTidyTerminal(run.err, 80);
}

// Whether the job's standard output ends with the results block within `limit`.
bool resultsWrittenWithin(TerminalRun& job, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string out = job.outputSoFar();
    const std::size_t swaps = out.rfind("Number of swaps = ");
    if (swaps != std::string::npos && out.back() == '\n') {
      return true;
    }
    std::this_thread::sleep_for(100ms);
  }
  return false;
}

// A paused terminal (Ctrl-S) does not hold up the sort: drawings it cannot take are skipped, and
// the sort ends while the terminal is still paused. The blanking at the end waits for it, so that
// once resumed (Ctrl-Q) the screen is blank.
TEST(ProgressLineTest, APausedTerminalDoesNotHoldUpTheSortAndIsBlankedOnceResumed) {
  TerminalOptions terminal;
  terminal.controlling = true;
  const int N = sortTaking(2.5);
  TerminalRun job(kProgram, std::to_string(N) + "\n", terminal);
  ASSERT_TRUE(job.readUntil(hasADrawing, kRunsWithin));
  job.type("\x13");
  // The rest of the sort and the results come while the terminal is still paused: only the blank
  // waits for it.
  EXPECT_TRUE(resultsWrittenWithin(job, 60s));
  const std::string outputWhilePaused = job.outputSoFar();
  job.type("\x11");
  const auto resumedAt = std::chrono::steady_clock::now();
  const ProgramRun run = job.finish(kRunsWithin);
  EXPECT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus;
  expectOutputPredicted(run, N);
  expectTidyTerminal(run.err, 80);
  // Had a drawing waited for the terminal, the sort would have stood still until now.
  EXPECT_LT(std::chrono::duration<double>(job.endedAt() - resumedAt).count(), 1.0);
  EXPECT_EQ(outputWhilePaused, run.out);
}

// A signal that ends the run ends it within a quarter of a second, whatever the terminal and
// wherever the run is: its blanking gives up on a paused terminal instead of waiting for Ctrl-Q,
// during the sort and during the wait for the final blank after the results alike.
TEST(ProgressLineTest, AKillThroughAPausedTerminalEndsTheRunAtOnce) {
  for (const bool atTheEnd : {false, true}) {
    SCOPED_TRACE(atTheEnd ? "waiting to blank the line after the results" : "during the sort");
    TerminalOptions terminal;
    terminal.controlling = true;
    const int N = atTheEnd ? sortTaking(2.5) : longSort();
    TerminalRun job(kProgram, std::to_string(N) + "\n", terminal);
    ASSERT_TRUE(job.readUntil(hasADrawing, kRunsWithin));
    job.type("\x13");
    if (atTheEnd) {
      ASSERT_TRUE(resultsWrittenWithin(job, 60s));
    }
    std::this_thread::sleep_for(300ms);
    const auto signalledAt = std::chrono::steady_clock::now();
    job.signal(SIGTERM);
    const ProgramRun run = job.finish(kRunsWithin);
    EXPECT_TRUE(WIFSIGNALED(run.waitStatus) && WTERMSIG(run.waitStatus) == SIGTERM)
        << "wait status " << run.waitStatus;
    EXPECT_LT(job.endedAt() - signalledAt, 250ms);
  }
}

// Standard output on the same terminal, paused (Ctrl-S) across the end of the sort: the line is
// blanked before the output goes on, so that once resumed the screen holds exactly the output.
// Whether the terminal's screen, after `run`, shows exactly the output of a run of `N` seeded in
// one of the seconds the run spanned.
bool screenIsExactlyTheOutput(const ProgramRun& run, int N) {
  const std::vector<std::string> screen = screenOf(programsPart(run.err), 80);
  for (std::time_t second = run.startedBefore; second <= run.endedAfter; ++second) {
    if (screen == screenOf(expectedRunOnce(N, static_cast<unsigned>(second)), 80)) {
      return true;
    }
  }
  return false;
}

// Pauses the terminal (Ctrl-S) once the line is drawn, and waits until the sort has ended and
// the program waits for the terminal.
testing::AssertionResult pausedAcrossTheEnd(TerminalRun& job) {
  if (!job.readUntil(hasADrawing, kRunsWithin)) {
    return testing::AssertionFailure() << "no line was drawn";
  }
  job.type("\x13");
  if (!job.waitUntilAsleep(60s)) {
    return testing::AssertionFailure() << "the sort did not end";
  }
  return testing::AssertionSuccess();
}

// Standard output on the same terminal, or through a pipe whose reader writes to it (`| tail`):
// with the terminal paused (Ctrl-S) across the end of the sort, the line is blanked before the
// output is written, so that once resumed the screen holds the output alone.
TEST(ProgressLineTest, APauseAcrossTheEndLeavesTheScreenExactlyTheOutput) {
  for (const bool throughAPipe : {false, true}) {
    SCOPED_TRACE(throughAPipe ? "through a pipe" : "on the terminal");
    TerminalOptions terminal;
    terminal.controlling = true;
    terminal.outputOnTerminal = !throughAPipe;
    terminal.outputThroughAPipe = throughAPipe;
    const int N = sortTaking(2.5);
    TerminalRun job(kProgram, std::to_string(N) + "\n", terminal);
    ASSERT_TRUE(pausedAcrossTheEnd(job));
    std::this_thread::sleep_for(300ms);
    job.type("\x11");
    const ProgramRun run = job.finish(kRunsWithin);
    EXPECT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus;
    EXPECT_TRUE(screenIsExactlyTheOutput(run, N))
        << "the screen shows no seed's output from " << run.startedBefore << " to "
        << run.endedAfter << ": " << testing::PrintToString(run.err.substr(0, 200));
  }
}

// Ctrl-Z typed while the end of the run waits for a paused terminal (Ctrl-S across the end)
// restarts the terminal and stops the program, but only once the line and the key's echo are
// blanked, whether the output went to a file (written at once) or waits for the same terminal.
TEST(ProgressLineTest, AStopWhileTheEndWaitsForAPausedTerminalBlanksTheLineFirst) {
  for (const bool outputOnTerminal : {false, true}) {
    SCOPED_TRACE(outputOnTerminal ? "output on the terminal" : "output in a file");
    TerminalOptions terminal;
    terminal.controlling = true;
    terminal.outputOnTerminal = outputOnTerminal;
    const int N = sortTaking(2.5);
    TerminalRun job(kProgram, std::to_string(N) + "\n", terminal);
    ASSERT_TRUE(pausedAcrossTheEnd(job));
    if (!outputOnTerminal) {
      EXPECT_TRUE(resultsWrittenWithin(job, 60s));
    }
    std::this_thread::sleep_for(300ms);
    job.type("\x1a");
    ASSERT_TRUE(job.waitUntilStopped(kRunsWithin));
    const std::vector<std::string> screen = screenOf(programsPart(job.received()), 80);
    for (const std::string& row : screen) {
      EXPECT_EQ(row.find("Sorting"), std::string::npos) << row;
      EXPECT_EQ(row.find("^Z"), std::string::npos) << row;
    }
    job.signal(SIGCONT);
    const ProgramRun run = job.finish(kRunsWithin);
    EXPECT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus;
    if (outputOnTerminal) {
      EXPECT_TRUE(screenIsExactlyTheOutput(run, N));
    } else {
      expectOutputPredicted(run, N);
      EXPECT_TRUE(blank(screenOf(programsPart(run.err), 80))) << testing::PrintToString(run.err);
    }
  }
}

// Ctrl-C or Ctrl-\ typed while the end of the run waits for a paused terminal (Ctrl-S across the
// end) ends the run by its signal, and the line and the key's echo are blanked first: the key
// throws away what the paused terminal held, the blank written before with it, which is then
// written again.
TEST(ProgressLineTest, AKeyThatEndsTheRunWhileTheEndWaitsBlanksTheLineAndItsEcho) {
  struct Key {
    const char* typed;
    int signal;
    const char* echo;
  };
  for (const Key& key : {Key{"\x03", SIGINT, "^C"}, Key{"\x1c", SIGQUIT, "^\\"}}) {
    SCOPED_TRACE(key.echo);
    TerminalOptions terminal;
    terminal.controlling = true;
    const int N = sortTaking(2.5);
    TerminalRun job(kProgram, std::to_string(N) + "\n", terminal);
    ASSERT_TRUE(pausedAcrossTheEnd(job));
    EXPECT_TRUE(resultsWrittenWithin(job, 60s));
    std::this_thread::sleep_for(300ms);
    job.type(key.typed);
    const ProgramRun run = job.finish(kRunsWithin);
    EXPECT_TRUE(WIFSIGNALED(run.waitStatus) && WTERMSIG(run.waitStatus) == key.signal)
        << "wait status " << run.waitStatus;
    for (const std::string& row : screenOf(programsPart(run.err), 80)) {
      EXPECT_EQ(row.find("Sorting"), std::string::npos) << row;
      EXPECT_EQ(row.find(key.echo), std::string::npos) << row;
    }
  }
}

// Keys typed during the sort (here "ls", with no Enter) are echoed after the line's drawing: the
// final blank covers them too, so that the screen holds nothing of the run's line.
TEST(ProgressLineTest, KeysTypedAheadAreBlankedWithTheLine) {
  TerminalOptions terminal;
  terminal.controlling = true;
  const int N = sortTaking(2.5);
  TerminalRun job(kProgram, std::to_string(N) + "\n", terminal);
  ASSERT_TRUE(job.readUntil(hasADrawing, kRunsWithin));
  job.type("ls");
  const ProgramRun run = job.finish(kRunsWithin);
  EXPECT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus;
  EXPECT_TRUE(blank(screenOf(programsPart(run.err), 80))) << testing::PrintToString(run.err);
}

// Moved to the background while its line is shown (as by Ctrl-Z and `bg`), the program writes
// nothing more on the terminal, not even its final blank, which would land on the shell's prompt.
TEST(ProgressLineTest, NothingIsWrittenOnceTheJobIsInTheBackground) {
  TerminalOptions terminal;
  terminal.controlling = true;
  const int N = sortTaking(3.0);
  TerminalRun job(kProgram, std::to_string(N) + "\n", terminal);
  ASSERT_TRUE(job.readUntil(hasADrawing, kRunsWithin));
  job.moveToBackground();
  // A drawing already past its check of the foreground may still land.
  job.readUntil([](const std::string&) { return false; }, 500ms);
  const std::size_t movedAt = job.received().size();
  const ProgramRun run = job.finish(kRunsWithin);
  EXPECT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus;
  expectOutputPredicted(run, N);
  EXPECT_EQ(run.err.substr(movedAt), "");
}

// Every write of the line holds SIGTTOU: a write made just after the program left the foreground
// (here every write, by a build whose foreground check always passes) lands, instead of stopping
// the sort under `stty tostop`: the drawings, and the final blank, also when a paused terminal
// left it to be written after the results.
TEST(ProgressLineTest, AWriteFromTheBackgroundNeverStopsTheRun) {
  for (const bool pausedAtTheEnd : {false, true}) {
    SCOPED_TRACE(pausedAtTheEnd ? "the terminal paused at the end" : "the terminal running");
    TerminalOptions terminal;
    terminal.controlling = true;
    terminal.background = true;
    terminal.stopOnOutput = true;
    const int N = sortTaking(2.5);
    TerminalRun job(ALWAYS_FOREGROUND_PROGRAM, std::to_string(N) + "\n", terminal);
    if (pausedAtTheEnd) {
      ASSERT_TRUE(job.readUntil(hasADrawing, kRunsWithin));
      job.type("\x13");
      EXPECT_TRUE(resultsWrittenWithin(job, 60s));  // the blank is left for after them
      job.type("\x11");
    }
    const ProgramRun run = job.finish(kRunsWithin);
    EXPECT_FALSE(WIFSTOPPED(run.waitStatus)) << "stopped by signal " << WSTOPSIG(run.waitStatus);
    EXPECT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus;
    EXPECT_TRUE(hasADrawing(run.err)) << testing::PrintToString(run.err);
    expectOutputPredicted(run, N);
  }
}

// A run whose output is lost before its sort never sorts: on a terminal, a sort this long would
// have drawn its progress line.
TEST(ProgressLineTest, ARunCutBeforeItsSortNeverSorts) {
  TerminalOptions terminal;
  terminal.controlling = true;
  terminal.outputLimit = 1000;
  TerminalRun job(kProgram, std::to_string(longSort()) + "\n", terminal);
  const ProgramRun run = job.finish(kRunsWithin);
  EXPECT_TRUE(exitedWith(run, 1)) << "wait status " << run.waitStatus;
  EXPECT_EQ(run.err,
            "selection-sort-practice: could not write the output to standard output: File too "
            "large\r\n");
  EXPECT_EQ(run.out.size(), 1000u);
}

// On a 32-bit system a list of more numbers than a vector can hold at all ends the run the same
// way as one that does not fit in memory. (On 64-bit systems such lists are refused under the
// memory limits below.)
TEST(PracticeRunTest, AListBeyondWhatA32BitSystemCanHoldIsRefused) {
  if (sizeof(std::size_t) > 4) {
    GTEST_SKIP() << "every int N fits a vector's size here";
  }
  for (const std::string N : {"600000000", "2147483647"}) {
    SCOPED_TRACE("N = " + N);
    const ProgramRun run = runProgram(kProgram, N + "\n");
    EXPECT_TRUE(exitedWith(run, 1)) << "wait status " << run.waitStatus;
    EXPECT_EQ(run.out, kOpening);
    EXPECT_EQ(run.err,
              "selection-sort-practice: not enough memory for a list of " + N + " numbers\n");
  }
}

// Status 127 is the system loader's when it cannot start a program; the program never uses it.
bool loaderRefused(const ProgramRun& run) {
  return exitedWith(run, 127);
}

// Under memory limits swept a page at a time around what a run needs, every run either succeeds
// with the whole output or ends with one line naming the program and status 1, having written
// only the start of its output. (Far enough below, the system's loader cannot map the program's
// libraries or its own data and refuses to start it at all: there the sweep stops.)
constexpr std::uint64_t kPage = 4096;

// A run of the program with `answer`, allowed `pages` of the memory `resource`.
ProgramRun runWithinMemory(int resource, std::uint64_t pages, const std::string& answer) {
  RunOptions options;
  options.memoryResource = resource;
  options.memoryLimit = pages * kPage;
  return runProgram(kProgram, answer, options);
}

// The fewest pages of `resource` with which a run of `answer` succeeds, by bisection.
std::uint64_t fewestPagesToSucceed(int resource, const std::string& answer) {
  std::uint64_t fails = 16;
  std::uint64_t succeeds = 1 << 16;
  EXPECT_TRUE(exitedWith(runWithinMemory(resource, succeeds, answer), 0));
  while (succeeds - fails > 1) {
    const std::uint64_t middle = (fails + succeeds) / 2;
    (exitedWith(runWithinMemory(resource, middle, answer), 0) ? succeeds : fails) = middle;
  }
  return succeeds;
}

// A run under a memory limit is whole and exact, or ends with one of the two messages, status 1,
// and its output intact up to where it stopped. Returns whether it ran out.
bool expectWholeOrReportedShortage(const ProgramRun& run, int N) {
  if (exitedWith(run, 0)) {
    expectPredicted(run, N);
    return false;
  }
  EXPECT_TRUE(exitedWith(run, 1)) << "wait status " << run.waitStatus << ", " << run.err;
  EXPECT_TRUE(run.err == "selection-sort-practice: out of memory\n" ||
              run.err == "selection-sort-practice: not enough memory for a list of " +
                             std::to_string(N) + " numbers\n")
      << run.err;
  EXPECT_TRUE(startsAsPredicted(run, N)) << run.out;
  return true;
}

// Memory limits swept a page at a time around the fewest a run needs: every run is whole or says
// it ran out of memory, whichever allocation it was.
TEST(PracticeRunTest, EveryMemoryFailureIsReportedAndEndsTheRun) {
  if (kUnderASanitizerThatReservesMemory) {
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limits allow";
  }
  if (programRunsUnderAnEmulator()) {
    GTEST_SKIP() << "the limits would fall on the emulator, not on the program";
  }
  struct Case {
    const char* name;
    int resource;
    int N;
  };
  // 33,000 numbers take 132 kB, which the allocator maps on its own; 6 take a few bytes.
  const Case cases[] = {{"RLIMIT_AS", RLIMIT_AS, 6},
                        {"RLIMIT_AS", RLIMIT_AS, 33000},
                        {"RLIMIT_DATA", RLIMIT_DATA, 6},
                        {"RLIMIT_DATA", RLIMIT_DATA, 33000}};
  int tried = 0;
  int failed = 0;
  for (const Case& c : cases) {
    const int failedBefore = failed;
    const std::string answer = std::to_string(c.N) + "\n";
    const std::uint64_t succeeds = fewestPagesToSucceed(c.resource, answer);
    for (std::uint64_t pages = succeeds + 4; pages + 256 > succeeds; --pages) {
      SCOPED_TRACE(testing::Message() << c.name << " " << pages * kPage << " bytes, N = " << c.N);
      const ProgramRun run = runWithinMemory(c.resource, pages, answer);
      if (loaderRefused(run)) {
        break;
      }
      ++tried;
      failed += expectWholeOrReportedShortage(run, c.N) ? 1 : 0;
    }
    // A sweep that found no limit too small would have tested nothing.
    EXPECT_GT(failed - failedBefore, 0) << c.name << ", N = " << c.N;
  }
  RecordProperty("limits_tried", tried);
  RecordProperty("runs_refused", failed);
  std::cout << "swept " << tried << " memory limits, " << failed << " of them too small\n";
}

// Lists far beyond the limit are refused with their size, before anything but the prompt.
TEST(PracticeRunTest, AListFarBeyondTheMemoryLimitIsRefusedWithItsSize) {
  if (kUnderASanitizerThatReservesMemory) {
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limits allow";
  }
  if (programRunsUnderAnEmulator()) {
    GTEST_SKIP() << "the limits would fall on the emulator, not on the program";
  }
  const std::vector<std::pair<std::string, std::string>> large = {
      {"500000000\n", "500000000"},
      {"2147483647\n", "2147483647"},
      {"99999999999\n", "2147483647"},  // above the int range: the extraction clamps it
  };
  for (const auto& [answer, N] : large) {
    SCOPED_TRACE("answer " + answer);
    RunOptions options;
    options.memoryLimit = std::uint64_t{1} << 30;
    const ProgramRun run = runProgram(kProgram, answer, options);
    EXPECT_TRUE(exitedWith(run, 1)) << "wait status " << run.waitStatus;
    EXPECT_EQ(run.out, kOpening);
    EXPECT_EQ(run.err,
              "selection-sort-practice: not enough memory for a list of " + N + " numbers\n");
  }
}

}  // namespace
