// SPDX-License-Identifier: MIT
// Console driver: one practice run of the counted selection sort, from the prompt to the check.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <new>
#include <string_view>
#include <vector>

#include "counted_sort.h"
#include "progress_line.h"
#include "standard_error.h"

namespace {

constexpr std::string_view kProgram = "selection-sort-practice";

// Writes "selection-sort-practice: <what>" on a line of standard error and ends the run with
// status 1. Allocates nothing, so it serves when memory has run out too. Standard output is
// flushed at every line end and after the prompt, so nothing written before is lost.
[[noreturn]] void fail(std::string_view what) {
  char line[256];
  std::size_t length = 0;
  for (const std::string_view part : {kProgram, std::string_view(": "), what}) {
    const std::size_t room = sizeof line - 1 - length;
    const std::size_t taken = part.size() < room ? part.size() : room;
    std::memcpy(line + length, part.data(), taken);
    length += taken;
  }
  line[length++] = '\n';
  writeToStandardError(line, length);
  std::_Exit(EXIT_FAILURE);
}

// What a failed allocation reports: `kOutOfMemory`, or while the list is made, the list's size.
constexpr std::string_view kOutOfMemory = "out of memory";
char listTooLarge[64];
std::string_view memoryFailure = kOutOfMemory;

// Every allocation, the program's and the runtime's on its behalf (stream buffers, the list),
// goes through operator new, which calls this before anything is thrown.
void onMemoryExhausted() {
  fail(memoryFailure);
}

// Formatted ahead, since nothing can be allocated once memory has run out.
void nameTheListInMemoryFailures(int N) {
  constexpr std::string_view before = "not enough memory for a list of ";
  constexpr std::string_view after = " numbers";
  char* end = std::copy(before.begin(), before.end(), listTooLarge);
  end = std::to_chars(end, listTooLarge + sizeof listTooLarge, N).ptr;
  end = std::copy(after.begin(), after.end(), end);
  memoryFailure = std::string_view(listTooLarge, static_cast<std::size_t>(end - listTooLarge));
}

// Output that cannot be written (a full disk, a pipe whose reader has gone) ends the run at once:
// a run whose output was lost must neither look like a success nor go on sorting for nobody.
void checkOutput() {
  if (!std::cout) {
    fail("could not write the output to standard output");
  }
}

// Writes `label` and `value` on a line of their own.
template <typename Value>
void showFigure(const char* label, Value value) {
  std::cout << label << value << std::endl;
}

// The measured counts beside the usual cost formulas. The integer figures are 64-bit, so they are
// exact for every int N; the logarithms are what log2 gives, -inf and nan included.
void showResults(int N) {
  const std::int64_t n = N;
  const double logN = std::log2(static_cast<double>(N));
  std::cout << "\nResults:" << std::endl;
  showFigure("Number of elements (N) = ", N);
  showFigure("Log(N) = ", logN);
  showFigure("NLog(N) = ", N * logN);
  showFigure("N^2 = ", n * n);
  showFigure("(N-1)^2 = ", (n - 1) * (n - 1));
  showFigure("N(N-1)/2 = ", n * (n - 1) / 2);
  showFigure("Number of compares = ", compareCount);
  showFigure("Number of swaps = ", swapCount);
}

}  // namespace

int main() {
  std::set_new_handler(onMemoryExhausted);  // first: the next line allocates the stream buffers
  std::ios::sync_with_stdio(false);         // only iostreams write to standard output here

  std::cout << "Selection Sort Descending (PRACTICE)" << std::endl;
  checkOutput();
  std::srand(static_cast<std::uint32_t>(std::time(nullptr)));
  int N = 64;  // kept when the input ends before an answer
  std::cout << "N? " << std::flush;
  checkOutput();
  std::cin >> N;

  // N of zero or less, typed or left by an answer that is not a number, is an empty list.
  nameTheListInMemoryFailures(N);
  std::vector<int> randomCase(N > 0 ? static_cast<std::size_t>(N) : 0);
  memoryFailure = kOutOfMemory;
  for (int& value : randomCase) {
    value = std::rand() % N + 1;
  }

  std::cout << "\nOur original list of numbers (unsorted):" << std::endl;
  printArr(randomCase.data(), N);
  checkOutput();
  selectionSortDescending(randomCase.data(), N, false, startProgressLine());
  endProgressLine();
  std::cout << "\nOur Selection Sorted numbers:" << std::endl;
  printArr(randomCase.data(), N);
  checkOutput();

  showResults(N);
  if (!isDescending(randomCase.data(), N)) {
    std::cout << "ERROR: it looks like that array is not in descending order!" << std::endl;
  }
  checkOutput();
  return 0;
}
