// SPDX-License-Identifier: MIT
// Counted sorting routines for the selection sort practice program.
//
// A list is a pointer to its first element plus its count `N`. The caller owns the storage;
// these routines never allocate, free or resize it. An `N` of zero or less is an empty list.
//
// The sort is measured through two process-wide counters. They start at zero and are never
// reset, so sorting twice adds up both sorts' counts. They are 64-bit so that one sort of any
// `int`-sized list, which adds N(N - 1) compares, stays exact. Single-threaded: the counters are
// plain integers, and two sorts running at once would race on them.
#ifndef COUNTED_SORT_H_
#define COUNTED_SORT_H_

#include <cstdint>

// Element comparisons made so far, by `compare` and by the sorts, two for each of their inner
// steps.
extern std::int64_t compareCount;
// Element exchanges made so far, by `arrSwap`.
extern std::int64_t swapCount;

// Exchanges a[i] and a[j]; both indices must lie in the list.
// Adds 1 to `swapCount` on every call, also when i == j (which leaves the list as it was).
void arrSwap(int a[], int i, int j);

// True when arr[0..N-1] is in non-increasing order (equal neighbours pass; empty and one-element
// lists are descending). Stops at the first rising pair. Reads only: counts nothing and changes
// nothing, so it can check the sort independently of the measured work.
bool isDescending(const int arr[], int N);

// Three-way comparison: 1 when a > b, -1 when a < b, 0 when equal.
// Adds 1 to `compareCount` on every call, whatever the result.
int compare(int a, int b);

// Writes every element in index order, each followed by ", " (the last one too), then a newline,
// and flushes standard output. An empty list gives a lone newline. Counts nothing.
void printArr(const int arr[], int N);

// Sorts a[0..N-1] into non-increasing order (largest first) by selection, step by step as a
// textbook writes it: pass i keeps `swapPosition`, the leftmost largest of a[i..j] so far, and
// for each j from i + 1 adds 1 to `compareCount` itself and calls `compare` (which adds 1 more),
// moving `swapPosition` to j only when a[j] is strictly larger; then calls `arrSwap` (adding 1 to
// `swapCount`) when the largest value is not already at i. So 2 compares per inner step,
// N(N - 1) in all, and one swap for each pass whose largest value was not already in place (at
// most N - 1, none for a non-increasing list).
//
// With `debug` set, writes after every pass an empty line, "after pass #" and the 0-based pass
// number on a line, and the whole list through `printArr`. Lists of one element or none have no
// passes: nothing is counted or written.
//
// The reference that selectionSortDescending() is tested and measured against.
void stepByStepSelectionSortDescending(int a[], int N, bool debug);

// The same sort, with the same passes, choices, exchanges, counts and trace as
// stepByStepSelectionSortDescending() for every list, made fast: each pass finds its leftmost
// largest value with one scan of vector instructions and adds the pass's 2 * (N - 1 - i) compares
// to `compareCount` at once, instead of calling `compare` for every step. `arrSwap` makes and
// counts each exchange, as in the textbook loop.
void selectionSortDescending(int a[], int N, bool debug);

// Called after every pass, and after its trace, with the inner steps done so far and the steps of
// the whole sort, N(N - 1)/2: the share of the work done, since later passes are shorter than
// earlier ones. The last call has stepsDone == stepsInAll.
using AfterPass = void (*)(std::int64_t stepsDone, std::int64_t stepsInAll);

// The fast sort, calling `afterPass` (unless it is null) after every pass: N - 1 calls for N >= 2,
// none otherwise. For a caller that wants to follow a long sort.
void selectionSortDescending(int a[], int N, bool debug, AfterPass afterPass);

#endif  // COUNTED_SORT_H_
