// SPDX-License-Identifier: MIT
// The floor of a selection scan, for the benchmark and the whole-run floor program: the largest
// value of a range alone, with no position kept, read as fast as a scan can read it.
#ifndef BARE_MAXIMUM_H_
#define BARE_MAXIMUM_H_

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>

#include <climits>
#include <cstdint>

// The floor: the largest value of p[0..n-1] alone. The range is read in the aligned vectors that
// hold it, the first and the last through masked loads that take only the range's own lanes (so
// that a vector's worth of elements needs no scalar work at either end), the whole vectors
// between with plain aligned loads, four maxima in flight, in either direction. Per range, that
// is two masks and one fold of the lanes, and nothing else beside the loads: no scan that
// compares every element can read them faster.

// Where the aligned vectors of `lanes` ints that hold p[0..n-1] begin, how many there are, and
// how many lanes of the first are before the range and of the last are in it.
struct VectorsOfRange {
  const int* base;
  int count;
  unsigned before;  // lanes of the first vector before p[0]
  unsigned inLast;  // lanes of the last vector up to p[n - 1], 1 to `lanes`
};
template <unsigned lanes>
inline VectorsOfRange vectorsOf(const int* p, int n) {
  const auto before =
      static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p) / sizeof(int) % lanes);
  const unsigned total = before + static_cast<unsigned>(n);
  return {p - before, static_cast<int>((total + lanes - 1) / lanes), before,
          (total - 1) % lanes + 1};
}

using Ints16 = int __attribute__((vector_size(64)));
using Ints8 = int __attribute__((vector_size(32)));
using Ints4 = int __attribute__((vector_size(16)));

// The largest of two vectors, lane by lane. In the compiler's vector extensions, since GCC 12's
// AVX-512 intrinsics of maxima and folds warn of an undefined vector they pass along.
template <typename Vector>
[[gnu::target("avx512f"), gnu::always_inline]] inline Vector largerOf(Vector a, Vector b) {
  return a > b ? a : b;
}

// The largest lane, by halves: four shuffles and maxima, no loop.
[[gnu::target("avx512f")]] inline int largestLane(Ints16 m) {
  const Ints8 eight = largerOf<Ints8>(__builtin_shufflevector(m, m, 0, 1, 2, 3, 4, 5, 6, 7),
                                      __builtin_shufflevector(m, m, 8, 9, 10, 11, 12, 13, 14, 15));
  const Ints4 four = largerOf<Ints4>(__builtin_shufflevector(eight, eight, 0, 1, 2, 3),
                                     __builtin_shufflevector(eight, eight, 4, 5, 6, 7));
  const Ints4 two = largerOf(four, __builtin_shufflevector(four, four, 2, 3, 0, 1));
  const Ints4 one = largerOf(two, __builtin_shufflevector(two, two, 1, 0, 3, 2));
  return one[0];
}

[[gnu::target("avx512f")]] inline Ints16 maskedLoadAvx512(const int* at, __mmask16 mask) {
  return reinterpret_cast<Ints16>(_mm512_mask_load_epi32(_mm512_set1_epi32(INT_MIN), mask, at));
}

// The whole vectors [at, at + 4 * groups) folded into four maxima, four vectors at a time,
// forwards or backwards. Written in assembly so that both compilers run the same loop: four plain
// aligned loads, then four maxima of registers, nothing else but the pointer and the branch. Plain
// loads rather than maxima that load: where the list has left the L2 cache, a maximum waiting for
// its load holds a place in the scheduler, and the loads in flight are fewer (measured in
// bench/NOTES.md).
[[gnu::target("avx512f")]] inline void foldGroupsAvx512(const Ints16* at, int groups,
                                                        bool backwards, Ints16& m0, Ints16& m1,
                                                        Ints16& m2, Ints16& m3) {
  if (groups <= 0) {
    return;
  }
  const Ints16* const end = at + 4 * groups;
  Ints16 t0;
  Ints16 t1;
  Ints16 t2;
  Ints16 t3;
  if (backwards) {
    const Ints16* next = end;
    asm("1:\n\t"
        "sub $256, %[next]\n\t"
        "vmovdqa32 192(%[next]), %[t0]\n\t"
        "vmovdqa32 128(%[next]), %[t1]\n\t"
        "vmovdqa32 64(%[next]), %[t2]\n\t"
        "vmovdqa32 (%[next]), %[t3]\n\t"
        "vpmaxsd %[t0], %[m0], %[m0]\n\t"
        "vpmaxsd %[t1], %[m1], %[m1]\n\t"
        "vpmaxsd %[t2], %[m2], %[m2]\n\t"
        "vpmaxsd %[t3], %[m3], %[m3]\n\t"
        "cmp %[at], %[next]\n\t"
        "ja 1b"
        : [next] "+r"(next), [m0] "+v"(m0), [m1] "+v"(m1), [m2] "+v"(m2), [m3] "+v"(m3),
          [t0] "=&v"(t0), [t1] "=&v"(t1), [t2] "=&v"(t2), [t3] "=&v"(t3)
        : [at] "r"(at)
        : "cc", "memory");
  } else {
    const Ints16* next = at;
    asm("1:\n\t"
        "vmovdqa32 (%[next]), %[t0]\n\t"
        "vmovdqa32 64(%[next]), %[t1]\n\t"
        "vmovdqa32 128(%[next]), %[t2]\n\t"
        "vmovdqa32 192(%[next]), %[t3]\n\t"
        "vpmaxsd %[t0], %[m0], %[m0]\n\t"
        "vpmaxsd %[t1], %[m1], %[m1]\n\t"
        "vpmaxsd %[t2], %[m2], %[m2]\n\t"
        "vpmaxsd %[t3], %[m3], %[m3]\n\t"
        "add $256, %[next]\n\t"
        "cmp %[end], %[next]\n\t"
        "jb 1b"
        : [next] "+r"(next), [m0] "+v"(m0), [m1] "+v"(m1), [m2] "+v"(m2), [m3] "+v"(m3),
          [t0] "=&v"(t0), [t1] "=&v"(t1), [t2] "=&v"(t2), [t3] "=&v"(t3)
        : [end] "r"(end)
        : "cc", "memory");
  }
}

[[gnu::target("avx512f")]] inline int bareMaximumAvx512(const int* p, int n, bool backwards) {
  if (n <= 0) {
    return INT_MIN;
  }
  const VectorsOfRange range = vectorsOf<16>(p, n);
  const auto head = static_cast<__mmask16>(0xffffu << range.before);
  const auto tail = static_cast<__mmask16>(0xffffu >> (16 - range.inLast));
  if (range.count == 1) {
    return largestLane(maskedLoadAvx512(range.base, head & tail));
  }
  Ints16 m0 = maskedLoadAvx512(range.base, head);
  Ints16 m1 = maskedLoadAvx512(range.base + 16 * (range.count - 1), tail);
  Ints16 m2 = m0;
  Ints16 m3 = m1;
  // The whole vectors between: the groups of four, then the up to three left over, which lie
  // at the far end of the groups forwards and at the near end backwards.
  const auto* const inner =
      static_cast<const Ints16*>(__builtin_assume_aligned(range.base + 16, 64));
  const int innerCount = range.count - 2;
  const int groups = innerCount / 4;
  const int leftOver = innerCount % 4;
  const Ints16* const grouped = backwards ? inner + leftOver : inner;
  foldGroupsAvx512(grouped, groups, backwards, m0, m1, m2, m3);
  const Ints16* const rest = backwards ? inner : inner + 4 * groups;
  for (int k = 0; k < leftOver; ++k) {
    m2 = largerOf(m2, rest[backwards ? leftOver - 1 - k : k]);
  }
  return largestLane(largerOf(largerOf(m0, m1), largerOf(m2, m3)));
}

// AVX2 has masked loads too, which leave the lanes they do not take 0: those are set to the
// smallest int by a blend with the same mask.
[[gnu::target("avx2")]] inline __m256i maskedLoadAvx2(const int* at, __m256i mask) {
  return _mm256_blendv_epi8(_mm256_set1_epi32(INT_MIN), _mm256_maskload_epi32(at, mask), mask);
}

[[gnu::target("avx2")]] inline int bareMaximumAvx2(const int* p, int n, bool backwards) {
  if (n <= 0) {
    return INT_MIN;
  }
  const VectorsOfRange range = vectorsOf<8>(p, n);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i head =
      _mm256_cmpgt_epi32(lanes, _mm256_set1_epi32(static_cast<int>(range.before) - 1));
  const __m256i tail = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(range.inLast)), lanes);
  __m256i m0;
  __m256i m1;
  __m256i m2 = _mm256_set1_epi32(INT_MIN);
  __m256i m3 = m2;
  if (range.count == 1) {
    m0 = maskedLoadAvx2(range.base, _mm256_and_si256(head, tail));
    m1 = m0;
  } else {
    m0 = maskedLoadAvx2(range.base, head);
    m1 = maskedLoadAvx2(range.base + 8 * (range.count - 1), tail);
  }
  const auto* const inner = reinterpret_cast<const __m256i*>(range.base) + 1;
  const int innerCount = range.count - 2;
  if (backwards) {
    int k = innerCount;
    for (; k >= 4; k -= 4) {
      m0 = _mm256_max_epi32(m0, _mm256_load_si256(inner + k - 1));
      m1 = _mm256_max_epi32(m1, _mm256_load_si256(inner + k - 2));
      m2 = _mm256_max_epi32(m2, _mm256_load_si256(inner + k - 3));
      m3 = _mm256_max_epi32(m3, _mm256_load_si256(inner + k - 4));
    }
    for (; k > 0; --k) {
      m2 = _mm256_max_epi32(m2, _mm256_load_si256(inner + k - 1));
    }
  } else {
    int k = 0;
    for (; k + 4 <= innerCount; k += 4) {
      m0 = _mm256_max_epi32(m0, _mm256_load_si256(inner + k));
      m1 = _mm256_max_epi32(m1, _mm256_load_si256(inner + k + 1));
      m2 = _mm256_max_epi32(m2, _mm256_load_si256(inner + k + 2));
      m3 = _mm256_max_epi32(m3, _mm256_load_si256(inner + k + 3));
    }
    for (; k < innerCount; ++k) {
      m2 = _mm256_max_epi32(m2, _mm256_load_si256(inner + k));
    }
  }
  const __m256i m = _mm256_max_epi32(_mm256_max_epi32(m0, m1), _mm256_max_epi32(m2, m3));
  __m128i x = _mm_max_epi32(_mm256_castsi256_si128(m), _mm256_extracti128_si256(m, 1));
  x = _mm_max_epi32(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2)));
  x = _mm_max_epi32(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(x);
}

// The widest of them the CPU has, or null.
using BareMaximum = int (*)(const int* p, int n, bool backwards);
inline BareMaximum widestBareMaximum() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") ? bareMaximumAvx512
         : __builtin_cpu_supports("avx2")  ? bareMaximumAvx2
                                           : nullptr;
}
#endif

#endif  // BARE_MAXIMUM_H_
