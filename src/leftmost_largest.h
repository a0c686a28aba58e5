// SPDX-License-Identifier: MIT
// The selection step of the counted sort: where the leftmost largest value of the rest lies.
#ifndef LEFTMOST_LARGEST_H_
#define LEFTMOST_LARGEST_H_

#include <span>

// GCC and Clang on x86-64, aarch64 and 32-bit ARM get the vector scan, unless the build turns it
// off (LEFTMOST_LARGEST_SCALAR_ONLY); other compilers and processors get the scalar loop alone.
#if defined(__GNUC__) && !defined(LEFTMOST_LARGEST_SCALAR_ONLY) && \
    (defined(__x86_64__) || defined(__aarch64__) || (defined(__arm__) && defined(__linux__)))
#define LEFTMOST_LARGEST_VECTORS 1
inline constexpr bool kVectorScanBuilt = true;
#else
inline constexpr bool kVectorScanBuilt = false;
#endif

// The order in which a scan reads its range. The answer never depends on it; the time can, since
// a scan that starts on what the previous one read last finds it still in the cache.
enum class ScanDirection { kForwards, kBackwards };

// The direction of pass `pass` (0, 1, ...) of the counted sort. Passes alternate, so that each
// begins on the elements the one before read last, which are still in the L1 cache, instead of
// on those read longest ago.
constexpr ScanDirection scanDirectionOfPass(int pass) {
  return pass % 2 == 0 ? ScanDirection::kForwards : ScanDirection::kBackwards;
}

// Returns the smallest index k in [first, N) such that a[k] is the largest of a[first..N-1].
// Requires first < N. Reads only a[first..N-1], in the given direction; counts nothing and
// allocates nothing. Uses the implementation that chosenLeftmostLargestImplementation() names.
int leftmostLargest(const int a[], int first, int N, ScanDirection direction);

// One way of computing leftmostLargest(), with the same contract.
struct LeftmostLargestImplementation {
  const char* name;  // "scalar", or the instruction set it is compiled for: "sse2", "avx512", ...
  int (*find)(const int a[], int first, int N, ScanDirection direction);
  // Whether the running CPU has the instructions `find` is compiled for; null where every CPU
  // this build runs on has them.
  bool (*runsHere)();
  // The counted sort's passes with this scan, as countedPasses() in counted_passes.h.
  void (*sortDescending)(int a[], int N);
};

// Every implementation this build carries whose check passes on the running CPU, in the order
// of preference: the plain scalar loop first, the one leftmostLargest() uses last. For tests and
// benchmarks.
std::span<const LeftmostLargestImplementation> runnableLeftmostLargestImplementations();

// The implementation leftmostLargest() uses on this CPU, chosen once from what the CPU reports:
// the last of runnableLeftmostLargestImplementations().
const LeftmostLargestImplementation& chosenLeftmostLargestImplementation();

#endif  // LEFTMOST_LARGEST_H_
