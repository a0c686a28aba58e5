#include "leftmost_largest.h"

#include <climits>
#include <vector>

namespace {

int leftmostLargestScalar(const int a[], int first, int N) {
  int position = first;
  for (int k = first + 1; k < N; ++k) {
    if (a[k] > a[position]) {  // strictly: an equal value keeps the leftmost choice
      position = k;
    }
  }
  return position;
}

}  // namespace

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define LEFTMOST_LARGEST_VECTORS 1

// The vector scan is written once, with GCC's vector extensions, and compiled for three widths:
// SSE2 (every x86-64), AVX2 and AVX-512. Its helpers are always inlined into a wrapper that
// enables the instruction set, so they never exist as calls that pass vectors by value; GCC's
// note that such calls would change the ABI does not apply to them.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

using Vector4 = int __attribute__((vector_size(16)));
using Vector8 = int __attribute__((vector_size(32)));
using Vector16 = int __attribute__((vector_size(64)));

template <typename Vector>
constexpr int kLanes = sizeof(Vector) / sizeof(int);

template <typename Vector>
[[gnu::always_inline]] inline Vector load(const int* p) {
  Vector v;
  __builtin_memcpy(&v, p, sizeof v);  // no alignment needed
  return v;
}

template <typename Vector>
[[gnu::always_inline]] inline Vector larger(const Vector& x, const Vector& y) {
  return x > y ? x : y;
}

// The largest value of each lane over `vectors` consecutive vectors starting at p, combined as a
// tree so that the maxima do not wait for each other.
template <typename Vector, int vectors>
[[gnu::always_inline]] inline Vector blockLargest(const int* p) {
  if constexpr (vectors == 1) {
    return load<Vector>(p);
  } else {
    constexpr int half = vectors / 2;
    return larger(blockLargest<Vector, half>(p), blockLargest<Vector, half>(p + half * kLanes<Vector>));
  }
}

// Scans a[first..N-1], at least one block long, a block of `vectors` vectors at a time, and
// returns the start of the first block that holds the largest value; stores that value in
// `largest`. Each lane keeps its own largest value and the first block where it appeared, so the
// scan needs no branch and no horizontal step until the end. A last, partial block is read as
// the block that ends at N: it overlaps the one before, which is harmless, since it can only be
// chosen by holding a value larger than everything before it.
template <typename Vector, int vectors>
[[gnu::always_inline]] inline int firstBlockHoldingLargest(const int a[], int first, int N,
                                                           int& largest) {
  constexpr int blockLength = vectors * kLanes<Vector>;
  Vector laneLargest = Vector{} + INT_MIN;
  Vector laneBlock = Vector{} + first;  // right even when every value is INT_MIN
  auto take = [&](int start) [[gnu::always_inline]] {
    const Vector block = blockLargest<Vector, vectors>(a + start);
    const Vector rises = block > laneLargest;  // strictly: earlier blocks win ties
    laneLargest = rises ? block : laneLargest;
    laneBlock = rises ? Vector{} + start : laneBlock;
  };
  int start = first;
  for (; N - start >= blockLength; start += blockLength) {
    take(start);
  }
  if (start < N) {
    take(N - blockLength);
  }
  largest = laneLargest[0];
  for (int lane = 1; lane < kLanes<Vector>; ++lane) {
    largest = laneLargest[lane] > largest ? laneLargest[lane] : largest;
  }
  int firstBlock = INT_MAX;
  for (int lane = 0; lane < kLanes<Vector>; ++lane) {
    if (laneLargest[lane] == largest && laneBlock[lane] < firstBlock) {
      firstBlock = laneBlock[lane];
    }
  }
  return firstBlock;
}

// Finds the block that first holds the largest value, then the value's first place in it.
template <typename Vector>
[[gnu::always_inline]] inline int leftmostLargestVector(const int a[], int first, int N) {
  constexpr int vectorsPerBlock = 16;  // long enough to hide the per-block bookkeeping
  int largest;
  int position;
  if (N - first >= vectorsPerBlock * kLanes<Vector>) {
    position = firstBlockHoldingLargest<Vector, vectorsPerBlock>(a, first, N, largest);
  } else if (N - first >= kLanes<Vector>) {
    position = firstBlockHoldingLargest<Vector, 1>(a, first, N, largest);
  } else {
    return leftmostLargestScalar(a, first, N);
  }
  while (a[position] != largest) {
    ++position;
  }
  return position;
}

int leftmostLargestSse2(const int a[], int first, int N) {
  return leftmostLargestVector<Vector4>(a, first, N);
}

[[gnu::target("avx2")]] int leftmostLargestAvx2(const int a[], int first, int N) {
  return leftmostLargestVector<Vector8>(a, first, N);
}

[[gnu::target("avx512f")]] int leftmostLargestAvx512(const int a[], int first, int N) {
  return leftmostLargestVector<Vector16>(a, first, N);
}

}  // namespace
#endif

namespace {

std::vector<LeftmostLargestImplementation> findRunnableImplementations() {
  std::vector<LeftmostLargestImplementation> runnable{{"scalar", leftmostLargestScalar}};
#ifdef LEFTMOST_LARGEST_VECTORS
  __builtin_cpu_init();
  runnable.push_back({"sse2", leftmostLargestSse2});
  if (__builtin_cpu_supports("avx2")) {
    runnable.push_back({"avx2", leftmostLargestAvx2});
  }
  if (__builtin_cpu_supports("avx512f")) {
    runnable.push_back({"avx512", leftmostLargestAvx512});
  }
#endif
  return runnable;
}

const std::vector<LeftmostLargestImplementation>& runnableImplementations() {
  static const std::vector<LeftmostLargestImplementation> runnable = findRunnableImplementations();
  return runnable;
}

}  // namespace

std::span<const LeftmostLargestImplementation> runnableLeftmostLargestImplementations() {
  return runnableImplementations();
}

int leftmostLargest(const int a[], int first, int N) {
  static const auto find = runnableImplementations().back().find;
  return find(a, first, N);
}
