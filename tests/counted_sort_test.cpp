// SPDX-License-Identifier: MIT
#include "counted_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <iostream>
#include <random>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "leftmost_largest.h"
#include "list_kinds.h"
#include "list_line.h"

namespace {

struct Counts {
  std::int64_t compares;
  std::int64_t swaps;
  bool operator==(const Counts&) const = default;
};

// What `work` adds to the counters, which are never reset.
Counts countsAddedBy(const std::function<void()>& work) {
  const Counts before{compareCount, swapCount};
  work();
  return {compareCount - before.compares, swapCount - before.swaps};
}

// Standard output while `work` runs, and what of it had been flushed when it returned.
struct Output {
  std::string written;
  std::string flushed;
};

class RecordingBuffer : public std::stringbuf {
 public:
  std::string flushed;

 protected:
  int sync() override {
    flushed = str();
    return 0;
  }
};

Output outputOf(const std::function<void()>& work) {
  RecordingBuffer buffer;
  std::streambuf* const original = std::cout.rdbuf(&buffer);
  work();
  std::cout.rdbuf(original);
  return {buffer.str(), buffer.flushed};
}

// Both: what `work` adds to the counters and what it writes.
struct Observed {
  Counts counts;
  Output output;
};

Observed observe(const std::function<void()>& work) {
  Observed observed;
  observed.counts = countsAddedBy([&] { observed.output = outputOf(work); });
  return observed;
}

TEST(CompareTest, ReturnsTheSignAndCountsEveryCall) {
  struct Case {
    int a, b, expected;
  };
  for (const Case& c : {Case{3, 3, 0}, Case{-5, 4, -1}, Case{2, 1, 1}, Case{INT_MIN, INT_MAX, -1},
                        Case{INT_MAX, INT_MIN, 1}, Case{INT_MIN, INT_MIN, 0}}) {
    SCOPED_TRACE(testing::Message() << "compare(" << c.a << ", " << c.b << ")");
    int result = 99;
    EXPECT_EQ(countsAddedBy([&] { result = compare(c.a, c.b); }), (Counts{1, 0}));
    EXPECT_EQ(result, c.expected);
  }
}

TEST(ArrSwapTest, ExchangesAndCountsEvenInPlace) {
  std::vector<int> list{1, 2, 3};
  EXPECT_EQ(countsAddedBy([&] { arrSwap(list.data(), 0, 2); }), (Counts{0, 1}));
  EXPECT_EQ(list, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(countsAddedBy([&] { arrSwap(list.data(), 2, 2); }), (Counts{0, 1}));
  EXPECT_EQ(list, (std::vector<int>{3, 2, 1}));
}

TEST(PrintArrTest, WritesEveryElementWithItsSeparatorAndFlushes) {
  struct Case {
    std::vector<int> list;
    int N;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{}, 0, "\n"},
      {{7}, 1, "7, \n"},
      {{9, 5, 1}, 3, "9, 5, 1, \n"},
      {{-5, 0, INT_MIN, INT_MAX}, 4, "-5, 0, -2147483648, 2147483647, \n"},
      {{4, 2}, 1, "4, \n"},  // only the first N elements
      {{4, 2}, -3, "\n"},
      {{4, 2}, INT_MIN, "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    const Observed run = observe([&] { printArr(c.list.data(), c.N); });
    EXPECT_EQ(run.counts, (Counts{0, 0}));
    EXPECT_EQ(run.output.written, c.expected);
    EXPECT_EQ(run.output.flushed, c.expected);
  }
}

std::string expectedLine(const std::vector<int>& list) {
  std::string line;
  for (int value : list) {
    line += std::to_string(value) + ", ";
  }
  return line + "\n";
}

// `ones` elements of 1 ("1, ", 3 bytes) and `tens` of 10 (4 bytes), then numbers of every length,
// so that the longest, "-2147483648, " (13 bytes), comes at a chosen offset.
std::vector<int> rowOf(int ones, int tens) {
  std::vector<int> list(static_cast<std::size_t>(ones), 1);
  list.insert(list.end(), static_cast<std::size_t>(tens), 10);
  list.insert(list.end(), {INT_MIN, INT_MAX, -7, INT_MIN, 0, INT_MIN});
  return list;
}

// printArr formats into a buffer of 4096 bytes and writes it out when the longest element might
// not fit: rows of such elements, and of short ones that leave every count of bytes from 9 to 17
// before a long one (4083, 4084 and 4085 bytes of ones and tens leave 13, 12 and 11), come out
// whole.
TEST(PrintArrTest, RowsAcrossItsBufferComeOutWhole) {
  std::vector<std::vector<int>> lists;
  for (int length : {314, 315, 316, 317, 629, 630, 631, 632, 945}) {
    lists.emplace_back(length, INT_MIN);
  }
  for (int ones = 1355; ones <= 1363; ++ones) {
    for (int tens = 0; tens <= 2; ++tens) {
      lists.push_back(rowOf(ones, tens));
    }
  }
  for (const std::vector<int>& list : lists) {
    const std::string expected = expectedLine(list);
    SCOPED_TRACE(testing::Message() << list.size() << " elements, " << expected.size() << " bytes");
    const Output output = outputOf([&] { printArr(list.data(), int(list.size())); });
    ASSERT_EQ(output.written, expected);
    ASSERT_EQ(output.flushed, expected);
  }
}

// Through buffers of every size from the least up, with every count of bytes left before a long
// element: the line comes out whole and nothing outside the buffer is touched.
TEST(PrintArrTest, NeverWritesPastItsBuffer) {
  constexpr char kUntouched = '#';
  constexpr std::size_t kGuard = 64;
  for (std::size_t size = kLongestListElement; size <= 3 * kLongestListElement; ++size) {
    std::vector<char> memory(kGuard + size + kGuard, kUntouched);
    const std::span<char> line(memory.data() + kGuard, size);
    for (int ones = 0; ones <= static_cast<int>(size / 3); ++ones) {
      for (int tens = 0; tens <= 2; ++tens) {
        const std::vector<int> list = rowOf(ones, tens);
        SCOPED_TRACE(testing::Message() << "a buffer of " << size << " bytes, " << ones
                                        << " ones and " << tens << " tens first");
        const Output output =
            outputOf([&] { printArrThrough(line, list.data(), static_cast<int>(list.size())); });
        ASSERT_EQ(output.written, expectedLine(list));
        ASSERT_TRUE(std::all_of(memory.begin(), memory.begin() + kGuard,
                                [](char c) { return c == kUntouched; }));
        ASSERT_TRUE(std::all_of(memory.end() - kGuard, memory.end(),
                                [](char c) { return c == kUntouched; }));
      }
    }
  }
}

// A stream buffer that takes `room` bytes, fails every write after them, and counts the writes
// tried once one has failed.
class FailingBuffer : public std::streambuf {
 public:
  explicit FailingBuffer(std::size_t room) : room_(room) {}
  std::string taken;
  int triedAfterFailing = 0;

 protected:
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    if (failed_) {
      ++triedAfterFailing;
      return 0;
    }
    const auto fits = std::min<std::size_t>(static_cast<std::size_t>(count), room_ - taken.size());
    taken.append(text, fits);
    failed_ = fits < static_cast<std::size_t>(count);
    return static_cast<std::streamsize>(fits);
  }
  int_type overflow(int_type c) override {
    const char one = traits_type::to_char_type(c);
    return xsputn(&one, 1) == 1 ? c : traits_type::eof();
  }
  int sync() override { return failed_ ? -1 : 0; }

 private:
  std::size_t room_;
  bool failed_ = false;
};

// A long list line is written a buffer at a time; once a write fails, no more is tried and the
// stream is left failed for the caller to see. A write tried on the failed stream would set its
// failbit, which is made to throw here.
TEST(PrintArrTest, StopsAtTheFirstFailedWrite) {
  const std::vector<int> list(20000, INT_MIN);  // 260,000 bytes, many buffers
  for (std::size_t room : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{4096},
                           std::size_t{100000}, std::size_t{259999}, std::size_t{260000}}) {
    SCOPED_TRACE(testing::Message() << room << " bytes of room");
    FailingBuffer buffer(room);
    std::streambuf* const original = std::cout.rdbuf(&buffer);
    std::cout.exceptions(std::ios::failbit);
    EXPECT_NO_THROW(printArr(list.data(), static_cast<int>(list.size())));
    const bool failed = std::cout.bad();
    std::cout.exceptions(std::ios::goodbit);
    std::cout.rdbuf(original);
    std::cout.clear();
    EXPECT_TRUE(failed);
    EXPECT_EQ(buffer.triedAfterFailing, 0);
    EXPECT_EQ(buffer.taken.size(), room);
  }
}

TEST(IsDescendingTest, AcceptsNonIncreasingListsOnly) {
  struct Case {
    std::vector<int> list;
    int N;
    bool expected;
  };
  const std::vector<Case> cases = {
      {{}, 0, true},
      {{1}, 1, true},
      {{5, 4, 4, 1}, 4, true},
      {{3, 3, 3}, 3, true},
      {{INT_MAX, 0, INT_MIN}, 3, true},
      {{9, 8, 10}, 3, false},
      {{1, 2}, 2, false},
      {{INT_MIN, INT_MAX}, 2, false},
      {{1, 2}, 1, true},  // only the first N elements
      {{1, 2}, -1, true},
      {{1, 2}, INT_MIN, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.list) + " N=" + std::to_string(c.N));
    const std::vector<int> original = c.list;
    bool result = !c.expected;
    EXPECT_EQ(countsAddedBy([&] { result = isDescending(c.list.data(), c.N); }), (Counts{0, 0}));
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(c.list, original);
  }
}

// Both sorts the library ships: the textbook loop and the fast one that must match it.
struct NamedSort {
  const char* name;
  void (*sort)(int a[], int N, bool debug);
};
constexpr NamedSort kSorts[] = {{"step by step", stepByStepSelectionSortDescending},
                                {"fast", selectionSortDescending}};

TEST(SelectionSortDescendingTest, SortsAndCountsWorkedExamples) {
  struct Case {
    std::vector<int> list;
    std::vector<int> sorted;
    Counts counts;
  };
  const std::vector<Case> cases = {
      {{5, 3, 8, 1, 9, 2}, {9, 8, 5, 3, 2, 1}, {30, 5}},
      {{5, 4, 4, 1}, {5, 4, 4, 1}, {12, 0}},
      {{1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, {20, 2}},
      {{1, 3, 3}, {3, 3, 1}, {6, 2}},  // the leftmost 3 is chosen first
      {{4, 1, 4, 2, 4}, {4, 4, 4, 2, 1}, {20, 2}},
      {{1, 2}, {2, 1}, {2, 1}},
      {{7}, {7}, {0, 0}},
      {{}, {}, {0, 0}},
  };
  for (const NamedSort& sort : kSorts) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(sort.name) + " " + testing::PrintToString(c.list));
      std::vector<int> list = c.list;
      const Observed run = observe([&] { sort.sort(list.data(), int(list.size()), false); });
      EXPECT_EQ(run.counts, c.counts);
      EXPECT_EQ(list, c.sorted);
      EXPECT_EQ(run.output.written, "");
    }
  }
}

TEST(SelectionSortDescendingTest, NoListBelowOneElementIsTouched) {
  for (const NamedSort& sort : kSorts) {
    std::vector<int> list{2, 1, 3};
    for (int N : {1, 0, -1, INT_MIN}) {
      SCOPED_TRACE(testing::Message() << sort.name << " N = " << N);
      const Observed run = observe([&] { sort.sort(list.data(), N, true); });
      EXPECT_EQ(run.counts, (Counts{0, 0}));
      EXPECT_EQ(run.output.written, "");
      EXPECT_EQ(list, (std::vector<int>{2, 1, 3}));
    }
  }
}

TEST(SelectionSortDescendingTest, TracesEveryPass) {
  for (const NamedSort& sort : kSorts) {
    SCOPED_TRACE(sort.name);
    std::vector<int> list{1, 2, 3};
    const Output output = outputOf([&] { sort.sort(list.data(), 3, true); });
    EXPECT_EQ(output.written, "\nafter pass #0\n3, 2, 1, \n\nafter pass #1\n3, 2, 1, \n");
    EXPECT_EQ(output.flushed, output.written);
  }
}

// What the sort hands its AfterPass: one call per pass, after the pass's trace, with the steps
// done rising by the pass's length to all N(N - 1)/2 of them.
struct AfterPassCall {
  std::int64_t stepsDone;
  std::int64_t stepsInAll;
  std::size_t traceWritten;  // bytes of trace standard output held at the call
};
std::vector<AfterPassCall> afterPassCalls;
RecordingBuffer* traceBeingWritten = nullptr;

void recordAfterPass(std::int64_t stepsDone, std::int64_t stepsInAll) {
  afterPassCalls.push_back({stepsDone, stepsInAll, traceBeingWritten->str().size()});
}

TEST(SelectionSortDescendingTest, CallsAfterPassOnceAPassAfterItsTrace) {
  for (int N : {0, 1, 2, 3, 17, 300}) {
    SCOPED_TRACE(testing::Message() << "N = " << N);
    std::mt19937 random(N);
    std::vector<int> list = uniformList(N, random, 1, std::max(N, 1));
    for (const bool debug : {false, true}) {
      afterPassCalls.clear();
      std::vector<int> copy = list;
      RecordingBuffer trace;
      traceBeingWritten = &trace;
      std::streambuf* const original = std::cout.rdbuf(&trace);
      selectionSortDescending(copy.data(), N, debug, recordAfterPass);
      std::cout.rdbuf(original);
      traceBeingWritten = nullptr;

      const std::int64_t all = std::int64_t{N} * std::max(N - 1, 0) / 2;
      ASSERT_EQ(afterPassCalls.size(), static_cast<std::size_t>(std::max(N - 1, 0)));
      std::int64_t done = 0;
      std::size_t traced = 0;
      for (std::size_t pass = 0; pass < afterPassCalls.size(); ++pass) {
        done += N - 1 - static_cast<std::int64_t>(pass);
        EXPECT_EQ(afterPassCalls[pass].stepsDone, done);
        EXPECT_EQ(afterPassCalls[pass].stepsInAll, all);
        if (debug) {  // the pass's own trace is already written
          const std::string header = "\nafter pass #" + std::to_string(pass) + "\n";
          EXPECT_EQ(trace.str().compare(traced, header.size(), header), 0);
          EXPECT_GT(afterPassCalls[pass].traceWritten, traced + header.size());
          EXPECT_EQ(trace.str()[afterPassCalls[pass].traceWritten - 1], '\n');
          traced = afterPassCalls[pass].traceWritten;
        }
      }
      if (!afterPassCalls.empty()) {
        EXPECT_EQ(afterPassCalls.back().stepsDone, all);
      }
    }
  }
}

TEST(SelectionSortDescendingTest, CountersAccumulateOverSorts) {
  std::vector<int> first{1, 2, 3, 4, 5};
  std::vector<int> second{1, 2};
  EXPECT_EQ(countsAddedBy([&] {
              selectionSortDescending(first.data(), 5, false);
              selectionSortDescending(second.data(), 2, false);
            }),
            (Counts{22, 3}));
}

// The fast sort against the textbook loop: same list, same counts, same trace, for every kind
// of list and many lengths; and both against an ordinary sort.
TEST(SelectionSortDescendingTest, MatchesTheStepByStepSortOnManyLists) {
  std::mt19937 random(20261220);
  for (const ListKind& kind : listKinds()) {
    for (int length : interestingLengths()) {
      SCOPED_TRACE(kind.name + ", length " + std::to_string(length));
      const std::vector<int> original = kind.make(length, random);
      const bool debug = length <= 300;  // the trace grows with the square of the length

      std::vector<int> expected = original;
      const Observed model =
          observe([&] { stepByStepSelectionSortDescending(expected.data(), length, debug); });
      std::vector<int> actual = original;
      const Observed fast = observe([&] { selectionSortDescending(actual.data(), length, debug); });

      std::vector<int> ordinary = original;
      std::sort(ordinary.begin(), ordinary.end(), std::greater<>());
      ASSERT_EQ(expected, ordinary);
      ASSERT_EQ(actual, expected);
      ASSERT_EQ(fast.counts, model.counts);
      ASSERT_EQ(fast.counts.compares, std::int64_t{length} * std::max(length - 1, 0));
      ASSERT_LE(fast.counts.swaps, std::max(length - 1, 0));
      ASSERT_EQ(fast.output.written, model.output.written);
    }
  }
}

// Each scan's own loop of passes, which the fast sort runs when it is asked for no trace and no
// follower: the same list and counts as the textbook loop, for every implementation the CPU runs.
TEST(SelectionSortDescendingTest, EveryScansPassesMatchTheStepByStepSort) {
  std::mt19937 random(20261221);
  for (const LeftmostLargestImplementation& implementation :
       runnableLeftmostLargestImplementations()) {
    for (const ListKind& kind : listKinds()) {
      for (int length : interestingLengths()) {
        SCOPED_TRACE(std::string(implementation.name) + ", " + kind.name + ", length " +
                     std::to_string(length));
        const std::vector<int> original = kind.make(length, random);
        std::vector<int> expected = original;
        const Observed model =
            observe([&] { stepByStepSelectionSortDescending(expected.data(), length, false); });
        std::vector<int> actual = original;
        const Observed passes =
            observe([&] { implementation.sortDescending(actual.data(), length); });
        ASSERT_EQ(actual, expected);
        ASSERT_EQ(passes.counts, model.counts);
        ASSERT_EQ(passes.output.written, "");
      }
    }
  }
}

}  // namespace
