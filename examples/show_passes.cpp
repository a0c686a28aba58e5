// SPDX-License-Identifier: MIT
// selection-sort-practice-show-passes: sorts the whole numbers given on its command line with the
// practice program's sort and marks every pass: the position it fills, where the largest of the
// rest was found and its value, whether it was exchanged, and its compares. A selection sort's
// trace for the classroom, in plain text that a projector, a printout and a paste all keep.
//
//   selection-sort-practice-show-passes 5 3 8 1 9 2
//   selection-sort-practice-show-passes --library-trace 5 3 8 1 9 2    the sort's own trace
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "counted_sort.h"
#include "example_support.h"

namespace {

constexpr std::string_view kProgram = "selection-sort-practice-show-passes";
constexpr std::string_view kUsage =
    "usage: selection-sort-practice-show-passes [--library-trace] NUMBER... (whole numbers, each "
    "from -2147483648 to 2147483647), e.g. selection-sort-practice-show-passes 5 3 8 1 9 2";
constexpr std::string_view kRange = "-2147483648 to 2147483647";

// A row of the list wider than this shows only the cells around its marks.
constexpr std::size_t kScreenWidth = 80;
// The width of the rows' labels ("position", "the list"), the list's cells starting after it.
constexpr std::size_t kLabelWidth = 8;

// What one pass did, read off the list before and after it.
struct Pass {
  int number = 0;  // 0-based; also the position it fills
  int chosen = 0;  // where the largest of the rest stood before the pass
  int value = 0;   // that largest value
  int equals = 0;  // how many of the rest hold it
  bool exchanged = false;
  int valueMovedOut = 0;           // what stood at the position filled, where it was exchanged
  std::int64_t compares = 0;       // in this pass
  std::int64_t comparesInAll = 0;  // in this pass and those before it
};

// How the list's rows are drawn: every cell of one width, or only the cells around the marks
// where the whole row would not fit on a screen.
struct Layout {
  std::size_t cellWidth = 1;  // the widest number or position
  bool elided = false;
};

std::string rightAligned(long long number, std::size_t width) {
  std::string text = std::to_string(number);
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

std::string withoutTrailingBlanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// One cell: the value in brackets where the pass exchanged it, between blanks otherwise.
std::string cell(const std::string& text, bool marked) {
  return marked ? "[" + text + "]" : " " + text + " ";
}

bool isMarked(const Pass* pass, int k) {
  return pass != nullptr && pass->exchanged && (k == pass->number || k == pass->chosen);
}

// The positions left of the bar are in place: none before the first pass, 0 to i after pass i,
// and all of them after the last, which leaves the last position in place too.
int sortedCount(const Pass* pass, int N) {
  if (pass == nullptr) {
    return 0;
  }
  return pass->number + 2 == N ? N : pass->number + 1;
}

// The whole list as one row of aligned cells, a bar before the first position still to sort.
std::string fullRow(std::string_view label, const std::vector<int>& list, const Pass* pass,
                    const Layout& layout) {
  const int N = static_cast<int>(list.size());
  const int sorted = sortedCount(pass, N);
  std::string row(label);
  row.resize(kLabelWidth, ' ');
  for (int k = 0; k < N; ++k) {
    row += k > 0 && k == sorted ? '|' : ' ';
    row += cell(rightAligned(list[k], layout.cellWidth), isMarked(pass, k));
  }
  return withoutTrailingBlanks(row);
}

// The row of a long list: the ends, both sides of the bar and both exchanged positions, each cell
// as position:value, with "..." where positions are left out.
std::string elidedRow(const std::vector<int>& list, const Pass& pass) {
  const int N = static_cast<int>(list.size());
  const int sorted = sortedCount(&pass, N);
  std::vector<int> kept = {
      0,           pass.number - 1, pass.number, pass.number + 1, pass.chosen - 1,
      pass.chosen, pass.chosen + 1, N - 1};
  std::erase_if(kept, [N](int k) { return k < 0 || k >= N; });
  std::sort(kept.begin(), kept.end());
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
  std::string row(" ");
  int previous = -1;
  for (const int k : kept) {
    if (k > previous + 1) {
      row += " ...";
    }
    row += k > 0 && k == sorted ? " | " : " ";
    const std::string text = std::to_string(k) + ":" + std::to_string(list[k]);
    row += isMarked(&pass, k) ? "[" + text + "]" : text;
    previous = k;
  }
  return withoutTrailingBlanks(row);
}

// The list as the practice program writes it, wrapped to the screen, each line indented.
void printWrapped(const std::vector<int>& list) {
  std::string line = "  ";
  for (const int value : list) {
    const std::string item = std::to_string(value) + ", ";
    if (line.size() + item.size() > kScreenWidth + 1 && line.size() > 2) {  // +1: its last blank
      std::cout << withoutTrailingBlanks(line) << '\n';
      line = "  ";
    }
    line += item;
  }
  std::cout << withoutTrailingBlanks(line) << '\n';
}

std::string passLine(const Pass& pass, int N) {
  std::string line = "pass " + std::to_string(pass.number) + ": largest of " +
                     std::to_string(pass.number) + "-" + std::to_string(N - 1) + " is " +
                     std::to_string(pass.value) + " at " + std::to_string(pass.chosen);
  if (pass.equals > 1) {
    line += " (leftmost of " + std::to_string(pass.equals) + ")";
  }
  if (!pass.exchanged) {
    return line + "; in place, no exchange";
  }
  return line + "; exchanged with the " + std::to_string(pass.valueMovedOut) + " at " +
         std::to_string(pass.number);
}

std::string comparesLine(const Pass& pass, int N) {
  const int steps = N - 1 - pass.number;
  return "  " + std::to_string(pass.compares) + " compares (2 for each of " +
         std::to_string(steps) + (steps == 1 ? " step), " : " steps), ") +
         std::to_string(pass.comparesInAll) + " in all";
}

// What the sort's hook, a plain function, follows from pass to pass.
struct Follower {
  const int* list = nullptr;
  std::vector<int> before;  // the list as the pass before left it
  int passesDone = 0;
  std::int64_t comparesAtStart = 0;
  std::int64_t comparesBefore = 0;
  std::int64_t swapsBefore = 0;
  Layout layout;
};
Follower follower;

// Reads what the pass just ended did from how it changed the list, and writes it.
void markPass(std::int64_t /*stepsDone*/, std::int64_t /*stepsInAll*/) {
  Follower& f = follower;
  std::vector<int>& before = f.before;
  const int N = static_cast<int>(before.size());
  Pass pass;
  pass.number = f.passesDone++;
  pass.chosen = pass.number;
  pass.exchanged = swapCount != f.swapsBefore;
  if (pass.exchanged) {
    // The one other position whose value changed is where the largest came from.
    int k = pass.number + 1;
    while (k < N && f.list[k] == before[k]) {
      ++k;
    }
    pass.chosen = k < N ? k : pass.number;
  }
  pass.value = before[pass.chosen];
  pass.valueMovedOut = before[pass.number];
  pass.equals =
      static_cast<int>(std::count(before.begin() + pass.number, before.end(), pass.value));
  pass.compares = compareCount - f.comparesBefore;
  pass.comparesInAll = compareCount - f.comparesAtStart;
  std::swap(before[pass.number], before[pass.chosen]);
  f.comparesBefore = compareCount;
  f.swapsBefore = swapCount;

  std::cout << '\n' << passLine(pass, N) << '\n' << comparesLine(pass, N) << '\n';
  std::cout << (f.layout.elided ? elidedRow(before, pass) : fullRow("", before, &pass, f.layout))
            << '\n';
}

Layout layoutFor(const std::vector<int>& list) {
  Layout layout;
  const int N = static_cast<int>(list.size());
  layout.cellWidth = std::to_string(N - 1).size();
  for (const int value : list) {
    layout.cellWidth = std::max(layout.cellWidth, std::to_string(value).size());
  }
  const std::size_t rowWidth = kLabelWidth + list.size() * (layout.cellWidth + 3);
  layout.elided = rowWidth > kScreenWidth;
  return layout;
}

void printHeading(const std::vector<int>& list, const Layout& layout) {
  const std::size_t N = list.size();
  std::cout << "Selection sort, largest first, of " << N << (N == 1 ? " number" : " numbers")
            << ". Pass i finds the largest value\n"
               "of positions i to the end and exchanges it into position i. Positions left of\n"
               "the | are in place; [ ] marks the two values a pass exchanged. Every step of\n"
               "a pass counts 2 compares: one in the loop itself and one inside compare().\n\n";
  if (layout.elided) {
    std::cout << "the list:\n";
    printWrapped(list);
    return;
  }
  std::vector<int> positions(N);
  for (std::size_t k = 0; k < N; ++k) {
    positions[k] = static_cast<int>(k);
  }
  std::cout << fullRow("position", positions, nullptr, layout) << '\n'
            << fullRow("the list", list, nullptr, layout) << '\n';
}

// The marked trace: what every pass chose and did, from the list before and after it.
void showMarkedPasses(std::vector<int> list) {
  const int N = static_cast<int>(list.size());
  follower.layout = layoutFor(list);
  printHeading(list, follower.layout);
  follower.list = list.data();
  follower.before = list;
  follower.comparesAtStart = follower.comparesBefore = compareCount;
  follower.swapsBefore = swapCount;
  const std::int64_t swapsAtStart = swapCount;
  selectionSortDescending(list.data(), N, false, markPass);
  if (follower.layout.elided) {
    std::cout << "\nsorted:\n";
    printWrapped(list);
  }
  std::cout << "\nNumber of compares = " << compareCount - follower.comparesAtStart << '\n'
            << "Number of swaps = " << swapCount - swapsAtStart << std::endl;
}

// The library's own trace: "after pass #" and the list after every pass.
void showLibraryTrace(std::vector<int> list) {
  const int N = static_cast<int>(list.size());
  std::cout << "The list:" << std::endl;
  printArr(list.data(), N);
  const std::int64_t comparesBefore = compareCount;
  const std::int64_t swapsBefore = swapCount;
  selectionSortDescending(list.data(), N, true);
  std::cout << "\nNumber of compares = " << compareCount - comparesBefore << '\n'
            << "Number of swaps = " << swapCount - swapsBefore << std::endl;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::cout << kUsage << '\n';
    return statusAfterOutput(kProgram);
  }
  int first = 1;
  const bool libraryTrace = argc > 1 && std::string_view(argv[1]) == "--library-trace";
  if (libraryTrace) {
    ++first;
  }
  if (argc <= first) {
    return usageError(kProgram, "", kUsage);
  }
  std::vector<int> list;
  for (int k = first; k < argc; ++k) {
    const auto number = wholeNumber<int>(argv[k]);
    if (!number) {
      return usageError(kProgram, numberProblem(argv[k], kRange), kUsage);
    }
    list.push_back(*number);
  }
  if (libraryTrace) {
    showLibraryTrace(std::move(list));
  } else {
    showMarkedPasses(std::move(list));
  }
  return statusAfterOutput(kProgram);
}
