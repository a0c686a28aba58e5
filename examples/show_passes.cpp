// SPDX-License-Identifier: MIT
// show-passes: sorts the whole numbers given on its command line with the practice program's
// sort, writing the list after every pass, then the two counts. A picture of a selection sort
// for the classroom: each pass brings the largest of the rest to the front of the rest.
//
//   show-passes 5 3 8 1 9 2
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "counted_sort.h"
#include "example_support.h"

namespace {

constexpr std::string_view kProgram = "show-passes";
constexpr std::string_view kUsage =
    "usage: show-passes NUMBER... (whole numbers, each from "
    "-2147483648 to 2147483647), e.g. show-passes 5 3 8 1 9 2";

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::cout << kUsage << '\n';
    return statusAfterOutput(kProgram);
  }
  if (argc < 2) {
    return usageError(kProgram, "", kUsage);
  }
  std::vector<int> list;
  for (int k = 1; k < argc; ++k) {
    const auto number = wholeNumber<int>(argv[k]);
    if (!number) {
      const std::string problem =
          std::string("\"").append(argv[k]).append("\" is not a whole number");
      return usageError(kProgram, problem, kUsage);
    }
    list.push_back(*number);
  }
  const int N = static_cast<int>(list.size());

  std::cout << "The list:" << std::endl;
  printArr(list.data(), N);
  const std::int64_t comparesBefore = compareCount;
  const std::int64_t swapsBefore = swapCount;
  selectionSortDescending(list.data(), N, true);
  std::cout << "\nNumber of compares = " << compareCount - comparesBefore << '\n'
            << "Number of swaps = " << swapCount - swapsBefore << std::endl;
  return statusAfterOutput(kProgram);
}
