// SPDX-License-Identifier: MIT
// The benchmark's floors, checked here so that the test command holds them to what they claim:
// each bare maximum the CPU can run (the AVX2 one too on a CPU that has AVX-512, where the
// benchmark itself never calls it) gives the largest value of every range, from every start
// against the vector grid, of every length up to several vectors and some far longer, in both
// directions, against std::max_element. Their timing stays in the benchmark.
#include "bare_maximum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

namespace {

struct Floor {
  std::string name;
  BareMaximum find;
  bool runs;
};

std::vector<Floor> floors() {
  __builtin_cpu_init();
  return {{"avx512", bareMaximumAvx512, __builtin_cpu_supports("avx512f") != 0},
          {"avx2", bareMaximumAvx2, __builtin_cpu_supports("avx2") != 0}};
}

// A list whose values are spread over the whole int range, INT_MIN among them.
std::vector<int> spreadList(int N, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> values(INT_MIN, INT_MAX);
  std::vector<int> list(static_cast<std::size_t>(N));
  for (int& value : list) {
    value = values(random);
  }
  list[static_cast<std::size_t>(N) / 3] = INT_MIN;
  return list;
}

TEST(BareMaximumTest, FindsTheLargestOfEveryRangeInBothDirections) {
  int checked = 0;
  for (const Floor& floor : floors()) {
    if (!floor.runs) {
      continue;
    }
    SCOPED_TRACE(floor.name);
    constexpr int kLength = 2048;
    const std::vector<int> list = spreadList(kLength, 7);
    // 48 starts, so that every place against the grid of 64 bytes is one of them, whatever the
    // list's own alignment; lengths up to a few groups of four vectors, then across the list.
    for (int start = 0; start < 48; ++start) {
      for (int length = 1; start + length <= kLength; length += length < 160 ? 1 : 97) {
        const int expected = *std::max_element(list.begin() + start, list.begin() + start + length);
        for (const bool backwards : {false, true}) {
          ASSERT_EQ(floor.find(list.data() + start, length, backwards), expected)
              << "start " << start << ", length " << length << (backwards ? ", backwards" : "");
        }
      }
    }
    ++checked;
  }
  if (checked == 0) {
    GTEST_SKIP() << "no AVX2 on this CPU";
  }
}

// The largest value at either end of a range, or alone, is not lost in the masked lanes.
TEST(BareMaximumTest, TakesTheLargestAtEitherEndAndNothingOutside) {
  for (const Floor& floor : floors()) {
    if (!floor.runs) {
      continue;
    }
    SCOPED_TRACE(floor.name);
    std::vector<int> list(512, 5);
    for (int start = 0; start < 32; ++start) {
      for (const int length : {1, 2, 7, 8, 9, 15, 16, 17, 31, 33, 63, 64, 65, 100, 300}) {
        SCOPED_TRACE(testing::Message() << "start " << start << ", length " << length);
        std::fill(list.begin(), list.end(), 5);
        // Larger values just outside the range must not count.
        if (start > 0) {
          list[start - 1] = 1000;
        }
        list[start + length] = 1000;
        for (const bool backwards : {false, true}) {
          EXPECT_EQ(floor.find(list.data() + start, length, backwards), 5);
        }
        list[start] = 9;
        list[start + length - 1] = length == 1 ? 9 : 8;
        for (const bool backwards : {false, true}) {
          EXPECT_EQ(floor.find(list.data() + start, length, backwards), 9);
        }
      }
    }
  }
}

}  // namespace
