// SPDX-License-Identifier: MIT
// The selection sort as a textbook writes it, one counted step at a time. The fast sort is
// checked against it list by list, and the benchmark times it beside the fast one.
#ifndef STEP_BY_STEP_SORT_H_
#define STEP_BY_STEP_SORT_H_

#include <iostream>

#include "counted_sort.h"

inline void stepByStepSelectionSortDescending(int a[], int N, bool debug) {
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
      std::cout << "\nafter pass #" << i << std::endl;
      printArr(a, N);
    }
  }
}

#endif  // STEP_BY_STEP_SORT_H_
