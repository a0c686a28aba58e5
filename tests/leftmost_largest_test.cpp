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
        for (int first : {0, 1, 2, 3, 5, 7, 13, length / 2, length - 17, length - 1}) {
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

// The scan reads a block at a time and its last block overlaps the one before; a largest value
// placed at each position of such a list must still be found at its first place.
TEST(LeftmostLargestTest, FindsTheLargestAtEveryPosition) {
  for (const LeftmostLargestImplementation& implementation :
       runnableLeftmostLargestImplementations()) {
    for (int length : {17, 257, 300}) {
      for (int place = 0; place < length; ++place) {
        SCOPED_TRACE(testing::Message()
                     << implementation.name << ", length " << length << ", largest at " << place);
        std::vector<int> list(length, INT_MIN);
        list[place] = INT_MAX;
        ASSERT_EQ(implementation.find(list.data(), 0, length), place);
        list.back() = INT_MAX;  // a later copy must not win
        ASSERT_EQ(implementation.find(list.data(), 0, length), place);
      }
    }
  }
}

}  // namespace
