// SPDX-License-Identifier: MIT
#include "leftmost_largest.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#if (defined(__aarch64__) || defined(__arm__)) && defined(__linux__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

#include "list_kinds.h"

namespace {

constexpr ScanDirection kDirections[] = {ScanDirection::kForwards, ScanDirection::kBackwards};

const char* nameOf(ScanDirection direction) {
  return direction == ScanDirection::kForwards ? "forwards" : "backwards";
}

#if defined(__x86_64__) && defined(__linux__)
// Whether the kernel lists `flag` among the CPU's features.
bool cpuInfoHasFlag(const std::string& flag) {
  std::ifstream cpuInfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuInfo, line);) {
    if (line.starts_with("flags")) {
      std::istringstream flags(line.substr(line.find(':') + 1));
      for (std::string word; flags >> word;) {
        if (word == flag) {
          return true;
        }
      }
      return false;
    }
  }
  return false;
}
#endif

// The implementation the dispatch must choose, worked out from what the kernel says of the CPU,
// not from the C library's CPU detection that the dispatch itself uses.
std::string implementationTheCpuCalls() {
  std::string widest = "scalar";
#if defined(__x86_64__) && defined(__linux__)
  widest = cpuInfoHasFlag("avx512f")  ? "avx512"
           : cpuInfoHasFlag("avx2")   ? "avx2"
           : cpuInfoHasFlag("sse4_1") ? "sse4.1"
                                      : "sse2";
#elif defined(__aarch64__) && defined(__linux__)
  widest = (getauxval(AT_HWCAP) & HWCAP_ASIMD) != 0 ? "neon" : "no NEON on an aarch64 CPU?";
#elif defined(__arm__) && defined(__linux__)
  widest = (getauxval(AT_HWCAP) & HWCAP_NEON) != 0 ? "neon" : "scalar";
#endif
  return kVectorScanBuilt ? widest : "scalar";
}

TEST(LeftmostLargestTest, ChoosesTheWidestImplementationTheCpuHas) {
  EXPECT_EQ(chosenLeftmostLargestImplementation().name, implementationTheCpuCalls());
}

// Every implementation the CPU can run, in both directions, against std::max_element (which also
// picks the first of equal largest values): every kind of list, at every length around the
// vector sizes and the blocks of 128, placed at every offset from the 64-byte grid, so that the
// head, the grid part and the tail are each empty, short or whole.
TEST(LeftmostLargestTest, EveryImplementationNamesItsScanAndItsSort) {
  for (const LeftmostLargestImplementation& implementation :
       runnableLeftmostLargestImplementations()) {
    ASSERT_NE(implementation.name, nullptr);
    SCOPED_TRACE(implementation.name);
    EXPECT_NE(implementation.find, nullptr);
    EXPECT_NE(implementation.sortDescending, nullptr);
  }
}

TEST(LeftmostLargestTest, EveryRangeGivesTheFirstOfTheLargest) {
  std::vector<int> lengths = interestingLengths();
  for (int around : {128, 256, 384}) {
    for (int delta = -9; delta <= 9; ++delta) {
      lengths.push_back(around + delta);
    }
  }
  lengths.erase(std::remove(lengths.begin(), lengths.end(), 0), lengths.end());
  constexpr int kGridInts = 64 / sizeof(int);  // the widest grid, AVX-512's
  alignas(64) static int storage[2 * kGridInts + 2100];
  ASSERT_LE(*std::max_element(lengths.begin(), lengths.end()), 2100);
  std::mt19937 random(11);
  for (const ListKind& kind : listKinds()) {
    for (const int length : lengths) {
      const std::vector<int> values = kind.make(length, random);
      const auto expected = std::max_element(values.begin(), values.end()) - values.begin();
      for (int offset = 0; offset < 2 * kGridInts; ++offset) {
        // Anything read outside the range would win, unless the range holds INT_MAX itself.
        std::fill(std::begin(storage), std::end(storage), INT_MAX);
        std::copy(values.begin(), values.end(), storage + offset);
        for (const LeftmostLargestImplementation& implementation :
             runnableLeftmostLargestImplementations()) {
          for (const ScanDirection direction : kDirections) {
            SCOPED_TRACE(testing::Message()
                         << implementation.name << " " << nameOf(direction) << ", " << kind.name
                         << ", offset " << offset << ", length " << length);
            // The range as a[first..N-1] of a list that starts `offset` earlier.
            ASSERT_EQ(implementation.find(storage, offset, offset + length, direction),
                      offset + expected);
          }
        }
      }
    }
  }
}

// Every implementation reads only the list: placed flush with the end of its memory, and flush
// with its start, next to a page that no read may touch, where a read past either end (a block
// or vector taken beyond the range) ends the test with a fault. Page edges are on every grid, so
// the list also ends a few elements short of the page, off the grid, where the scan reads a tail
// and a block-long window at the end of a pass must be held flush with N: a read past an end
// that stays within the vector of the last element only the sanitizers see.
TEST(LeftmostLargestTest, ReadsNothingOutsideTheList) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* const memory =
      mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  char* const bytes = static_cast<char*>(memory);
  ASSERT_EQ(mprotect(bytes, page, PROT_NONE), 0);
  ASSERT_EQ(mprotect(bytes + 2 * page, page, PROT_NONE), 0);
  int* const room = reinterpret_cast<int*>(bytes + page);
  const int capacity = static_cast<int>(page / sizeof(int));
  std::mt19937 random(5);
  for (int length = 1; length <= std::min(capacity - 5, 700); ++length) {
    // The largest value anywhere, and only at the end or at the start: what the windows at the
    // list's edges are searched for.
    std::vector<int> rising(static_cast<std::size_t>(length));
    std::iota(rising.begin(), rising.end(), 1);
    const std::vector<int> falling(rising.rbegin(), rising.rend());
    for (const std::vector<int>& values : {uniformList(length, random, 1, 20), rising, falling}) {
      for (int* const list : {room + capacity - length, room + capacity - length - 1,
                              room + capacity - length - 5, room}) {
        std::copy(values.begin(), values.end(), list);
        for (const int first : {0, 1, 5, length / 2}) {
          if (first >= length) {
            continue;
          }
          const auto expected =
              std::max_element(values.begin() + first, values.end()) - values.begin();
          for (const LeftmostLargestImplementation& implementation :
               runnableLeftmostLargestImplementations()) {
            for (const ScanDirection direction : kDirections) {
              SCOPED_TRACE(testing::Message()
                           << implementation.name << " " << nameOf(direction) << ", length "
                           << length << " from " << first << (list == room ? " at the start" : ""));
              ASSERT_EQ(implementation.find(list, first, length, direction), expected);
            }
          }
        }
      }
    }
  }
  munmap(memory, 3 * page);
}

// leftmostLargest() itself, on a list where only a scan that reads every element in the right
// order gets every range right.
TEST(LeftmostLargestTest, TheDispatchedScanFindsTheFirstOfTheLargest) {
  std::mt19937 random(3);
  const std::vector<int> list = uniformList(1000, random, 1, 50);
  for (const ScanDirection direction : kDirections) {
    for (int first = 0; first < 1000; first += 7) {
      SCOPED_TRACE(testing::Message() << nameOf(direction) << " from " << first);
      const auto expected = std::max_element(list.begin() + first, list.end()) - list.begin();
      ASSERT_EQ(leftmostLargest(list.data(), first, 1000, direction), expected);
    }
  }
}

// The scan reads a block at a time and its last block overlaps the one before; a largest value
// at each position of such a range must be found, and a copy of it further right must not win.
TEST(LeftmostLargestTest, FindsTheLargestAtEveryPosition) {
  for (const LeftmostLargestImplementation& implementation :
       runnableLeftmostLargestImplementations()) {
    for (const ScanDirection direction : kDirections) {
      for (int first : {0, 1}) {
        for (int length : {17, 257, 300}) {
          for (int place = first; place < length; ++place) {
            SCOPED_TRACE(testing::Message()
                         << implementation.name << " " << nameOf(direction) << ", from " << first
                         << ", length " << length << ", largest at " << place);
            std::vector<int> list(length, INT_MIN);
            list[place] = INT_MAX;
            ASSERT_EQ(implementation.find(list.data(), first, length, direction), place);
            list.back() = INT_MAX;
            ASSERT_EQ(implementation.find(list.data(), first, length, direction), place);
            list[first] = INT_MAX;  // and the leftmost copy wins from the start
            ASSERT_EQ(implementation.find(list.data(), first, length, direction), first);
          }
        }
      }
    }
  }
}

}  // namespace
