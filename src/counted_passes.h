// SPDX-License-Identifier: MIT
// The passes of the counted sort, with no trace and no follower: what selectionSortDescending()
// runs for a caller that asks for neither. A template of the scan, so that each instruction set's
// scan has the whole loop compiled with it and a pass calls nothing but the exchange.
#ifndef COUNTED_PASSES_H_
#define COUNTED_PASSES_H_

#include <cstdint>

#include "counted_sort.h"
#include "leftmost_largest.h"

using LeftmostLargestFinder = int (*)(const int a[], int first, int N, ScanDirection direction);

// Sorts a[0..N-1] as selectionSortDescending() does with its trace off: for each pass i, adds its
// 2 * (N - 1 - i) compares, finds the leftmost largest of a[i..N-1] with `find`, and exchanges it
// into place through arrSwap() where it is not there already.
template <LeftmostLargestFinder find>
[[gnu::always_inline]] inline void countedPasses(int a[], int N) {
  for (int i = 0; i + 1 < N; ++i) {
    compareCount += 2 * std::int64_t{N - 1 - i};
    const int swapPosition = find(a, i, N, scanDirectionOfPass(i));
    if (swapPosition != i) {
      arrSwap(a, i, swapPosition);
    }
  }
}

#endif  // COUNTED_PASSES_H_
