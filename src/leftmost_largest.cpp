// SPDX-License-Identifier: MIT
#include "leftmost_largest.h"

#include <climits>
#include <cstddef>
#include <iterator>

namespace {

int leftmostLargestScalar(const int a[], int first, int N, ScanDirection direction) {
  // The largest so far is kept by value, so that no step waits on the load of the one before.
  if (direction == ScanDirection::kForwards) {
    int position = first;
    int largest = a[first];
    for (int k = first + 1; k < N; ++k) {
      if (a[k] > largest) {  // strictly: an equal value further right does not win
        largest = a[k];
        position = k;
      }
    }
    return position;
  }
  int position = N - 1;
  int largest = a[N - 1];
  for (int k = N - 2; k >= first; --k) {
    if (a[k] >= largest) {  // an equal value further left does win
      largest = a[k];
      position = k;
    }
  }
  return position;
}

}  // namespace

// GCC and Clang on x86-64 and aarch64 get the vector scan, unless the build turns it off; other
// compilers and processors get the scalar loop alone.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__aarch64__)) && \
    !defined(LEFTMOST_LARGEST_SCALAR_ONLY)
#define LEFTMOST_LARGEST_VECTORS 1

// The vector scan is written once, with the vector extensions that GCC and Clang share, and
// compiled for 128-bit vectors (SSE2, which every x86-64 has; SSE4.1, which adds a signed 32-bit
// maximum; NEON, which every aarch64 has) and for 256-bit AVX2. AVX-512 is left out on purpose:
// the long passes that make up most of a sort are bound by the L2 cache's bandwidth, where it
// measured no faster than AVX2, and on short passes its wider reductions made it slower. The
// helpers are always
// inlined into a wrapper that enables the instruction set, so they never exist as calls that
// pass vectors by value; the compiler's note that such calls would change the ABI does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

// GCC drops vector_size from an alias template that depends on its argument, hence one
// specialisation per size.
template <int bytes>
struct IntVectorOf;
template <>
struct IntVectorOf<4> {
  using type = int;  // one lane
};
template <>
struct IntVectorOf<8> {
  using type = int __attribute__((vector_size(8)));
};
template <>
struct IntVectorOf<16> {
  using type = int __attribute__((vector_size(16)));
};
template <>
struct IntVectorOf<32> {
  using type = int __attribute__((vector_size(32)));
};
template <int bytes>
using IntVector = typename IntVectorOf<bytes>::type;

using Vector4 = IntVector<16>;
using Vector8 = IntVector<32>;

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

template <typename Vector>
[[gnu::always_inline]] inline Vector smaller(const Vector& x, const Vector& y) {
  return x < y ? x : y;
}

// 0, 1, 2, ... in the lanes.
template <typename Vector>
[[gnu::always_inline]] inline Vector laneNumbers() {
  Vector numbers;
  for (int lane = 0; lane < kLanes<Vector>; ++lane) {
    numbers[lane] = lane;
  }
  return numbers;
}

template <typename Vector>
struct Halves {
  IntVector<sizeof(Vector) / 2> lower;
  IntVector<sizeof(Vector) / 2> upper;
};

template <typename Vector>
[[gnu::always_inline]] inline Halves<Vector> halves(const Vector& v) {
  Halves<Vector> split;
  __builtin_memcpy(&split.lower, &v, sizeof split.lower);
  __builtin_memcpy(&split.upper, reinterpret_cast<const char*>(&v) + sizeof split.lower,
                   sizeof split.upper);
  return split;
}

// The largest (or smallest) lane, by folding the upper half onto the lower half down to one lane.
template <typename Vector>
[[gnu::always_inline]] inline int largestLane(const Vector& v) {
  if constexpr (kLanes<Vector> == 1) {
    return v;
  } else {
    const auto [lower, upper] = halves(v);
    return largestLane(larger(lower, upper));
  }
}

template <typename Vector>
[[gnu::always_inline]] inline int smallestLane(const Vector& v) {
  if constexpr (kLanes<Vector> == 1) {
    return v;
  } else {
    const auto [lower, upper] = halves(v);
    return smallestLane(smaller(lower, upper));
  }
}

// The largest value of each lane over `vectors` consecutive vectors starting at p, combined as a
// tree so that the maxima do not wait for each other.
template <typename Vector, int vectors>
[[gnu::always_inline]] inline Vector blockLargest(const int* p) {
  if constexpr (vectors == 1) {
    return load<Vector>(p);
  } else {
    constexpr int half = vectors / 2;
    return larger(blockLargest<Vector, half>(p),
                  blockLargest<Vector, half>(p + half * kLanes<Vector>));
  }
}

// The first place of `value` in the block of `vectors` vectors at p, which must hold it. Each
// lane keeps the first offset where it saw the value, so there is no branch per vector.
template <typename Vector, int vectors>
[[gnu::always_inline]] inline int firstPlaceInBlock(const int* p, int value) {
  const Vector wanted = Vector{} + value;
  const Vector lanes = laneNumbers<Vector>();
  Vector first = Vector{} + INT_MAX;
  for (int v = vectors - 1; v >= 0; --v) {  // backwards: the earliest match is written last
    first = load<Vector>(p + v * kLanes<Vector>) == wanted ? lanes + v * kLanes<Vector> : first;
  }
  return smallestLane(first);
}

// Takes the block at a[start]: each lane whose largest value there beats its largest so far
// keeps the new value and this block's start. Of equal values the block further left must win:
// scanning forwards that is the one taken first, scanning backwards the one taken last.
template <typename Vector, int vectors, bool backwards>
[[gnu::always_inline]] inline void takeBlock(const int a[], int start, Vector& laneLargest,
                                             Vector& laneBlock) {
  const Vector block = blockLargest<Vector, vectors>(a + start);
  const Vector rises = backwards ? block >= laneLargest : block > laneLargest;
  laneLargest = rises ? block : laneLargest;
  laneBlock = rises ? Vector{} + start : laneBlock;
}

// The leftmost largest of a[first..N-1], which is at least one block long, scanned a block of
// `vectors` vectors at a time, forwards or backwards. Each lane keeps its own largest value and
// the leftmost block where it appeared, so the scan needs no branch and no horizontal step until
// the end. The last, partial block is read as a whole block flush with the end of the range
// (N forwards, `first` backwards). It overlaps the block before it, which is harmless: it can
// only be chosen for a value that is new, or for a copy further left.
template <typename Vector, int vectors, bool backwards>
[[gnu::always_inline]] inline int leftmostLargestByBlocks(const int a[], int first, int N) {
  constexpr int blockLength = vectors * kLanes<Vector>;
  Vector laneLargest = Vector{} + INT_MIN;
  Vector laneBlock = Vector{} + first;  // right even when every value is INT_MIN
  if constexpr (backwards) {
    int start = N - blockLength;
    for (; start >= first; start -= blockLength) {
      takeBlock<Vector, vectors, true>(a, start, laneLargest, laneBlock);
    }
    if (start + blockLength > first) {
      takeBlock<Vector, vectors, true>(a, first, laneLargest, laneBlock);
    }
  } else {
    int start = first;
    for (; N - start >= blockLength; start += blockLength) {
      takeBlock<Vector, vectors, false>(a, start, laneLargest, laneBlock);
    }
    if (start < N) {
      takeBlock<Vector, vectors, false>(a, N - blockLength, laneLargest, laneBlock);
    }
  }
  const int largest = largestLane(laneLargest);
  const int firstBlock =
      smallestLane(laneLargest == Vector{} + largest ? laneBlock : Vector{} + INT_MAX);
  return firstBlock + firstPlaceInBlock<Vector, vectors>(a + firstBlock, largest);
}

// Blocks of 128 elements: long enough to hide the per-block bookkeeping, short enough that the
// search for the value inside the chosen block stays cheap. A range shorter than a block is read
// forwards a vector at a time whatever the direction: it fits in the L1 cache either way.
template <typename Vector>
[[gnu::always_inline]] inline int leftmostLargestVector(const int a[], int first, int N,
                                                        ScanDirection direction) {
  constexpr int vectorsPerBlock = 128 / kLanes<Vector>;
  if (N - first >= vectorsPerBlock * kLanes<Vector>) {
    return direction == ScanDirection::kForwards
               ? leftmostLargestByBlocks<Vector, vectorsPerBlock, false>(a, first, N)
               : leftmostLargestByBlocks<Vector, vectorsPerBlock, true>(a, first, N);
  }
  if (N - first >= kLanes<Vector>) {
    return leftmostLargestByBlocks<Vector, 1, false>(a, first, N);
  }
  return leftmostLargestScalar(a, first, N, direction);
}

#if defined(__x86_64__)
int leftmostLargestSse2(const int a[], int first, int N, ScanDirection direction) {
  return leftmostLargestVector<Vector4>(a, first, N, direction);
}

[[gnu::target("sse4.1")]] int leftmostLargestSse41(const int a[], int first, int N,
                                                   ScanDirection direction) {
  return leftmostLargestVector<Vector4>(a, first, N, direction);
}

[[gnu::target("avx2")]] int leftmostLargestAvx2(const int a[], int first, int N,
                                                ScanDirection direction) {
  return leftmostLargestVector<Vector8>(a, first, N, direction);
}
#else
int leftmostLargestNeon(const int a[], int first, int N, ScanDirection direction) {
  return leftmostLargestVector<Vector4>(a, first, N, direction);
}
#endif

}  // namespace
#endif

namespace {

// A fixed table, so that choosing allocates nothing: on x86-64 each CPU that has an instruction
// set here also has the ones before it, so the runnable implementations are always a prefix.
constexpr LeftmostLargestImplementation kImplementations[] = {
    {"scalar", leftmostLargestScalar},
#if defined(LEFTMOST_LARGEST_VECTORS) && defined(__x86_64__)
    {"sse2", leftmostLargestSse2},
    {"sse4.1", leftmostLargestSse41},
    {"avx2", leftmostLargestAvx2},
#elif defined(LEFTMOST_LARGEST_VECTORS)
    {"neon", leftmostLargestNeon},  // part of every aarch64, so never checked for
#endif
};

std::size_t countRunnable() {
#if defined(LEFTMOST_LARGEST_VECTORS) && defined(__x86_64__)
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("sse4.1")) {
    return 2;
  }
  if (!__builtin_cpu_supports("avx2")) {
    return 3;
  }
#endif
  return std::size(kImplementations);
}

}  // namespace

std::span<const LeftmostLargestImplementation> runnableLeftmostLargestImplementations() {
  static const std::size_t runnable = countRunnable();
  return {kImplementations, runnable};
}

const LeftmostLargestImplementation& chosenLeftmostLargestImplementation() {
  return runnableLeftmostLargestImplementations().back();
}

int leftmostLargest(const int a[], int first, int N, ScanDirection direction) {
  static const auto find = chosenLeftmostLargestImplementation().find;
  return find(a, first, N, direction);
}
