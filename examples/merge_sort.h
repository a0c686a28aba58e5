// SPDX-License-Identifier: MIT
// A merge sort into non-increasing order, the sort set against the selection sort in the doubling
// table and the growth plot: its work grows as N log2 N, not N squared. Written plainly, as a
// textbook's top-down merge sort, and counting each comparison of two elements it makes, once.
#ifndef MERGE_SORT_H_
#define MERGE_SORT_H_

#include <cstdint>
#include <vector>

namespace merge_sort_detail {

// Merges the sorted runs a[low, middle) and a[middle, high) into a[low, high), through `spare`.
// Of equal values the left run's goes first, so the sort is stable.
inline void merge(int a[], int spare[], int low, int middle, int high, std::int64_t& compares) {
  for (int k = low; k < high; ++k) {
    spare[k] = a[k];
  }
  int left = low;
  int right = middle;
  for (int k = low; k < high; ++k) {
    if (left == middle) {
      a[k] = spare[right++];
    } else if (right == high) {
      a[k] = spare[left++];
    } else {
      ++compares;
      a[k] = spare[right] > spare[left] ? spare[right++] : spare[left++];
    }
  }
}

inline void sort(int a[], int spare[], int low, int high, std::int64_t& compares) {
  if (high - low < 2) {
    return;
  }
  const int middle = low + (high - low) / 2;
  sort(a, spare, low, middle, compares);
  sort(a, spare, middle, high, compares);
  merge(a, spare, low, middle, high, compares);
}

}  // namespace merge_sort_detail

// Sorts a[0..N-1] into non-increasing order, adding to `compares` one for every comparison of two
// elements: at most N log2 N in all. `spare` is the merge's room, N elements or more; it is
// overwritten. An N of one or less is left as it is.
inline void mergeSortDescending(int a[], int N, std::vector<int>& spare, std::int64_t& compares) {
  if (N < 2) {
    return;
  }
  if (spare.size() < static_cast<std::size_t>(N)) {
    spare.resize(static_cast<std::size_t>(N));
  }
  merge_sort_detail::sort(a, spare.data(), 0, N, compares);
}

#endif  // MERGE_SORT_H_
