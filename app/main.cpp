// Console driver: one practice run of the counted selection sort, from the prompt to the check.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <new>
#include <vector>

#include "counted_sort.h"

namespace {

constexpr const char* kProgram = "selection-sort-practice";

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
  std::ios::sync_with_stdio(false);  // only iostreams write here; the prompt still flushes on read

  std::cout << "Selection Sort Descending (PRACTICE)" << std::endl;
  std::srand(static_cast<std::uint32_t>(std::time(nullptr)));
  int N = 64;  // kept when the input ends before an answer
  std::cout << "N? ";
  std::cin >> N;

  // N of zero or less, typed or left by an answer that is not a number, is an empty list.
  const std::size_t length = N > 0 ? static_cast<std::size_t>(N) : 0;
  std::vector<int> randomCase;
  try {
    randomCase.resize(length);
  } catch (const std::bad_alloc&) {
    std::cout.flush();
    std::cerr << kProgram << ": not enough memory for a list of " << N << " numbers" << std::endl;
    return EXIT_FAILURE;
  }
  for (int& value : randomCase) {
    value = std::rand() % N + 1;
  }

  std::cout << "\nOur original list of numbers (unsorted):" << std::endl;
  printArr(randomCase.data(), N);
  selectionSortDescending(randomCase.data(), N, false);
  std::cout << "\nOur Selection Sorted numbers:" << std::endl;
  printArr(randomCase.data(), N);

  showResults(N);
  if (!isDescending(randomCase.data(), N)) {
    std::cout << "ERROR: it looks like that array is not in descending order!" << std::endl;
  }

  // A run whose output was lost (a full disk, a closed pipe) must not look like a success.
  std::cout.flush();
  if (!std::cout) {
    std::cerr << kProgram << ": could not write the output to standard output" << std::endl;
    return EXIT_FAILURE;
  }
  return 0;
}
