// SPDX-License-Identifier: MIT
#include "counted_sort.h"

#include <charconv>
#include <cstddef>
#include <iostream>

#include "leftmost_largest.h"

std::int64_t compareCount = 0;
std::int64_t swapCount = 0;

void arrSwap(int a[], int i, int j) {
  ++swapCount;
  const int temp = a[i];
  a[i] = a[j];
  a[j] = temp;
}

bool isDescending(const int arr[], int N) {
  // `i + 1 < N` rather than `i < N - 1`: no N, however negative, can overflow it.
  for (int i = 0; i + 1 < N; ++i) {
    if (arr[i] < arr[i + 1]) {
      return false;
    }
  }
  return true;
}

int compare(int a, int b) {
  ++compareCount;
  if (a > b) {
    return 1;
  }
  if (a < b) {
    return -1;
  }
  return 0;
}

void printArr(const int arr[], int N) {
  // Formatted in a local buffer: a list line can hold millions of numbers, and one stream
  // insertion per number and per separator would cost more than sorting a short list.
  constexpr std::size_t kLongestElement = sizeof "-2147483648, " - 1;
  char line[4096];
  std::size_t used = 0;
  // A write that fails ends the line there: the caller finds the stream failed, and nothing more
  // is formatted for it.
  const auto writeOut = [&] { return !!std::cout.write(line, static_cast<std::streamsize>(used)); };
  for (int k = 0; k < N; ++k) {
    if (sizeof line - used < kLongestElement) {
      if (!writeOut()) {
        return;
      }
      used = 0;
    }
    used =
        static_cast<std::size_t>(std::to_chars(line + used, line + sizeof line, arr[k]).ptr - line);
    line[used++] = ',';
    line[used++] = ' ';
  }
  if (writeOut() && std::cout.put('\n')) {
    std::cout.flush();
  }
}

namespace {

// What both sorts write after a pass when asked to.
void tracePass(const int a[], int N, int pass) {
  std::cout << "\nafter pass #" << pass << std::endl;
  printArr(a, N);
}

}  // namespace

void stepByStepSelectionSortDescending(int a[], int N, bool debug) {
  const int startPosition = 0;
  for (int i = startPosition; i + 1 < N; ++i) {
    int swapPosition = i;
    for (int j = i + 1; j < N; ++j) {
      ++compareCount;
      if (compare(a[swapPosition], a[j]) == -1) {
        swapPosition = j;
      }
    }
    if (swapPosition != i) {
      arrSwap(a, i, swapPosition);
    }
    if (debug) {
      tracePass(a, N, i);
    }
  }
}

void selectionSortDescending(int a[], int N, bool debug) {
  selectionSortDescending(a, N, debug, nullptr);
}

void selectionSortDescending(int a[], int N, bool debug, AfterPass afterPass) {
  const int startPosition = 0;
  const std::int64_t stepsInAll = N > 1 ? std::int64_t{N} * (N - 1) / 2 : 0;
  std::int64_t stepsDone = 0;
  for (int i = startPosition; i + 1 < N; ++i) {
    // The step-by-step loop counts each of its steps twice: once for the step itself and once
    // inside compare(). The scan below makes no calls, so the pass counts them here.
    const int steps = N - 1 - i;
    compareCount += 2 * std::int64_t{steps};
    // Passes alternate direction, so that each begins on the elements the one before read last,
    // which are still in the L1 cache, instead of on those read longest ago.
    const ScanDirection direction =
        i % 2 == 0 ? ScanDirection::kForwards : ScanDirection::kBackwards;
    const int swapPosition = leftmostLargest(a, i, N, direction);
    if (swapPosition != i) {
      arrSwap(a, i, swapPosition);
    }
    if (debug) {
      tracePass(a, N, i);
    }
    stepsDone += steps;
    if (afterPass != nullptr) {
      afterPass(stepsDone, stepsInAll);
    }
  }
}
