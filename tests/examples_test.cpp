// SPDX-License-Identifier: MIT
// The two classroom examples, run as a teacher would: show-passes against the textbook loop's own
// trace, byte for byte, and the doubling table's exact compares.
#include <sys/wait.h>

#include <cstdint>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "counted_sort.h"
#include "run_program.h"

namespace {

bool exitedWith(const ProgramRun& run, int status) {
  return WIFEXITED(run.waitStatus) && WEXITSTATUS(run.waitStatus) == status;
}

ProgramRun runWith(const std::string& path, const std::vector<std::string>& arguments) {
  RunOptions options;
  options.arguments = arguments;
  return runProgram(path, "", options);
}

// What show-passes should write for `list`: the list, the textbook loop's trace of its sort, and
// the counts that sort made.
std::string textbookRun(std::vector<int> list) {
  std::ostringstream written;
  std::streambuf* const standardOutput = std::cout.rdbuf(written.rdbuf());
  const int N = static_cast<int>(list.size());
  std::cout << "The list:\n";
  printArr(list.data(), N);
  const std::int64_t compares = compareCount;
  const std::int64_t swaps = swapCount;
  stepByStepSelectionSortDescending(list.data(), N, true);
  std::cout << "\nNumber of compares = " << compareCount - compares
            << "\nNumber of swaps = " << swapCount - swaps << '\n';
  std::cout.rdbuf(standardOutput);
  return written.str();
}

std::vector<std::string> asArguments(const std::vector<int>& list) {
  std::vector<std::string> arguments;
  for (const int value : list) {
    arguments.push_back(std::to_string(value));
  }
  return arguments;
}

std::vector<int> randomList(int N, int largest, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> values(1, largest);
  std::vector<int> list(static_cast<std::size_t>(N));
  for (int& value : list) {
    value = values(generator);
  }
  return list;
}

TEST(ShowPassesTest, WritesTheTextbookLoopsTraceByteForByte) {
  const std::vector<std::vector<int>> lists = {
      {5, 3, 8, 1, 9, 2},
      {1, 3, 3},
      {4, 1, 4, 2, 4},
      {1, 2, 3, 4, 5},
      {5, 4, 4, 1},
      {7},
      {-2147483647 - 1, 2147483647, 0, -1, 2147483647},
      randomList(70, 5, 1),      // many ties
      randomList(300, 300, 2),   // longer than a screen, and past every vector width
      randomList(257, 1000, 3),  // an odd length
  };
  for (const std::vector<int>& list : lists) {
    SCOPED_TRACE(testing::Message() << list.size() << " numbers from " << list.front());
    const ProgramRun run = runWith(SHOW_PASSES_PROGRAM, asArguments(list));
    EXPECT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus;
    EXPECT_EQ(run.out, textbookRun(list));
    EXPECT_EQ(run.err, "");
  }
}

TEST(ShowPassesTest, TheSortedExampleShowsEveryPassAndItsCounts) {
  const ProgramRun run = runWith(SHOW_PASSES_PROGRAM, {"5", "3", "8", "1", "9", "2"});
  EXPECT_EQ(run.out,
            "The list:\n5, 3, 8, 1, 9, 2, \n"
            "\nafter pass #0\n9, 3, 8, 1, 5, 2, \n"
            "\nafter pass #1\n9, 8, 3, 1, 5, 2, \n"
            "\nafter pass #2\n9, 8, 5, 1, 3, 2, \n"
            "\nafter pass #3\n9, 8, 5, 3, 1, 2, \n"
            "\nafter pass #4\n9, 8, 5, 3, 2, 1, \n"
            "\nNumber of compares = 30\nNumber of swaps = 5\n");
}

// Each refused with one line on standard error that shows how to call it, status 2, and nothing
// on standard output.
TEST(ShowPassesTest, RefusesAnythingButWholeNumbersInRange) {
  const std::vector<std::vector<std::string>> calls = {
      {},
      {"x"},
      {"1", "2.5"},
      {"2147483648"},
      {"-2147483649"},
      {""},
      {"1e3"},
      {" 5"},
      {"5 "},
      {"0x10"},
      {"--"},
      {"-"},
      {"99999999999999999999"},
  };
  for (const std::vector<std::string>& call : calls) {
    SCOPED_TRACE(testing::PrintToString(call));
    const ProgramRun run = runWith(SHOW_PASSES_PROGRAM, call);
    EXPECT_TRUE(exitedWith(run, 2)) << "wait status " << run.waitStatus;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("show-passes: ")) << run.err;
    EXPECT_NE(run.err.find("usage: show-passes NUMBER..."), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
}

TEST(ShowPassesTest, ALostOutputFailsTheRun) {
  RunOptions options;
  options.arguments = {"3", "1", "2"};
  options.output = StandardOutput::kFullDisk;
  const ProgramRun run = runProgram(SHOW_PASSES_PROGRAM, "", options);
  EXPECT_TRUE(exitedWith(run, 1)) << "wait status " << run.waitStatus;
  EXPECT_EQ(run.err, "show-passes: could not write to standard output: No space left on device\n");
}

struct TableRow {
  long long N = 0;
  long long compares = 0;
  std::string comparesRatio;  // as written, empty on the first row
};

// The rows below the table's heading.
std::vector<TableRow> rowsOf(const std::string& table) {
  std::vector<TableRow> rows;
  std::istringstream lines(table.substr(table.find("ratio\n") + 6));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    TableRow row;
    words >> row.N >> row.compares;
    std::string third;
    words >> third;
    std::string fourth;
    if (words >> fourth) {
      row.comparesRatio = third;  // else the third was the time, on the first row
    }
    rows.push_back(row);
  }
  return rows;
}

// The compares of each row are exactly N(N - 1), and their ratio to the row before
// 2(2M - 1)/(M - 1), whichever sort is timed; the sizes double up to the one asked for.
TEST(DoublingTableTest, CountsExactlyAndDoublesUpToTheSizeAsked) {
  const std::vector<std::vector<std::string>> calls = {{"--up-to", "8192"},
                                                       {"--textbook", "--up-to", "4096"}};
  for (const std::vector<std::string>& call : calls) {
    SCOPED_TRACE(testing::PrintToString(call));
    const ProgramRun run = runWith(DOUBLING_TABLE_PROGRAM, call);
    EXPECT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus;
    EXPECT_NE(run.out.find("processor time of the sort alone, the quickest of 3 runs"),
              std::string::npos)
        << run.out;
    const std::vector<TableRow> rows = rowsOf(run.out);
    ASSERT_FALSE(rows.empty()) << run.out;
    EXPECT_EQ(rows.back().N, std::stoll(call.back()));
    for (std::size_t k = 0; k < rows.size(); ++k) {
      const long long N = rows[k].N;
      EXPECT_EQ(rows[k].compares, N * (N - 1)) << "N = " << N;
      if (k > 0) {
        const long long M = rows[k - 1].N;
        EXPECT_EQ(N, 2 * M);
        char ratio[32];
        std::snprintf(ratio, sizeof ratio, "%.4f", 2.0 * (2 * M - 1) / (M - 1));
        EXPECT_EQ(rows[k].comparesRatio, ratio) << "N = " << N;
      }
    }
  }
}

TEST(DoublingTableTest, RefusesWhatItDoesNotTake) {
  const std::vector<std::vector<std::string>> calls = {
      {"--up-to"}, {"--up-to", "1000"}, {"--up-to", "x"}, {"--fast"}, {"4096"}};
  for (const std::vector<std::string>& call : calls) {
    SCOPED_TRACE(testing::PrintToString(call));
    const ProgramRun run = runWith(DOUBLING_TABLE_PROGRAM, call);
    EXPECT_TRUE(exitedWith(run, 2)) << "wait status " << run.waitStatus;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("usage: doubling-table"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
}

}  // namespace
