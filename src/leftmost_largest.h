// SPDX-License-Identifier: MIT
// The selection step of the counted sort: where the leftmost largest value of the rest lies.
#ifndef LEFTMOST_LARGEST_H_
#define LEFTMOST_LARGEST_H_

#include <span>

// The order in which a scan reads its range. The answer never depends on it; the time can, since
// a scan that starts on what the previous one read last finds it still in the cache.
enum class ScanDirection { kForwards, kBackwards };

// Returns the smallest index k in [first, N) such that a[k] is the largest of a[first..N-1].
// Requires first < N. Reads only, in the given direction; counts nothing and allocates nothing.
// Uses the implementation that chosenLeftmostLargestImplementation() names.
int leftmostLargest(const int a[], int first, int N, ScanDirection direction);

// One way of computing leftmostLargest(), with the same contract.
struct LeftmostLargestImplementation {
  const char* name;  // "scalar", or the instruction set it is compiled for: "sse2", "avx2", ...
  int (*find)(const int a[], int first, int N, ScanDirection direction);
};

// Every implementation this build carries that the running CPU can execute: the plain scalar
// loop first, then each vector width the CPU has, from the narrowest to the one that
// leftmostLargest() uses. For tests and benchmarks.
std::span<const LeftmostLargestImplementation> runnableLeftmostLargestImplementations();

// The implementation leftmostLargest() uses on this CPU, chosen once from what the CPU reports:
// the last of runnableLeftmostLargestImplementations().
const LeftmostLargestImplementation& chosenLeftmostLargestImplementation();

#endif  // LEFTMOST_LARGEST_H_
