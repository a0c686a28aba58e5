// SPDX-License-Identifier: MIT
// doubling-table: times the practice program's sort of N random numbers from 1 to N as N doubles,
// and sets each row's time beside the row before. A selection sort's work grows with N squared,
// so each doubling should take about four times as long; the compares show the exact ratio,
// 2(2M - 1)/(M - 1) from a row of M to one of 2M, which nears 4 as M grows.
//
//   doubling-table                 the program's sort
//   doubling-table --textbook      the textbook loop, one counted compare at a time
//   doubling-table --up-to N       stop at N (rounded down to the sizes tried)
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "counted_sort.h"
#include "example_support.h"

namespace {

constexpr std::string_view kProgram = "doubling-table";
constexpr std::string_view kUsage = "usage: doubling-table [--textbook] [--up-to N]";

using Sort = void (*)(int a[], int N, bool debug);

// The first size tried, and the time below which a row is too short to time well (the clock
// and the cache matter more than the sort there): such rows are left out of the table.
constexpr int kFirstSize = 1024;
constexpr double kShortestTimed = 0.002;  // seconds
// The table ends at the first row that took this long, so that it ends within a minute.
constexpr double kLongestRow = 2.0;  // seconds
constexpr int kRunsPerRow = 3;

double processorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// N numbers from 1 to N, as the practice program makes them, from a fixed seed.
std::vector<int> randomList(int N) {
  std::srand(1);
  std::vector<int> list(static_cast<std::size_t>(N));
  for (int& value : list) {
    value = std::rand() % N + 1;
  }
  return list;
}

struct Row {
  int N = 0;
  std::int64_t compares = 0;  // of one sort
  double seconds = 0;         // the quickest of the runs
};

// Sorts fresh copies of one list `kRunsPerRow` times; fails the run where a sort is wrong.
Row timeRow(Sort sort, int N) {
  const std::vector<int> original = randomList(N);
  Row row{N, 0, 0};
  for (int run = 0; run < kRunsPerRow; ++run) {
    std::vector<int> list = original;
    const std::int64_t comparesBefore = compareCount;
    const double started = processorSeconds();
    sort(list.data(), N, false);
    const double took = processorSeconds() - started;
    row.compares = compareCount - comparesBefore;
    row.seconds = run == 0 ? took : std::min(row.seconds, took);
    if (!isDescending(list.data(), N)) {
      std::cerr << kProgram << ": the sort of " << N << " numbers is out of order\n";
      std::exit(1);
    }
  }
  return row;
}

void printRow(const Row& row, const Row* before) {
  char line[128];
  if (before == nullptr) {
    std::snprintf(line, sizeof line, "%9d %16lld %9s %12.2f %9s\n", row.N,
                  static_cast<long long>(row.compares), "", row.seconds * 1e3, "");
  } else {
    std::snprintf(line, sizeof line, "%9d %16lld %9.4f %12.2f %9.2f\n", row.N,
                  static_cast<long long>(row.compares),
                  static_cast<double>(row.compares) / static_cast<double>(before->compares),
                  row.seconds * 1e3, row.seconds / before->seconds);
  }
  std::cout << line << std::flush;
}

}  // namespace

int main(int argc, char* argv[]) {
  Sort sort = selectionSortDescending;
  std::string_view name = "the practice program's sort";
  int upTo = 2147483647;
  for (int k = 1; k < argc; ++k) {
    const std::string_view word = argv[k];
    if (word == "--textbook") {
      sort = stepByStepSelectionSortDescending;
      name = "the textbook loop";
    } else if (word == "--up-to" && k + 1 < argc) {
      const auto number = wholeNumber<int>(argv[++k]);
      if (!number || *number < kFirstSize) {
        return usageError(kProgram, "--up-to takes a whole number from 1024 to 2147483647", kUsage);
      }
      upTo = *number;
    } else if (word == "--help") {
      std::cout << kUsage << '\n';
      return statusAfterOutput(kProgram);
    } else {
      return usageError(kProgram, "", kUsage);
    }
  }

  std::cout << "Doubling table of " << name << " on N random numbers from 1 to N.\n"
            << "Time: processor time of the sort alone, the quickest of " << kRunsPerRow
            << " runs on the same list;\nsizes whose sort takes under " << kShortestTimed * 1e3
            << " ms are left out.\n\n"
            << "        N         compares     ratio    time (ms)     ratio\n"
            << std::flush;
  // Once one row is shown, every row after it is, each beside the one before. The last size
  // tried is shown however short, so that the table is never empty.
  Row before;
  bool shownOne = false;
  for (int N = kFirstSize;; N *= 2) {
    const Row row = timeRow(sort, N);
    const bool last = row.seconds >= kLongestRow || N > upTo / 2;  // N * 2 would pass upTo
    if (shownOne || row.seconds >= kShortestTimed || last) {
      printRow(row, shownOne ? &before : nullptr);
      shownOne = true;
    }
    if (last) {
      break;
    }
    before = row;
  }
  return statusAfterOutput(kProgram);
}
