// SPDX-License-Identifier: MIT
// The floor of a selection scan, for the benchmark and the whole-run floor program: the largest
// value of a range alone, with no position kept, read as fast as a scan can read it.
#ifndef BARE_MAXIMUM_H_
#define BARE_MAXIMUM_H_

#if defined(__GNUC__) && defined(__x86_64__)
#include <algorithm>
#include <climits>
#include <cstdint>

// The floor: the largest value alone, read with aligned loads on the vector grid, four maxima in
// flight, in either direction, no positions kept; the elements off the grid's groups by one
// unaligned vector flush with each end and whole vectors between, as a scan reads them at best.
// No scan that compares every element can read them faster.
template <typename Vector>
[[gnu::always_inline]] inline int bareMaximumOf(const int* p, int n, bool backwards) {
  constexpr int lanes = sizeof(Vector) / sizeof(int);
  constexpr int group = 4 * lanes;
  if (n < lanes) {
    return n > 0 ? *std::max_element(p, p + n) : INT_MIN;
  }
  int low = 0;
  while (reinterpret_cast<std::uintptr_t>(p + low) % sizeof(Vector) != 0) {
    ++low;
  }
  const int groups = (n - low) / group;
  const int high = low + groups * group;
  Vector m0;
  Vector m1;
  __builtin_memcpy(&m0, p, sizeof m0);  // covers [0, low)
  __builtin_memcpy(&m1, p + n - lanes, sizeof m1);
  for (int k = high; k + lanes <= n; k += lanes) {
    Vector v;
    __builtin_memcpy(&v, p + k, sizeof v);  // on the grid
    m1 = m1 > v ? m1 : v;
  }
  Vector m2 = m0;
  Vector m3 = m1;
  const auto* const vectors =
      static_cast<const Vector*>(__builtin_assume_aligned(p + low, sizeof(Vector)));
  for (int g = 0; g < groups; ++g) {
    const Vector* const at = vectors + 4 * (backwards ? groups - 1 - g : g);
    m0 = m0 > at[0] ? m0 : at[0];
    m1 = m1 > at[1] ? m1 : at[1];
    m2 = m2 > at[2] ? m2 : at[2];
    m3 = m3 > at[3] ? m3 : at[3];
  }
  m0 = m0 > m1 ? m0 : m1;
  m2 = m2 > m3 ? m2 : m3;
  m0 = m0 > m2 ? m0 : m2;
  int largest = m0[0];
  for (int lane = 1; lane < lanes; ++lane) {
    largest = std::max(largest, m0[lane]);
  }
  return largest;
}

using Ints8 = int __attribute__((vector_size(32)));
using Ints16 = int __attribute__((vector_size(64)));

[[gnu::target("avx2")]] inline int bareMaximumAvx2(const int* p, int n, bool backwards) {
  return bareMaximumOf<Ints8>(p, n, backwards);
}
[[gnu::target("avx512f")]] inline int bareMaximumAvx512(const int* p, int n, bool backwards) {
  return bareMaximumOf<Ints16>(p, n, backwards);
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
