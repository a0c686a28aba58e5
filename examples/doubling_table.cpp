// SPDX-License-Identifier: MIT
// selection-sort-practice-doubling-table: times the practice program's selection sort and, on the
// same lists, a merge sort, as N doubles, and sets each row's times beside the row before's. A
// selection sort's work grows with N squared, so each doubling takes about four times as long
// (log2 of the ratio, the exponent, near 2); a merge sort's grows as N log2 N, a little over
// twice as long (near 1). From the last row it predicts the next doubling and N = 1000000.
//
//   selection-sort-practice-doubling-table                 the program's sort
//   selection-sort-practice-doubling-table --textbook      the textbook loop instead
//   selection-sort-practice-doubling-table --up-to N       stop at N
//   selection-sort-practice-doubling-table --within S      end within about S seconds
//   selection-sort-practice-doubling-table --every-run     each run's time under its row
#include <time.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "counted_sort.h"
#include "example_support.h"
#include "merge_sort.h"

namespace {

constexpr std::string_view kProgram = "selection-sort-practice-doubling-table";
constexpr std::string_view kUsage =
    "usage: selection-sort-practice-doubling-table [--textbook] [--up-to N] [--within SECONDS] "
    "[--every-run]";

using Sort = void (*)(int a[], int N, bool debug);

// The sizes are fixed, so that every run shows the same rows: from the first, doubling, to the
// last of the sort timed (the textbook loop takes seconds where the program's sort takes
// tenths). Only a machine too slow to end within the time allowed shows fewer, and says so.
// The program's sort starts where its passes, not the calls between them, set its time.
constexpr int kFirstSize = 8192;
constexpr int kLastSize = 524288;
constexpr int kFirstTextbookSize = 1024;
constexpr int kLastTextbookSize = 32768;
constexpr int kRunsPerRow = 3;
// A run repeats a sort shorter than this and takes the mean, so that the clock's grain and the
// cost of reading it do not set a short sort's time.
constexpr double kShortestRun = 0.02;  // seconds
// A row is left out where the rows so far and it would pass the time allowed. It is guessed from
// the row before at more than a doubling of N squared costs, so that only a machine that would
// take several times the time allowed leaves a row out, never a noisy run of this one.
constexpr double kNextRowGuess = 6.0;
constexpr int kSecondsAllowed = 60;
constexpr int kPredictedSize = 1000000;

double processorSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// N numbers from 1 to N, as the practice program makes them, from the seed given: the row's own
// list is the one of seed 1.
std::vector<int> randomList(int N, unsigned seed) {
  std::srand(seed);
  std::vector<int> list(static_cast<std::size_t>(N));
  for (int& value : list) {
    value = std::rand() % N + 1;
  }
  return list;
}

struct Timing {
  std::int64_t compares = 0;                     // of one sort
  double seconds = 0;                            // of one sort: the quickest of the runs
  std::array<double, kRunsPerRow> runSeconds{};  // of one sort, in each run
};

struct Row {
  int N = 0;
  Timing selection;
  Timing merge;
};

[[noreturn]] void outOfOrder(std::string_view sort, int N) {
  std::cerr << kProgram << ": the " << sort << " of " << N << " numbers is out of order\n";
  std::exit(1);
}

// Times `sortOnce` (which sorts the list it is given and returns its compares) on lists of N: each
// run sorts the lists of seeds 1, 2, 3 and on until it has taken kShortestRun, each timed alone,
// and the row keeps the quickest run's time per sort. A short sort repeated on one list would let
// the processor learn that list's branches; these lists are the same for both sorts and every
// run. Fails the program where a sort is wrong; the compares are those of the row's own list.
template <typename SortOnce>
Timing timeSort(int N, std::string_view name, SortOnce sortOnce) {
  Timing timing;
  for (int run = 0; run < kRunsPerRow; ++run) {
    double took = 0;
    unsigned sorts = 0;
    do {
      std::vector<int> list = randomList(N, sorts + 1);
      const double started = processorSeconds();
      const std::int64_t compares = sortOnce(list);
      took += processorSeconds() - started;
      if (sorts++ == 0) {
        timing.compares = compares;
      }
      if (!isDescending(list.data(), N)) {
        outOfOrder(name, N);
      }
    } while (took < kShortestRun);
    const double perSort = took / sorts;
    timing.runSeconds[static_cast<std::size_t>(run)] = perSort;
    timing.seconds = run == 0 ? perSort : std::min(timing.seconds, perSort);
  }
  return timing;
}

Row timeRow(Sort selectionSort, int N) {
  Row row;
  row.N = N;
  row.selection = timeSort(N, "selection sort", [selectionSort](std::vector<int>& list) {
    const std::int64_t before = compareCount;
    selectionSort(list.data(), static_cast<int>(list.size()), false);
    return compareCount - before;
  });
  std::vector<int> spare;
  row.merge = timeSort(N, "merge sort", [&spare](std::vector<int>& list) {
    std::int64_t compares = 0;
    mergeSortDescending(list.data(), static_cast<int>(list.size()), spare, compares);
    return compares;
  });
  return row;
}

void printRow(const Row& row, const Row* before) {
  char ratios[2][2][16] = {};  // selection, merge: ratio, log2
  if (before != nullptr) {
    const double ratio[2] = {row.selection.seconds / before->selection.seconds,
                             row.merge.seconds / before->merge.seconds};
    for (int sort = 0; sort < 2; ++sort) {
      std::snprintf(ratios[sort][0], sizeof ratios[sort][0], "%.2f", ratio[sort]);
      std::snprintf(ratios[sort][1], sizeof ratios[sort][1], "%.2f", std::log2(ratio[sort]));
    }
  }
  char line[128];
  std::snprintf(line, sizeof line, "%7d %13lld %10.3f %5s %5s %10lld %10.3f %5s %5s\n", row.N,
                static_cast<long long>(row.selection.compares), row.selection.seconds * 1e3,
                ratios[0][0], ratios[0][1], static_cast<long long>(row.merge.compares),
                row.merge.seconds * 1e3, ratios[1][0], ratios[1][1]);
  std::string text = line;
  text.erase(text.find_last_not_of(" \n") + 1);  // the first row's empty ratio cells
  std::cout << text << std::endl;
}

// Under a row, with --every-run: each run's time per sort, of which the row shows the quickest.
void printRuns(const Row& row, std::string_view selectionName) {
  std::string line = "        runs (ms), " + std::string(selectionName) + ":";
  char cell[32];
  for (const double seconds : row.selection.runSeconds) {
    std::snprintf(cell, sizeof cell, " %.3f", seconds * 1e3);
    line += cell;
  }
  line += "; merge sort:";
  for (const double seconds : row.merge.runSeconds) {
    std::snprintf(cell, sizeof cell, " %.3f", seconds * 1e3);
    line += cell;
  }
  std::cout << line << std::endl;
}

// A time as a person reads it: milliseconds, seconds, minutes or hours, three digits or so.
std::string duration(double seconds) {
  char text[32];
  if (seconds < 1) {
    std::snprintf(text, sizeof text, "%.3g ms", seconds * 1e3);
  } else if (seconds < 120) {
    std::snprintf(text, sizeof text, "%.3g s", seconds);
  } else if (seconds < 7200) {
    std::snprintf(text, sizeof text, "%.3g minutes", seconds / 60);
  } else {
    std::snprintf(text, sizeof text, "%.3g hours", seconds / 3600);
  }
  return text;
}

// The time at `N` of a sort that took `timing` at `last` and grows as N^exponent.
double predicted(const Timing& timing, int last, double exponent, int N) {
  return timing.seconds * std::pow(static_cast<double>(N) / last, exponent);
}

void printPredictions(const Row& last, const Row& before, std::string_view selectionName,
                      bool practiceProgramsSort) {
  const double selectionExponent = std::log2(last.selection.seconds / before.selection.seconds);
  const double mergeExponent = std::log2(last.merge.seconds / before.merge.seconds);
  char exponents[96];
  std::snprintf(exponents, sizeof exponents, "N^%.2f for the %s, N^%.2f for the merge sort",
                selectionExponent, std::string(selectionName).c_str(), mergeExponent);
  const int next = 2 * last.N;
  std::cout << "\nPredicted from the last row, each time growing as its last log2 says\n("
            << exponents << "):\n"
            << "  N = " << next << ": the " << selectionName << " about "
            << duration(predicted(last.selection, last.N, selectionExponent, next))
            << ", the merge sort about "
            << duration(predicted(last.merge, last.N, mergeExponent, next)) << "\n"
            << "  N = " << kPredictedSize << ": the " << selectionName << " about "
            << duration(predicted(last.selection, last.N, selectionExponent, kPredictedSize))
            << "\n";
  if (practiceProgramsSort) {
    std::cout << "Check the last with the practice program, which also makes and writes the "
                 "lists:\n"
                 "  time (echo "
              << kPredictedSize << " | selection-sort-practice > /dev/null)\n";
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  bool textbook = false;
  std::string_view name = "practice program's selection sort";
  std::string_view shortName = "selection sort";
  int firstSize = kFirstSize;
  int lastSize = kLastSize;
  int upTo = kLastSize;
  int secondsAllowed = kSecondsAllowed;
  bool everyRun = false;
  for (int k = 1; k < argc; ++k) {
    const std::string_view word = argv[k];
    if (word == "--textbook") {
      textbook = true;
      name = "textbook loop";
      shortName = "textbook loop";
      firstSize = kFirstTextbookSize;
      lastSize = kLastTextbookSize;
    } else if (word == "--up-to" && k + 1 < argc) {
      const auto number = wholeNumber<int>(argv[++k]);
      if (!number || *number < 1) {
        return usageError(kProgram, "--up-to takes a whole number from 1 to 2147483647", kUsage);
      }
      upTo = *number;
    } else if (word == "--within" && k + 1 < argc) {
      const auto number = wholeNumber<int>(argv[++k]);
      if (!number || *number < 1) {
        return usageError(kProgram, "--within takes a whole number of seconds, 1 or more", kUsage);
      }
      secondsAllowed = *number;
    } else if (word == "--every-run") {
      everyRun = true;
    } else if (word == "--help") {
      std::cout << kUsage << '\n';
      return statusAfterOutput(kProgram);
    } else {
      return usageError(kProgram, "", kUsage);
    }
  }
  lastSize = std::min(lastSize, upTo);
  if (lastSize < firstSize) {
    const std::string problem = "the table of the " + std::string(shortName) + " starts at " +
                                std::to_string(firstSize) + ", above --up-to";
    return usageError(kProgram, problem, kUsage);
  }
  const Sort sort = textbook ? stepByStepSelectionSortDescending : Sort{selectionSortDescending};

  const std::string selectionHeading = std::string(shortName) + ": 2 compares a step";
  std::cout << "Doubling table: the " << name << " beside a merge sort,\n"
            << "both on the same lists of N random numbers from 1 to N. Time: processor time of\n"
            << "one sort alone, the quickest of " << kRunsPerRow
            << " runs. ratio: the time over the row before's;\n"
               "log2: its exponent, b in a time growing as N^b (2 for N^2, near 1 for N log N).\n\n"
            << "        " << selectionHeading << std::string(38 - selectionHeading.size(), ' ')
            << "merge sort: 1 a comparison\n"
            << "      N      compares  time (ms) ratio  log2   compares  time (ms) ratio  log2\n"
            << std::flush;

  const double started = wallSeconds();
  std::vector<Row> rows;
  double lastRowTook = 0;
  for (int N = firstSize; N <= lastSize; N *= 2) {
    const double now = wallSeconds();
    if (!rows.empty() && now - started + lastRowTook * kNextRowGuess > secondsAllowed) {
      std::cout << "Left out, to end within " << secondsAllowed << " s: N = " << N;
      if (N < lastSize) {
        std::cout << " to " << lastSize;
      }
      std::cout << " (this machine took " << duration(lastRowTook) << " for N = " << N / 2
                << ").\n";
      break;
    }
    rows.push_back(timeRow(sort, N));
    lastRowTook = wallSeconds() - now;
    printRow(rows.back(), rows.size() > 1 ? &rows[rows.size() - 2] : nullptr);
    if (everyRun) {
      printRuns(rows.back(), shortName);
    }
    if (N > lastSize / 2) {
      break;  // N * 2 would pass the last size (and might overflow)
    }
  }
  if (rows.size() > 1) {
    printPredictions(rows.back(), rows[rows.size() - 2], shortName, !textbook);
  }
  return statusAfterOutput(kProgram);
}
