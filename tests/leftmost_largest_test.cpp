#include "leftmost_largest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

#include "test_lists.h"

namespace {

TEST(LeftmostLargestTest, TheScalarLoopIsAlwaysThereAndTheChosenOneIsLast) {
  const auto implementations = runnableLeftmostLargestImplementations();
  ASSERT_FALSE(implementations.empty());
  EXPECT_STREQ(implementations.front().name, "scalar");
  const std::vector<int> list{1, 9, 3, 9};
  EXPECT_EQ(leftmostLargest(list.data(), 0, 4), implementations.back().find(list.data(), 0, 4));
}

// Every implementation the CPU can run, against std::max_element (which also picks the first of
// equal largest values), from many starting points of many lists.
TEST(LeftmostLargestTest, EveryImplementationFindsTheFirstOfTheLargest) {
  std::mt19937 random(7);
  for (const LeftmostLargestImplementation& implementation :
       runnableLeftmostLargestImplementations()) {
    for (const ListKind& kind : listKinds()) {
      for (int length : interestingLengths()) {
        const std::vector<int> list = kind.make(length, random);
        // Starts of both parities (both directions), and ranges just past whole blocks.
        for (int first : {0, 1, 2, 3, 5, 7, 13, length / 2, length - 257, length - 130,
                          length - 129, length - 127, length - 17, length - 1}) {
          if (first < 0 || first >= length) {
            continue;
          }
          SCOPED_TRACE(testing::Message() << implementation.name << ", " << kind.name << ", length "
                                          << length << ", from " << first);
          const auto expected = std::max_element(list.begin() + first, list.end()) - list.begin();
          ASSERT_EQ(implementation.find(list.data(), first, length), expected);
        }
      }
    }
  }
}

// The scan reads a block at a time, forwards from an even start and backwards from an odd one,
// and its last block overlaps the one before; a largest value at each position of such a range
// must be found, and a copy of it further right must not win.
TEST(LeftmostLargestTest, FindsTheLargestAtEveryPosition) {
  for (const LeftmostLargestImplementation& implementation :
       runnableLeftmostLargestImplementations()) {
    for (int first : {0, 1}) {
      for (int length : {17, 257, 300}) {
        for (int place = first; place < length; ++place) {
          SCOPED_TRACE(testing::Message() << implementation.name << ", from " << first
                                          << ", length " << length << ", largest at " << place);
          std::vector<int> list(length, INT_MIN);
          list[place] = INT_MAX;
          ASSERT_EQ(implementation.find(list.data(), first, length), place);
          list.back() = INT_MAX;
          ASSERT_EQ(implementation.find(list.data(), first, length), place);
          list[first] = INT_MAX;  // and the leftmost copy wins from the start
          ASSERT_EQ(implementation.find(list.data(), first, length), first);
        }
      }
    }
  }
}

}  // namespace
