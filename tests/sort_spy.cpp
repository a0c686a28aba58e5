// SPDX-License-Identifier: MIT
// Both selection sorts replaced by a plain one that tells which was called: linked into a test
// build of the doubling table in place of the library's, so that a test can see which sort each
// option times. At the end it writes "textbook loop: K, fast sort: M" (the sorts each made) on
// standard error. The counts are the real sorts' own: N(N - 1) compares.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "counted_sort.h"

namespace {

long textbookSorts = 0;
long fastSorts = 0;

void reportSorts() {
  std::fprintf(stderr, "textbook loop: %ld, fast sort: %ld\n", textbookSorts, fastSorts);
}

void sortAndCount(int a[], int N) {
  static const bool reporting = std::atexit(reportSorts) == 0;
  (void)reporting;
  for (int i = 0; i + 1 < N; ++i) {
    int largest = i;
    for (int j = i + 1; j < N; ++j) {
      largest = a[j] > a[largest] ? j : largest;
    }
    if (largest != i) {
      arrSwap(a, i, largest);
    }
    compareCount += 2 * std::int64_t{N - 1 - i};
  }
}

}  // namespace

void stepByStepSelectionSortDescending(int a[], int N, bool /*debug*/) {
  ++textbookSorts;
  sortAndCount(a, N);
}

void selectionSortDescending(int a[], int N, bool /*debug*/, AfterPass /*afterPass*/) {
  ++fastSorts;
  sortAndCount(a, N);
}

void selectionSortDescending(int a[], int N, bool debug) {
  selectionSortDescending(a, N, debug, nullptr);
}
