// SPDX-License-Identifier: MIT
// The passes of the counted sort, the one loop both ways of running it share: with no trace and
// no follower, as each instruction set's own function (so that its scan has the whole loop
// compiled with it and a pass calls nothing but the exchange), and with them, through the
// dispatched scan.
#ifndef COUNTED_PASSES_H_
#define COUNTED_PASSES_H_

#include <cstdint>

#include "counted_sort.h"
#include "leftmost_largest.h"

using LeftmostLargestFinder = int (*)(const int a[], int first, int N, ScanDirection direction);

// What runs after a pass when nothing is asked for.
struct NothingAfterPass {
  void operator()(int /*pass*/) const {}
};

// 0, computed from `value` in a way the compiler cannot see through, so that the processor takes
// what is added to it as waiting for `value`.
[[gnu::always_inline]] inline int zeroAfter(int value) {
  int copy = value;
  asm("" : "+r"(copy));
  return copy - value;
}

// Below this many elements left, a pass starts only once the pass before has found its place: so
// made to wait, its loads no longer run ahead of that pass's exchange, and short passes run faster
// (measured in the guide); longer ones gain nothing.
constexpr int kWaitedPassLength = 8192;

// Sorts a[0..N-1] by selection: for each pass i, adds its 2 * (N - 1 - i) compares (the textbook
// loop counts each step twice, once itself and once inside compare(); the scan makes no calls),
// finds the leftmost largest of a[i..N-1] with `find`, exchanges it into place through arrSwap()
// where it is not there already, then calls `afterPass(i)`.
template <LeftmostLargestFinder find, typename AfterPassOf = NothingAfterPass>
[[gnu::always_inline]] inline void countedPasses(int a[], int N, AfterPassOf afterPass = {}) {
  int first = 0;  // i, made to wait for the pass before where its pass is short
  for (int i = 0; i + 1 < N; ++i) {
    compareCount += 2 * std::int64_t{N - 1 - i};
    const int swapPosition = find(a, first, N, scanDirectionOfPass(i));
    if (swapPosition != i) {
      arrSwap(a, i, swapPosition);
    }
    afterPass(i);
    first = i + 1 + (N - i <= kWaitedPassLength ? zeroAfter(swapPosition) : 0);
  }
}

#endif  // COUNTED_PASSES_H_
