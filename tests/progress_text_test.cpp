// SPDX-License-Identifier: MIT
#include "progress_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kLargestN = 2147483647;
constexpr std::int64_t kLargestSteps = kLargestN * (kLargestN - 1) / 2;

TEST(ProgressTextTest, TakesTheLongestFormThatFits) {
  struct Case {
    std::int64_t done, all;
    std::chrono::nanoseconds ran;
    std::size_t columns;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {46, 100, 14s, 79, "Sorting: 46%, 0:14 elapsed, 0:16 left"},
      {46, 100, 14s, 37, "Sorting: 46%, 0:14 elapsed, 0:16 left"},
      {46, 100, 14s, 36, "Sorting: 46%, 0:16 left"},
      {46, 100, 14s, 22, "Sorting: 46%"},
      {46, 100, 14s, 11, "46%"},
      {46, 100, 14s, 3, "46%"},
      {46, 100, 14s, 2, ""},
      {46, 100, 14s, 0, ""},
      {1, 3, 2h + 5min + 7s, 79, "Sorting: 33%, 4:10:14 left"},  // 43 columns in full
      {1, 3, 2h + 5min + 7s, 5, "33%"},
      {99, 100, 3599s, 79, "Sorting: 99%, 59:59 elapsed, 0:36 left"},
      // Seconds and minutes with a single digit take a leading zero.
      {46, 100, 9s, 79, "Sorting: 46%, 0:09 elapsed, 0:10 left"},
      {50, 100, 69s, 79, "Sorting: 50%, 1:09 elapsed, 1:09 left"},
      {50, 100, 3609s, 79, "Sorting: 50%, 1:00:09 left"},
      // The first pass of the largest list after hours: the time left is held below 10,000 hours.
      {kLargestN - 1, kLargestSteps, 3h, 79, "Sorting: 0%, 9999:59:59 left"},
      // One step of as many after 10 s, where the estimate is far beyond any integer.
      {1, 2'300'000'000'000'000'000, 10s, 79, "Sorting: 0%, 9999:59:59 left"},
      // The last step.
      {kLargestSteps, kLargestSteps, 3h, 79, "Sorting: 100%, 0:00 left"},
      {kLargestSteps, kLargestSteps, 3h, 1, ""},
      // Figures no sort gives still give a line.
      {0, 0, 0s, 79, "Sorting: 0%, 9999:59:59 left"},
      {0, 10, 5s, 79, "Sorting: 0%, 9999:59:59 left"},
      {5, 10, -5s, 79, "Sorting: 50%, 0:00 elapsed, 0:00 left"},
      {5, 10, 2000000h, 79, "Sorting: 50%, 9999:59:59 left"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.done << " of " << c.all << " after " << c.ran.count()
                                    << " ns in " << c.columns << " columns");
    const ProgressText text = progressText(c.done, c.all, c.ran, c.columns);
    EXPECT_EQ(text.view(), c.expected);
    EXPECT_LE(text.length, std::min(c.columns, kWidestProgressLine));
  }
}

// One column short of the terminal, within the widest line, and none where the width is unknown.
TEST(DrawableColumnsTest, KeepsTheLastColumnFreeAndGuessesNoWidth) {
  const std::vector<std::pair<std::size_t, std::size_t>> cases = {
      {0, 0}, {1, 0}, {2, 1}, {30, 29}, {41, 40}, {80, 40}, {65535, 40}};
  for (const auto& [width, expected] : cases) {
    SCOPED_TRACE(testing::Message() << width << " columns");
    EXPECT_EQ(drawableColumns(width), expected);
  }
}

// A drawing cut short never makes the line look narrower than what may be on the screen.
TEST(ColumnsShownAfterDrawingTest, NeverForgetsWhatMayBeOnTheScreen) {
  struct Case {
    std::size_t before, drawn;
    DrawingWritten written;
    std::size_t expected;
  };
  const std::vector<Case> cases = {
      {37, 23, DrawingWritten::kAll, 23},     {23, 37, DrawingWritten::kAll, 37},
      {37, 23, DrawingWritten::kPart, 37},    {23, 37, DrawingWritten::kPart, 37},
      {37, 23, DrawingWritten::kNothing, 37}, {0, 37, DrawingWritten::kNothing, 0},
      {0, 37, DrawingWritten::kPart, 37},     {37, 0, DrawingWritten::kAll, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.before << " shown, " << c.drawn << " drawn, written "
                                    << static_cast<int>(c.written));
    EXPECT_EQ(columnsShownAfterDrawing(c.before, c.drawn, c.written), c.expected);
  }
}

}  // namespace
