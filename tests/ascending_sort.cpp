// SPDX-License-Identifier: MIT
// A sort with a real fault, linked into a test build of the driver in place of the real one: its
// comparison is the wrong way round, so it sorts into ascending order. The driver's order check
// must catch it and fail the run.
#include "counted_sort.h"

void selectionSortDescending(int a[], int N, bool debug, AfterPass afterPass) {
  (void)debug;
  const std::int64_t stepsInAll = N > 1 ? std::int64_t{N} * (N - 1) / 2 : 0;
  std::int64_t stepsDone = 0;
  for (int i = 0; i + 1 < N; ++i) {
    int swapPosition = i;
    for (int j = i + 1; j < N; ++j) {
      ++compareCount;
      if (compare(a[swapPosition], a[j]) == 1) {  // the fault: should be -1
        swapPosition = j;
      }
    }
    if (swapPosition != i) {
      arrSwap(a, i, swapPosition);
    }
    stepsDone += N - 1 - i;
    if (afterPass != nullptr) {
      afterPass(stepsDone, stepsInAll);
    }
  }
}

void selectionSortDescending(int a[], int N, bool debug) {
  selectionSortDescending(a, N, debug, nullptr);
}
