// SPDX-License-Identifier: MIT
// Console driver: one practice run of the counted selection sort, from the prompt to the check.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <new>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "counted_sort.h"
#include "progress_line.h"
#include "standard_error.h"
#include "standard_output.h"

namespace {

constexpr std::string_view kProgram = "selection-sort-practice";

// Writes "selection-sort-practice: <what>", and ": <the system's reason>" for a nonzero `error`,
// on a line of standard error, and ends the run with status 1. Allocates nothing, so it serves
// when memory has run out too. Every line of standard output was flushed when it ended (see
// endLine), so nothing written before is lost.
[[noreturn]] void fail(std::string_view what, int error = 0) {
  char line[256];
  std::size_t length = 0;
  const auto append = [&](std::string_view part) {
    const std::size_t taken = std::min(part.size(), sizeof line - 1 - length);
    std::memcpy(line + length, part.data(), taken);
    length += taken;
  };
  append(kProgram);
  append(": ");
  append(what);
  if (error != 0) {
    append(": ");
    append(std::strerror(error));
  }
  line[length++] = '\n';
  writeToStandardError(line, length);
  std::_Exit(EXIT_FAILURE);
}

// Every allocation, the program's and the runtime's on its behalf (the stream buffers), goes
// through operator new, which calls this before anything is thrown. The list has a message of
// its own (makeList).
void onMemoryExhausted() {
  fail("out of memory");
}

// Standard output goes through this buffer, which keeps the reason of a failed write.
StandardOutputBuffer* output = nullptr;

constexpr std::string_view kLostOutput = "could not write the output to standard output";

// Output that cannot be written (a full disk, or a pipe whose reader has gone where SIGPIPE is
// ignored; where it is not, the signal ends the run first) ends the run at once: a run whose
// output was lost must neither look like a success nor go on sorting for nobody.
void checkOutput() {
  if (!std::cout) {
    fail(kLostOutput, output->error());
  }
}

// Last: what is left is written and standard output closed, and a failure then is a failure too.
void closeOutput() {
  std::cout.flush();
  checkOutput();
  if (!output->close()) {
    fail(kLostOutput, output->error());
  }
  std::cout.rdbuf(nullptr);  // nothing may be written after the close
}

// Every line of standard output ends here, or in printArr, which ends its line the same way:
// flushed at once and checked, so that the run stops at the first write that fails and every
// line before it has reached standard output.
void endLine() {
  std::cout << std::endl;
  checkOutput();
}

void showLine(std::string_view text) {
  std::cout << text;
  endLine();
}

// Writes `label` and `value` on a line of their own.
template <typename Value>
void showFigure(std::string_view label, Value value) {
  std::cout << label << value;
  endLine();
}

void showList(const std::vector<int>& list, int N) {
  printArr(list.data(), N);
  checkOutput();
}

// The prompt has no line end: flushed on its own, so that it is there before the program waits.
void showPrompt() {
  std::cout << "N? " << std::flush;
  checkOutput();
}

// Reads the answer into N, which keeps its value when the input ends first; an answer that is
// not a number gives 0. Input that cannot be read at all (a directory, a closed descriptor) is no
// answer: it ends the run.
void readAnswer(int& N) {
  errno = 0;
  std::cin >> N;
  if (std::cin.bad()) {
    fail("could not read standard input", errno);
  }
}

// N of zero or less, typed or left by an answer that is not a number, is an empty list. A list
// that does not fit, in memory or in what a vector can hold at all (on a 32-bit system), ends the
// run with its size named.
std::vector<int> makeList(int N) {
  const std::new_handler everywhereElse = std::set_new_handler(nullptr);
  try {
    std::vector<int> list(N > 0 ? static_cast<std::size_t>(N) : 0);
    std::set_new_handler(everywhereElse);
    return list;
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  constexpr std::string_view before = "not enough memory for a list of ";
  constexpr std::string_view after = " numbers";
  char what[64];
  char* end = std::copy(before.begin(), before.end(), what);
  end = std::to_chars(end, what + sizeof what, N).ptr;
  end = std::copy(after.begin(), after.end(), end);
  fail(std::string_view(what, static_cast<std::size_t>(end - what)));
}

// The measured counts beside the usual cost formulas. The integer figures are 64-bit, so they are
// exact for every int N; the logarithms are what log2 gives, -inf and nan included.
void showResults(int N) {
  const std::int64_t n = N;
  const double logN = std::log2(static_cast<double>(N));
  showLine("\nResults:");
  showFigure("Number of elements (N) = ", N);
  showFigure("Log(N) = ", logN);
  showFigure("NLog(N) = ", N * logN);
  showFigure("N^2 = ", n * n);
  showFigure("(N-1)^2 = ", (n - 1) * (n - 1));
  showFigure("N(N-1)/2 = ", n * (n - 1) / 2);
  showFigure("Number of compares = ", compareCount);
  showFigure("Number of swaps = ", swapCount);
}

// One practice run, from the banner to the order check. Returns whether the list came out in
// descending order.
bool practise() {
  showLine("Selection Sort Descending (PRACTICE)");
  std::srand(static_cast<std::uint32_t>(std::time(nullptr)));
  int N = 64;  // kept when the input ends before an answer
  showPrompt();
  readAnswer(N);

  std::vector<int> randomCase = makeList(N);
  for (int& value : randomCase) {
    value = std::rand() % N + 1;
  }

  showLine("\nOur original list of numbers (unsorted):");
  showList(randomCase, N);
  selectionSortDescending(randomCase.data(), N, false, startProgressLine());
  endProgressLine();
  showLine("\nOur Selection Sorted numbers:");
  showList(randomCase, N);

  showResults(N);
  if (!isDescending(randomCase.data(), N)) {
    showLine("ERROR: it looks like that array is not in descending order!");
    return false;
  }
  return true;
}

}  // namespace

int main() {
  std::set_new_handler(onMemoryExhausted);  // first: the next line allocates the stream buffers
  std::ios::sync_with_stdio(false);         // only iostreams write to standard output here
  // Static, not on the stack: its buffer is large, and the program must run on a small stack.
  static StandardOutputBuffer standardOutput;
  output = &standardOutput;
  std::cout.rdbuf(&standardOutput);

  const bool sorted = practise();
  closeOutput();
  finishProgressLine();  // a blank a paused terminal could not take yet, now that the output is out
  // A list the check finds out of order fails the run, so that a script or a grader sees it.
  return sorted ? EXIT_SUCCESS : EXIT_FAILURE;
}
