// SPDX-License-Identifier: MIT
// The two selection sorts: the textbook loop and the one that scans with vector instructions.
#include <cstdint>
#include <iostream>

#include "counted_passes.h"
#include "counted_sort.h"
#include "leftmost_largest.h"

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
  // With nothing to do between passes, the whole loop runs inside the scan's own instruction set.
  if (!debug && afterPass == nullptr) {
    chosenLeftmostLargestImplementation().sortDescending(a, N);
    return;
  }
  const std::int64_t stepsInAll = N > 1 ? std::int64_t{N} * (N - 1) / 2 : 0;
  std::int64_t stepsDone = 0;
  countedPasses<leftmostLargest>(a, N, [&](int pass) {
    if (debug) {
      tracePass(a, N, pass);
    }
    stepsDone += N - 1 - pass;
    if (afterPass != nullptr) {
      afterPass(stepsDone, stepsInAll);
    }
  });
}
