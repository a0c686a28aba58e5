// SPDX-License-Identifier: MIT
// The floor of a whole practice run, for bench/against_floor.py: the least time a run can take on
// this machine. It is the practice program itself, the same driver linked from the same objects
// (its input, its list, its output path and its texts, byte for byte), with this sort in place of
// the program's: each pass is the bare maximum of a[i..N-1] alone (no position kept, no exchange),
// passes alternating direction as the program's do, and the compares added as the program adds
// them. It reads every byte a selection sort that compares every element of the rest must read.
// Then it puts the list in order by counting its values, which the run makes from 1 to N: a few
// steps for each element, fewer than any sort's finding of each pass's place, so that the run
// writes the program's sorted list and passes its check. Only the swaps line differs (0). x86-64
// with AVX2 or AVX-512 only.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bare_maximum.h"
#include "counted_sort.h"
#include "leftmost_largest.h"

namespace {

volatile int sink;  // every maximum reaches it, so that no pass can be left out

// a[0..N-1], every value from 1 to N, into descending order by counting the values.
void countingSortDescending(int a[], int N) {
  std::vector<int> counts(static_cast<std::size_t>(N) + 1);
  for (int k = 0; k < N; ++k) {
    ++counts[static_cast<std::size_t>(a[k])];
  }
  int next = 0;
  for (int value = N; value >= 1; --value) {
    for (int c = counts[static_cast<std::size_t>(value)]; c > 0; --c) {
      a[next++] = value;
    }
  }
}

}  // namespace

void selectionSortDescending(int a[], int N, bool /*debug*/, AfterPass afterPass) {
  static const BareMaximum bareMaximum = widestBareMaximum();
  if (bareMaximum == nullptr) {
    std::fputs("whole_run_floor: needs AVX2\n", stderr);
    std::exit(1);
  }
  const std::int64_t stepsInAll = N > 1 ? std::int64_t{N} * (N - 1) / 2 : 0;
  std::int64_t stepsDone = 0;
  for (int i = 0; i + 1 < N; ++i) {
    compareCount += 2 * std::int64_t{N - 1 - i};
    sink = bareMaximum(a + i, N - i, scanDirectionOfPass(i) == ScanDirection::kBackwards);
    stepsDone += N - 1 - i;
    if (afterPass != nullptr) {
      afterPass(stepsDone, stepsInAll);
    }
  }
  if (N > 1) {
    countingSortDescending(a, N);
  }
}

void selectionSortDescending(int a[], int N, bool debug) {
  selectionSortDescending(a, N, debug, nullptr);
}
