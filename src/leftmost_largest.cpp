// SPDX-License-Identifier: MIT
#include "leftmost_largest.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>

#include "counted_passes.h"

#if defined(LEFTMOST_LARGEST_VECTORS) && defined(__arm__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif
#if defined(LEFTMOST_LARGEST_VECTORS) && defined(__x86_64__)
#include <immintrin.h>

#include "cpu_features.h"
#endif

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

void sortDescendingScalar(int a[], int N) {
  countedPasses<leftmostLargestScalar>(a, N);
}

}  // namespace

#if defined(LEFTMOST_LARGEST_VECTORS)

// The vector scan is written once, with the vector extensions that GCC and Clang share, and
// compiled for 128-bit vectors (SSE2, which every x86-64 has; SSE4.1, which adds a signed 32-bit
// maximum; NEON on ARM), for 256-bit AVX2 and for 512-bit AVX-512.
//
// Every pass reads its range on the grid of its vector size: the whole blocks and vectors
// between the first and the last grid point with aligned loads, the few elements before and
// after them with one unaligned load each that overlaps the aligned part. An unaligned load that
// crosses a cache line is slower than an aligned one, and most passes start off the grid.
//
// The widest instruction set the CPU has is chosen: it needs the fewest instructions for the same
// bytes. The guide has the measurements of each, and the command that makes them.
//
// The helpers that take or return vectors by value are marked always_inline and are inlined into
// a wrapper that enables the instruction set, so they never exist as calls that pass vectors by
// value, and the compiler's note that such calls would change the ABI does not apply to them.
// GCC gives that note at the end of the file, where no pragma reaches, so the build turns it off
// for this file alone. Of the helpers with an instruction set of their own, which may stay
// calls, the asm blocks return their vector through a reference and the mask search takes none.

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
struct IntVectorOf<16> {
  using type = int __attribute__((vector_size(16)));
};
template <>
struct IntVectorOf<32> {
  using type = int __attribute__((vector_size(32)));
};
template <>
struct IntVectorOf<64> {
  using type = int __attribute__((vector_size(64)));
};
template <int bytes>
using IntVector = typename IntVectorOf<bytes>::type;

using Vector4 = IntVector<16>;
using Vector8 = IntVector<32>;
using Vector16 = IntVector<64>;

template <typename Vector>
constexpr int kLanes = sizeof(Vector) / sizeof(int);

// Blocks of 128 elements: long enough to hide the per-block bookkeeping, short enough that the
// search for the value inside the chosen block stays cheap.
constexpr int kBlockLength = 128;

template <typename Vector>
[[gnu::always_inline]] inline Vector load(const int* p) {
  Vector v;
  __builtin_memcpy(&v, p, sizeof v);  // any alignment; on the grid it is an aligned load
  return v;
}

struct Larger {
  template <typename Vector>
  [[gnu::always_inline]] Vector operator()(const Vector& x, const Vector& y) const {
    return x > y ? x : y;
  }
};

struct Smaller {
  template <typename Vector>
  [[gnu::always_inline]] Vector operator()(const Vector& x, const Vector& y) const {
    return x < y ? x : y;
  }
};

// 0, 1, 2, ... in the lanes.
template <typename Vector>
[[gnu::always_inline]] inline Vector laneNumbers() {
  Vector numbers;
  for (int lane = 0; lane < kLanes<Vector>; ++lane) {
    numbers[lane] = lane;
  }
  return numbers;
}

// The largest (with Larger) or smallest (with Smaller) lane: the upper half folded onto the lower
// half, then pairs of lanes onto each other, all in registers.
template <typename Vector, typename Pick>
[[gnu::always_inline]] inline int foldLanes(const Vector& v, Pick pick) {
  if constexpr (kLanes<Vector> == 16) {
    const Vector8 lower = __builtin_shufflevector(v, v, 0, 1, 2, 3, 4, 5, 6, 7);
    const Vector8 upper = __builtin_shufflevector(v, v, 8, 9, 10, 11, 12, 13, 14, 15);
    return foldLanes(pick(lower, upper), pick);
  } else if constexpr (kLanes<Vector> == 8) {
    const Vector4 lower = __builtin_shufflevector(v, v, 0, 1, 2, 3);
    const Vector4 upper = __builtin_shufflevector(v, v, 4, 5, 6, 7);
    return foldLanes(pick(lower, upper), pick);
  } else {
    static_assert(kLanes<Vector> == 4);
    const Vector pairs = pick(v, __builtin_shufflevector(v, v, 2, 3, 0, 1));
    return pick(pairs, __builtin_shufflevector(pairs, pairs, 1, 0, 3, 2))[0];
  }
}

// The largest value of each lane over `vectors` consecutive vectors starting at p, combined as a
// tree so that the maxima do not wait for each other.
template <typename Vector, int vectors>
[[gnu::always_inline]] inline Vector treeLargest(const int* p) {
  if constexpr (vectors == 1) {
    return load<Vector>(p);
  } else {
    constexpr int half = vectors / 2;
    return Larger{}(treeLargest<Vector, half>(p),
                    treeLargest<Vector, half>(p + half * kLanes<Vector>));
  }
}

#if defined(__x86_64__)
// The largest value of each lane over the block of 128 elements at p, as two maxima, each taking
// every other vector of the block, in one asm statement, so that the loads are issued in the
// order written, whatever the compiler: the vectors of the block in the order of the scan, rising
// forwards and falling backwards, each load folded into its maximum. Two maxima rather than four
// or one: fewer operations wait for each block's loads, and the chain within a block stays short.
// The asm names the block's address once, in a register, with each vector at a fixed
// displacement from it, and the whole block as the memory it reads: one register however little
// the compiler optimises.
// Functions of their own with their instruction sets, since Clang checks an asm statement's
// vector registers against the function it is written in; the result comes back through a
// reference, since a vector returned by value would change the calling convention of the scan's
// template, which has no instruction set.

// The byte offset from the block's start of its k-th vector of `lanes` elements in the order of
// the scan.
template <int lanes, bool backwards>
constexpr int offsetInScanOrder(int k) {
  constexpr int vectors = kBlockLength / lanes;
  return (backwards ? vectors - 1 - k : k) * lanes * static_cast<int>(sizeof(int));
}

// A block, as the memory an asm statement reads.
struct Block {
  int elements[kBlockLength];
};

[[gnu::always_inline]] inline const Block& blockAt(const int* p) {
  return *reinterpret_cast<const Block*>(p);
}

template <bool backwards>
[[gnu::target("avx512f")]] inline void blockLargestByAvx512(const int* p, Vector16& largest) {
  constexpr auto at = offsetInScanOrder<16, backwards>;
  Vector16 a;
  Vector16 b;
  asm("vmovdqu32 %c[o0](%[p]), %[a]\n\t"
      "vmovdqu32 %c[o1](%[p]), %[b]\n\t"
      "vpmaxsd %c[o2](%[p]), %[a], %[a]\n\t"
      "vpmaxsd %c[o3](%[p]), %[b], %[b]\n\t"
      "vpmaxsd %c[o4](%[p]), %[a], %[a]\n\t"
      "vpmaxsd %c[o5](%[p]), %[b], %[b]\n\t"
      "vpmaxsd %c[o6](%[p]), %[a], %[a]\n\t"
      "vpmaxsd %c[o7](%[p]), %[b], %[b]"
      : [a] "=&v"(a), [b] "=&v"(b)
      : [p] "r"(p), "m"(blockAt(p)), [o0] "i"(at(0)), [o1] "i"(at(1)), [o2] "i"(at(2)),
        [o3] "i"(at(3)), [o4] "i"(at(4)), [o5] "i"(at(5)), [o6] "i"(at(6)), [o7] "i"(at(7)));
  largest = a > b ? a : b;
}

template <bool backwards>
[[gnu::target("avx2")]] inline void blockLargestByAvx2(const int* p, Vector8& largest) {
  constexpr auto at = offsetInScanOrder<8, backwards>;
  Vector8 a;
  Vector8 b;
  asm("vmovdqu %c[o0](%[p]), %[a]\n\t"
      "vmovdqu %c[o1](%[p]), %[b]\n\t"
      "vpmaxsd %c[o2](%[p]), %[a], %[a]\n\t"
      "vpmaxsd %c[o3](%[p]), %[b], %[b]\n\t"
      "vpmaxsd %c[o4](%[p]), %[a], %[a]\n\t"
      "vpmaxsd %c[o5](%[p]), %[b], %[b]\n\t"
      "vpmaxsd %c[o6](%[p]), %[a], %[a]\n\t"
      "vpmaxsd %c[o7](%[p]), %[b], %[b]\n\t"
      "vpmaxsd %c[o8](%[p]), %[a], %[a]\n\t"
      "vpmaxsd %c[o9](%[p]), %[b], %[b]\n\t"
      "vpmaxsd %c[o10](%[p]), %[a], %[a]\n\t"
      "vpmaxsd %c[o11](%[p]), %[b], %[b]\n\t"
      "vpmaxsd %c[o12](%[p]), %[a], %[a]\n\t"
      "vpmaxsd %c[o13](%[p]), %[b], %[b]\n\t"
      "vpmaxsd %c[o14](%[p]), %[a], %[a]\n\t"
      "vpmaxsd %c[o15](%[p]), %[b], %[b]"
      : [a] "=&x"(a), [b] "=&x"(b)
      : [p] "r"(p), "m"(blockAt(p)), [o0] "i"(at(0)), [o1] "i"(at(1)), [o2] "i"(at(2)),
        [o3] "i"(at(3)), [o4] "i"(at(4)), [o5] "i"(at(5)), [o6] "i"(at(6)), [o7] "i"(at(7)),
        [o8] "i"(at(8)), [o9] "i"(at(9)), [o10] "i"(at(10)), [o11] "i"(at(11)), [o12] "i"(at(12)),
        [o13] "i"(at(13)), [o14] "i"(at(14)), [o15] "i"(at(15)));
  largest = a > b ? a : b;
}
#endif

// The largest value of each lane over `vectors` consecutive vectors starting at p. The loads of a
// block are issued in the order of the scan (rising forwards, falling backwards), the way the
// cache streams the lines in: a core that reads a block from its top line down fetches from the L2
// cache more slowly. No order of statements binds a compiler's schedule, so the wide x86 blocks are
// read by asm; the 128-bit ones are left to the compiler.
template <typename Vector, int vectors, bool backwards>
[[gnu::always_inline]] inline Vector blockLargest(const int* p) {
#if defined(__x86_64__)
  if constexpr (kLanes<Vector> == 16 && vectors * 16 == kBlockLength) {
    Vector largest;
    blockLargestByAvx512<backwards>(p, largest);
    return largest;
  } else if constexpr (kLanes<Vector> == 8 && vectors * 8 == kBlockLength) {
    Vector largest;
    blockLargestByAvx2<backwards>(p, largest);
    return largest;
  } else
#endif
  {
    return treeLargest<Vector, vectors>(p);
  }
}

// Each lane: the least offset from p, below `vectors` vectors, where that lane holds `wanted`, or
// INT_MAX where it never does; combined as a tree, with no branch.
template <typename Vector, int vectors>
[[gnu::always_inline]] inline Vector placesOf(const int* p, const Vector& wanted, int offset) {
  if constexpr (vectors == 1) {
    return load<Vector>(p) == wanted ? laneNumbers<Vector>() + offset : Vector{} + INT_MAX;
  } else {
    constexpr int half = vectors / 2;
    constexpr int halfLength = half * kLanes<Vector>;
    return Smaller{}(placesOf<Vector, half>(p, wanted, offset),
                     placesOf<Vector, half>(p + halfLength, wanted, offset + halfLength));
  }
}

#if defined(__x86_64__)
// The first place of `value` among the 16 elements at p, or INT_MAX, from the bits of a compare
// into a mask register: the select of lane numbers that placesOf() writes, GCC 16 builds lane by
// lane on AVX-512 (see startsWhereRising()). A function of its own, for its instruction set.
[[gnu::target("avx512f")]] inline int firstPlaceInVectorByMask(const int* p, int value) {
  const unsigned bits = _mm512_cmpeq_epi32_mask(_mm512_loadu_si512(p), _mm512_set1_epi32(value));
  const int place = __builtin_ctz(bits | 1U << 16);
  return place == 16 ? INT_MAX : place;
}
#endif

// The first place of `value` among the `vectors` vectors at p, or INT_MAX when it is not there.
template <typename Vector, int vectors>
[[gnu::always_inline]] inline int firstPlace(const int* p, int value) {
#if defined(__x86_64__)
  if constexpr (kLanes<Vector> == 16 && vectors == 1) {
    return firstPlaceInVectorByMask(p, value);
  } else
#endif
  {
    return foldLanes(placesOf<Vector, vectors>(p, Vector{} + value, 0), Smaller{});
  }
}

// The end of a pass is on the critical path of the next, which reads what this one exchanges
// and cannot go far ahead while it waits. So it is kept short, and free of branches on the data:
// a wrong guess there would throw away what the next pass had begun.

// 64-bit lanes, in vectors of 256 and 512 bits.
using Keys4 = long long __attribute__((vector_size(32)));
using Keys8 = long long __attribute__((vector_size(64)));

// The largest of the 64-bit lanes, folded in halves in registers.
template <typename Keys>
[[gnu::always_inline]] inline long long largestKey(const Keys& keys) {
  constexpr int lanes = sizeof(Keys) / sizeof(long long);
  if constexpr (lanes == 8) {
    using Half = long long __attribute__((vector_size(32)));
    const Half lower = __builtin_shufflevector(keys, keys, 0, 1, 2, 3);
    const Half upper = __builtin_shufflevector(keys, keys, 4, 5, 6, 7);
    return largestKey(lower > upper ? lower : upper);
  } else if constexpr (lanes == 4) {
    using Half = long long __attribute__((vector_size(16)));
    const Half lower = __builtin_shufflevector(keys, keys, 0, 1);
    const Half upper = __builtin_shufflevector(keys, keys, 2, 3);
    return largestKey(lower > upper ? lower : upper);
  } else {
    static_assert(lanes == 2);
    return keys[0] > keys[1] ? keys[0] : keys[1];
  }
}

// The largest value of a scan, and the least start kept with it: the start of a region that holds
// the value, and left of which the value is nowhere.
struct Choice {
  int largest;
  int start;
};

// A key holds a value in its upper half and the complement of a start in its lower half, so that
// the larger of two keys has the larger value and, of equal values, the lesser start.
[[gnu::always_inline]] inline Choice choiceOf(long long key) {
  const auto bits = static_cast<unsigned long long>(key);
  return {static_cast<int>(static_cast<unsigned>(bits >> 32)),
          static_cast<int>(~static_cast<unsigned>(bits))};
}

// `starts` with `start` in the lanes where `region` rises above `largest` (with `orEqual`, where
// it reaches it). On AVX-512 by a compare into a mask register and a broadcast under it: GCC 16
// makes the select written with vector extensions one of 32-bit lanes, which it has no AVX-512
// instruction for, and so builds it lane by lane. A function of its own, for its instruction set;
// the result comes back through `starts`, as the asm blocks' do.
#if defined(__x86_64__)
template <bool orEqual>
[[gnu::target("avx512f")]] inline void startsWhereRisingByMask(const Vector16& region,
                                                               const Vector16& largest,
                                                               Vector16& starts, int start) {
  const __m512i regionBits = __builtin_bit_cast(__m512i, region);
  const __m512i largestBits = __builtin_bit_cast(__m512i, largest);
  const __mmask16 rises = orEqual ? _mm512_cmpge_epi32_mask(regionBits, largestBits)
                                  : _mm512_cmpgt_epi32_mask(regionBits, largestBits);
  starts = __builtin_bit_cast(
      Vector16, _mm512_mask_set1_epi32(__builtin_bit_cast(__m512i, starts), rises, start));
}
#endif

template <bool orEqual, typename Vector>
[[gnu::always_inline]] inline void startsWhereRising(const Vector& region, const Vector& largest,
                                                     Vector& starts, int start) {
#if defined(__x86_64__)
  if constexpr (kLanes<Vector> == 16) {
    startsWhereRisingByMask<orEqual>(region, largest, starts, start);
  } else
#endif
  {
    const Vector rises = orEqual ? region >= largest : region > largest;
    starts = rises ? Vector{} + start : starts;
  }
}

// The state of a scan: for each lane, its largest value so far and the start of the leftmost
// region (block, vector, head or tail) where that value appeared. Regions may overlap. Taken in
// the order of their starts, rising when forwards and falling when backwards, the least start
// kept for the largest value is never right of its leftmost place, and its region holds it.
template <typename Vector, bool backwards>
struct ScanState {
  Vector laneLargest = Vector{} + INT_MIN;
  // A lane that never rises keeps the start 0. It holds the largest value only when every element
  // is INT_MIN, whose leftmost place is `first`. (Starting the lanes at `first` instead, a
  // variable stored in the state, GCC builds lane by lane; tests/scan_object_code.sh checks that
  // no such build is left in the object code.)
  Vector laneStart = Vector{};
  int first;

  [[gnu::always_inline]] explicit ScanState(int first) : first(first) {}

  // Takes the region of `vectors` vectors at a[start]. Of equal values the region further left
  // must win: forwards that is the one taken first, backwards the one taken last. `firstRegion`:
  // no region was taken before, which backwards is taken as forwards, with `>`. A lane of INT_MIN
  // alone then keeps the start 0, which is right (see laneStart), and the compare is not always
  // true, which GCC 12 would fold and then build the vector of starts one lane at a time.
  template <int vectors, bool firstRegion = false>
  [[gnu::always_inline]] void take(const int a[], int start) {
    const Vector region = blockLargest<Vector, vectors, backwards>(a + start);
    startsWhereRising<backwards && !firstRegion>(region, laneLargest, laneStart, start);
    // A maximum of its own rather than a select under `rises`: the next region's compare then
    // waits for one maximum, not for a compare and a select.
    laneLargest = Larger{}(laneLargest, region);
  }

  // The largest value over the lanes, and the least start kept with it. Where 64-bit compares
  // are at hand (AVX2, AVX-512) both come from one fold of keys; elsewhere the value is folded
  // first and then the starts that hold it.
  [[gnu::always_inline]] Choice choice() const {
    Choice chosen;
    if constexpr (kLanes<Vector> == 16 || kLanes<Vector> == 8) {
      using Keys = std::conditional_t<kLanes<Vector> == 16, Keys8, Keys4>;
      // Each value beside its start's complement, as the 64-bit keys of the lower and of the
      // upper lanes of each 128-bit part: shuffles within the parts, the cheapest there are.
      // Which key lands where does not matter, since all are folded.
      const Vector complement = ~laneStart;
      Keys lower;
      Keys upper;
      if constexpr (kLanes<Vector> == 16) {
        lower = __builtin_bit_cast(
            Keys, __builtin_shufflevector(complement, laneLargest, 0, 16, 1, 17, 4, 20, 5, 21, 8,
                                          24, 9, 25, 12, 28, 13, 29));
        upper = __builtin_bit_cast(
            Keys, __builtin_shufflevector(complement, laneLargest, 2, 18, 3, 19, 6, 22, 7, 23, 10,
                                          26, 11, 27, 14, 30, 15, 31));
      } else {
        lower = __builtin_bit_cast(
            Keys, __builtin_shufflevector(complement, laneLargest, 0, 8, 1, 9, 4, 12, 5, 13));
        upper = __builtin_bit_cast(
            Keys, __builtin_shufflevector(complement, laneLargest, 2, 10, 3, 11, 6, 14, 7, 15));
      }
      chosen = choiceOf(largestKey(lower > upper ? lower : upper));
    } else {
      const int value = foldLanes(laneLargest, Larger{});
      chosen = {value, foldLanes(laneLargest == Vector{} + value ? laneStart : Vector{} + INT_MAX,
                                 Smaller{})};
    }
    chosen.start = std::max(chosen.start, first);
    return chosen;
  }
};

#if defined(__x86_64__)
// One bit for each element of the 16 at p that equals `wanted`.
[[gnu::target("avx512f"), gnu::always_inline]] inline std::uint64_t matchesIn(const int* p,
                                                                              __m512i wanted) {
  return _mm512_cmpeq_epi32_mask(_mm512_loadu_si512(p), wanted);
}

// The first place of `value` among the 128 elements at p, which hold it, from the bits of compares
// into mask registers: one bit per element, so the place is a count of trailing zeros instead of a
// search through the lanes. A function of its own: intrinsics need their instruction set, which
// the scan's template does not have.
[[gnu::target("avx512f")]] int firstPlaceByMasks(const int* p, int value) {
  const __m512i wanted = _mm512_set1_epi32(value);
  const std::uint64_t lowerHalf = matchesIn(p, wanted) | matchesIn(p + 16, wanted) << 16 |
                                  matchesIn(p + 32, wanted) << 32 | matchesIn(p + 48, wanted) << 48;
  const std::uint64_t upperHalf = matchesIn(p + 64, wanted) | matchesIn(p + 80, wanted) << 16 |
                                  matchesIn(p + 96, wanted) << 32 |
                                  matchesIn(p + 112, wanted) << 48;
  // The upper half counts only where the lower is empty, chosen by arithmetic rather than by a
  // condition, which the compiler would make a branch. `bits` is never 0: the value is there.
  const std::uint64_t lowerIsEmpty = lowerHalf == 0 ? 1 : 0;
  const std::uint64_t bits = lowerHalf | (upperHalf & (0 - lowerIsEmpty));
  return static_cast<int>(64 * lowerIsEmpty) + __builtin_ctzll(bits);
}
#endif

// The first place of `value` among the block of elements at p, which hold it.
template <typename Vector>
[[gnu::always_inline]] inline int firstPlaceInBlock(const int* p, int value) {
#if defined(__x86_64__)
  if constexpr (kLanes<Vector> == 16) {
    static_assert(kBlockLength == 8 * 16);  // the eight vectors firstPlaceByMasks reads
    return firstPlaceByMasks(p, value);
  } else
#endif
  {
    return firstPlace<Vector, kBlockLength / kLanes<Vector>>(p, value);
  }
}

// The leftmost place of the chosen value in a[first..N-1]. It lies in the region at the chosen
// start, which is one vector long when the scan took no blocks. Otherwise it is searched for in
// the block-long window that begins at that start or, where the start is less than a block before
// N, ends at N: no element of the window left of the region holds the value.
template <typename Vector>
[[gnu::always_inline]] inline int leftmostPlace(const int a[], int N, Choice chosen,
                                                bool tookBlocks) {
  if (!tookBlocks) {
    return chosen.start + firstPlace<Vector, 1>(a + chosen.start, chosen.largest);
  }
  // Flush with N, not one further: a window ending at a[N] would read past the list. Where it
  // could (a tail, so N off the grid) that read stays within the vector that holds a[N - 1], so
  // it never faults, and the region at the start is searched first, so it never changes the
  // place found either: only the sanitizers can see such a fault.
  const int window = std::min(chosen.start, N - kBlockLength);
  return window + firstPlaceInBlock<Vector>(a + window, chosen.largest);
}

// The first index at or after k whose element lies on the grid of Vector's size.
template <typename Vector>
[[gnu::always_inline]] inline int gridPointFrom(const int a[], int k) {
  const auto offset = reinterpret_cast<std::uintptr_t>(a + k) % sizeof(Vector);
  return offset == 0 ? k : k + static_cast<int>((sizeof(Vector) - offset) / sizeof(int));
}

// The leftmost largest of a[first..N-1], at least two vectors long. The range's grid part,
// [low, high), is read in whole blocks, the last one flush with `high` and overlapping the one
// before it (when forwards; flush with `low` when backwards), or a vector at a time where it is
// shorter than a block. The elements before `low` and after `high` come from one unaligned
// vector each, flush with `first` and with N.
template <typename Vector, bool backwards>
[[gnu::always_inline]] inline int leftmostLargestOnGrid(const int a[], int first, int N) {
  constexpr int lanes = kLanes<Vector>;
  constexpr int blockVectors = kBlockLength / lanes;
  const int low = gridPointFrom<Vector>(a, first);
  const int high = low + (N - low) / lanes * lanes;
  ScanState<Vector, backwards> scan(first);
  const bool hasHead = first < low;
  const bool hasTail = high < N;
  if constexpr (backwards) {
    // The first region is the tail, or else the grid part's last block or vector, which lies in
    // the range: with no tail, high is N, and the grid part is longer than a vector.
    if (hasTail) {
      scan.template take<1, true>(a, N - lanes);
    }
    if (high - low >= kBlockLength) {
      int start = high - kBlockLength;
      if (!hasTail) {
        scan.template take<blockVectors, true>(a, start);
        start -= kBlockLength;
      }
      // `start > low` would do as well: the block at low is then taken below instead.
      for (; start >= low; start -= kBlockLength) {
        scan.template take<blockVectors>(a, start);
      }
      if (start + kBlockLength > low) {
        scan.template take<blockVectors>(a, low);
      }
    } else {
      int start = high - lanes;
      if (!hasTail) {
        scan.template take<1, true>(a, start);
        start -= lanes;
      }
      for (; start >= low; start -= lanes) {
        scan.template take<1>(a, start);
      }
    }
    if (hasHead) {
      scan.template take<1>(a, first);
    }
  } else {
    if (hasHead) {
      scan.template take<1>(a, first);
    }
    if (high - low >= kBlockLength) {
      int start = low;
      // `high - start > kBlockLength` would do as well: the block at high - kBlockLength, the
      // same one, is then taken below instead.
      for (; high - start >= kBlockLength; start += kBlockLength) {
        scan.template take<blockVectors>(a, start);
      }
      if (start < high) {
        scan.template take<blockVectors>(a, high - kBlockLength);
      }
    } else {
      for (int start = low; start < high; start += lanes) {
        scan.template take<1>(a, start);
      }
    }
    if (hasTail) {
      scan.template take<1>(a, N - lanes);
    }
  }
  return leftmostPlace<Vector>(a, N, scan.choice(), high - low >= kBlockLength);
}

template <typename Vector>
[[gnu::always_inline]] inline int leftmostLargestVector(const int a[], int first, int N,
                                                        ScanDirection direction) {
  if (N - first < 2 * kLanes<Vector>) {
    return leftmostLargestScalar(a, first, N, direction);
  }
  return direction == ScanDirection::kForwards ? leftmostLargestOnGrid<Vector, false>(a, first, N)
                                               : leftmostLargestOnGrid<Vector, true>(a, first, N);
}

#if defined(__x86_64__)
int leftmostLargestSse2(const int a[], int first, int N, ScanDirection direction) {
  return leftmostLargestVector<Vector4>(a, first, N, direction);
}

void sortDescendingSse2(int a[], int N) {
  countedPasses<leftmostLargestVector<Vector4>>(a, N);
}

[[gnu::target("sse4.1")]] int leftmostLargestSse41(const int a[], int first, int N,
                                                   ScanDirection direction) {
  return leftmostLargestVector<Vector4>(a, first, N, direction);
}

[[gnu::target("sse4.1")]] void sortDescendingSse41(int a[], int N) {
  countedPasses<leftmostLargestVector<Vector4>>(a, N);
}

[[gnu::target("avx2")]] int leftmostLargestAvx2(const int a[], int first, int N,
                                                ScanDirection direction) {
  return leftmostLargestVector<Vector8>(a, first, N, direction);
}

[[gnu::target("avx2")]] void sortDescendingAvx2(int a[], int N) {
  countedPasses<leftmostLargestVector<Vector8>>(a, N);
}

[[gnu::target("avx512f")]] int leftmostLargestAvx512(const int a[], int first, int N,
                                                     ScanDirection direction) {
  return leftmostLargestVector<Vector16>(a, first, N, direction);
}

[[gnu::target("avx512f")]] void sortDescendingAvx512(int a[], int N) {
  countedPasses<leftmostLargestVector<Vector16>>(a, N);
}
#elif defined(__aarch64__)
int leftmostLargestNeon(const int a[], int first, int N, ScanDirection direction) {
  return leftmostLargestVector<Vector4>(a, first, N, direction);
}

void sortDescendingNeon(int a[], int N) {
  countedPasses<leftmostLargestVector<Vector4>>(a, N);
}
#else
// 32-bit ARM: Debian's armhf promises VFPv3 but not NEON, which most of its CPUs have.
[[gnu::target("fpu=neon")]] int leftmostLargestNeon(const int a[], int first, int N,
                                                    ScanDirection direction) {
  return leftmostLargestVector<Vector4>(a, first, N, direction);
}

[[gnu::target("fpu=neon")]] void sortDescendingNeon(int a[], int N) {
  countedPasses<leftmostLargestVector<Vector4>>(a, N);
}

bool cpuHasNeon() {
  return (getauxval(AT_HWCAP) & HWCAP_NEON) != 0;
}
#endif

}  // namespace
#endif  // LEFTMOST_LARGEST_VECTORS

namespace {

// A fixed table, so that choosing allocates nothing. Each entry says what it needs of the CPU.
constexpr LeftmostLargestImplementation kImplementations[] = {
    {"scalar", leftmostLargestScalar, nullptr, sortDescendingScalar},
#if defined(LEFTMOST_LARGEST_VECTORS) && defined(__x86_64__)
    {"sse2", leftmostLargestSse2, nullptr, sortDescendingSse2},  // part of every x86-64
    {"sse4.1", leftmostLargestSse41, cpuHasSse41, sortDescendingSse41},
    {"avx2", leftmostLargestAvx2, cpuHasAvx2, sortDescendingAvx2},
    {"avx512", leftmostLargestAvx512, cpuHasAvx512, sortDescendingAvx512},
#elif defined(LEFTMOST_LARGEST_VECTORS) && defined(__aarch64__)
    {"neon", leftmostLargestNeon, nullptr, sortDescendingNeon},  // part of every aarch64
#elif defined(LEFTMOST_LARGEST_VECTORS)
    {"neon", leftmostLargestNeon, cpuHasNeon, sortDescendingNeon},
#endif
};

// An entry that left its scan or its sort out would be a call through a null pointer on every
// CPU that chooses it, and a test on a CPU that does not would never see it.
constexpr bool everyEntryIsComplete() {
  for (const LeftmostLargestImplementation& implementation : kImplementations) {
    if (implementation.name == nullptr || implementation.find == nullptr ||
        implementation.sortDescending == nullptr) {
      return false;
    }
  }
  return true;
}
static_assert(everyEntryIsComplete(), "an entry of kImplementations leaves its scan or sort out");

struct Runnable {
  LeftmostLargestImplementation implementations[std::size(kImplementations)];
  std::size_t count = 0;
};

Runnable findRunnable() {
  Runnable runnable;
  for (const LeftmostLargestImplementation& implementation : kImplementations) {
    if (implementation.runsHere == nullptr || implementation.runsHere()) {
      runnable.implementations[runnable.count++] = implementation;
    }
  }
  return runnable;
}

}  // namespace

std::span<const LeftmostLargestImplementation> runnableLeftmostLargestImplementations() {
  static const Runnable runnable = findRunnable();
  return {runnable.implementations, runnable.count};
}

const LeftmostLargestImplementation& chosenLeftmostLargestImplementation() {
  return runnableLeftmostLargestImplementations().back();
}

int leftmostLargest(const int a[], int first, int N, ScanDirection direction) {
  static const auto find = chosenLeftmostLargestImplementation().find;
  return find(a, first, N, direction);
}
