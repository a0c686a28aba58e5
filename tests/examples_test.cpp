// SPDX-License-Identifier: MIT
// The two classroom examples, run as a teacher would: the marked passes against a model of the
// sort of their own, the library's trace against the textbook loop's byte for byte, and the
// doubling table's sizes, compares, ratios and predictions.
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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

// What one pass of a selection sort, largest first, does to `list`, worked out here and not read
// from the program: the leftmost largest of positions i to the end, and the exchange.
struct ModelPass {
  int chosen = 0;
  int value = 0;
  int equals = 0;
  int movedOut = 0;
  bool exchanged = false;
};

ModelPass modelPass(std::vector<int>& list, int i) {
  ModelPass pass;
  pass.chosen = i;
  for (int k = i + 1; k < static_cast<int>(list.size()); ++k) {
    if (list[k] > list[pass.chosen]) {
      pass.chosen = k;
    }
  }
  pass.value = list[pass.chosen];
  pass.equals = static_cast<int>(std::count(list.begin() + i, list.end(), pass.value));
  pass.movedOut = list[i];
  pass.exchanged = pass.chosen != i;
  std::swap(list[i], list[pass.chosen]);
  return pass;
}

// The lines that say what each pass of `list` chose and did, and its compares, as the model has
// them; then the run's two counts.
std::vector<std::string> modelPassLines(std::vector<int> list) {
  const int N = static_cast<int>(list.size());
  std::vector<std::string> lines;
  long long inAll = 0;
  int swaps = 0;
  for (int i = 0; i + 1 < N; ++i) {
    const ModelPass pass = modelPass(list, i);
    std::string line = "pass " + std::to_string(i) + ": largest of " + std::to_string(i) + "-" +
                       std::to_string(N - 1) + " is " + std::to_string(pass.value) + " at " +
                       std::to_string(pass.chosen);
    if (pass.equals > 1) {
      line += " (leftmost of " + std::to_string(pass.equals) + ")";
    }
    line += pass.exchanged ? "; exchanged with the " + std::to_string(pass.movedOut) + " at " +
                                 std::to_string(i)
                           : "; in place, no exchange";
    lines.push_back(line);
    const int steps = N - 1 - i;
    inAll += 2 * steps;
    lines.push_back("  " + std::to_string(2 * steps) + " compares (2 for each of " +
                    std::to_string(steps) + (steps == 1 ? " step), " : " steps), ") +
                    std::to_string(inAll) + " in all");
    swaps += pass.exchanged ? 1 : 0;
  }
  lines.push_back("Number of compares = " + std::to_string(inAll));
  lines.push_back("Number of swaps = " + std::to_string(swaps));
  return lines;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) {
    lines.push_back(line);
  }
  return lines;
}

// The marks of a row drawn after a pass: the positions in brackets and where the bar stands (-1
// for none), read from the cells of a whole row or the position:value cells of an elided one.
struct RowMarks {
  std::vector<int> marked;
  int bar = -1;
};

RowMarks marksOf(const std::string& row, bool elided) {
  RowMarks marks;
  int position = 0;
  std::string word;
  // A bar may cling to a cell, and a short number stands inside its brackets after blanks: the
  // bar split off, the blanks dropped.
  std::string spaced;
  for (const char c : row) {
    if (c == ' ' && spaced.ends_with('[')) {
      continue;
    }
    spaced += c == '|' ? std::string(" | ") : std::string(1, c);
  }
  std::istringstream cells(spaced);
  bool barNext = false;
  while (cells >> word) {
    if (word == "|") {
      barNext = true;
      continue;
    }
    if (word == "...") {
      continue;
    }
    const bool marked = word.front() == '[';
    if (marked) {
      word = word.substr(1, word.size() - 2);
    }
    if (elided) {
      position = std::stoi(word.substr(0, word.find(':')));
    }
    if (barNext) {
      marks.bar = position;
      barNext = false;
    }
    if (marked) {
      marks.marked.push_back(position);
    }
    ++position;
  }
  return marks;
}

// The marked passes against the model, pass by pass: what each says it chose and did, its
// compares, and the marks of the row after it (the exchanged positions bracketed, the bar before
// the first position still to sort). Lists with ties and runs, at the ends of the int range, and
// long enough that their rows are elided.
TEST(ShowPassesTest, MarksWhatEachPassChoseAsAModelOfTheSortHasIt) {
  std::vector<std::vector<int>> lists = {
      {5, 3, 8, 1, 9, 2},
      {4, 4, 4, 4},
      {1, 3, 3},
      {4, 1, 4, 2, 4},
      {1, 2, 3, 4, 5},
      {5, 4, 4, 1},
      {1, 2},
      {-2147483647 - 1, 2147483647, 0, -1, 2147483647},
      {2, 2, 1, 1, 3, 3, 2, 2},
      randomList(12, 99, 4),    // a dozen of two digits
      randomList(70, 5, 1),     // many ties, elided
      randomList(300, 300, 2),  // longer than a screen
  };
  for (unsigned seed = 10; seed < 20; ++seed) {
    lists.push_back(randomList(static_cast<int>(seed) * 3, static_cast<int>(seed), seed));
  }
  for (const std::vector<int>& list : lists) {
    SCOPED_TRACE(testing::Message() << list.size() << " numbers from " << list.front());
    const ProgramRun run = runWith(SHOW_PASSES_PROGRAM, asArguments(list));
    ASSERT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> lines = linesOf(run.out);
    std::vector<std::string> said;
    std::vector<int> model = list;
    const int N = static_cast<int>(list.size());
    const bool elided = run.out.find("the list:\n") != std::string::npos;
    int pass = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (lines[k].starts_with("Number of ")) {
        said.push_back(lines[k]);
      }
      if (!lines[k].starts_with("pass ") || !std::isdigit(lines[k][5])) {
        continue;
      }
      ASSERT_LT(k + 2, lines.size());
      said.push_back(lines[k]);
      said.push_back(lines[k + 1]);
      const ModelPass expected = modelPass(model, pass);
      const RowMarks marks = marksOf(lines[k + 2], elided);
      std::vector<int> expectedMarks;
      if (expected.exchanged) {
        expectedMarks = {pass, expected.chosen};
        std::sort(expectedMarks.begin(), expectedMarks.end());
      }
      EXPECT_EQ(marks.marked, expectedMarks) << lines[k + 2];
      EXPECT_EQ(marks.bar, pass + 2 == N ? -1 : pass + 1) << lines[k + 2];
      ++pass;
    }
    EXPECT_EQ(said, modelPassLines(list));
  }
}

TEST(ShowPassesTest, TheSortedExampleMarksEveryPass) {
  const ProgramRun run = runWith(SHOW_PASSES_PROGRAM, {"5", "3", "8", "1", "9", "2"});
  EXPECT_EQ(run.out,
            "Selection sort, largest first, of 6 numbers. Pass i finds the largest value\n"
            "of positions i to the end and exchanges it into position i. Positions left of\n"
            "the | are in place; [ ] marks the two values a pass exchanged. Every step of\n"
            "a pass counts 2 compares: one in the loop itself and one inside compare().\n"
            "\n"
            "position  0   1   2   3   4   5\n"
            "the list  5   3   8   1   9   2\n"
            "\n"
            "pass 0: largest of 0-5 is 9 at 4; exchanged with the 5 at 0\n"
            "  10 compares (2 for each of 5 steps), 10 in all\n"
            "         [9]| 3   8   1  [5]  2\n"
            "\n"
            "pass 1: largest of 1-5 is 8 at 2; exchanged with the 3 at 1\n"
            "  8 compares (2 for each of 4 steps), 18 in all\n"
            "          9  [8]|[3]  1   5   2\n"
            "\n"
            "pass 2: largest of 2-5 is 5 at 4; exchanged with the 3 at 2\n"
            "  6 compares (2 for each of 3 steps), 24 in all\n"
            "          9   8  [5]| 1  [3]  2\n"
            "\n"
            "pass 3: largest of 3-5 is 3 at 4; exchanged with the 1 at 3\n"
            "  4 compares (2 for each of 2 steps), 28 in all\n"
            "          9   8   5  [3]|[1]  2\n"
            "\n"
            "pass 4: largest of 4-5 is 2 at 5; exchanged with the 1 at 4\n"
            "  2 compares (2 for each of 1 step), 30 in all\n"
            "          9   8   5   3  [2] [1]\n"
            "\n"
            "Number of compares = 30\n"
            "Number of swaps = 5\n");
}

// A dozen numbers of two digits fit a screen of 80 columns whole, and the rows of a long list of
// three-digit numbers are cut to fit it too, keeping their marks (a pass's own line may run a few
// columns over there); no line anywhere carries an escape sequence or ends in a blank.
TEST(ShowPassesTest, RowsFitAScreen) {
  const std::vector<std::vector<int>> lists = {randomList(12, 99, 5), randomList(300, 300, 6)};
  for (const std::vector<int>& list : lists) {
    SCOPED_TRACE(testing::Message() << list.size() << " numbers");
    const ProgramRun run = runWith(SHOW_PASSES_PROGRAM, asArguments(list));
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    for (const std::string& line : linesOf(run.out)) {
      if (list.size() <= 12 || !line.starts_with("pass ")) {
        EXPECT_LE(line.size(), 80u) << line;
      }
      EXPECT_FALSE(line.ends_with(' ')) << line;
    }
  }
  const ProgramRun dozen = runWith(SHOW_PASSES_PROGRAM, asArguments(randomList(12, 99, 5)));
  EXPECT_NE(dozen.out.find("\nposition  "), std::string::npos) << dozen.out;
}

TEST(ShowPassesTest, TheLibraryTraceIsTheTextbookLoopsByteForByte) {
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
    std::vector<std::string> arguments = asArguments(list);
    arguments.insert(arguments.begin(), "--library-trace");
    const ProgramRun run = runWith(SHOW_PASSES_PROGRAM, arguments);
    EXPECT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus;
    EXPECT_EQ(run.out, textbookRun(list));
    EXPECT_EQ(run.err, "");
  }
}

// Each refused with one line on standard error that says what is wrong and shows how to call
// it, status 2, and nothing on standard output.
TEST(ShowPassesTest, RefusesAnythingButWholeNumbersInRange) {
  struct Call {
    std::vector<std::string> arguments;
    std::string problem;  // what the line says is wrong, if anything
  };
  const std::vector<Call> calls = {
      {{}, ""},
      {{"--library-trace"}, ""},
      {{"x"}, "\"x\" is not a whole number"},
      {{"1", "2.5"}, "\"2.5\" is not a whole number"},
      {{"2147483648"}, "\"2147483648\" is out of range (-2147483648 to 2147483647)"},
      {{"-2147483649"}, "\"-2147483649\" is out of range"},
      {{"99999999999999999999"}, "is out of range"},
      {{""}, "\"\" is not a whole number"},
      {{"1e3"}, "not a whole number"},
      {{" 5"}, "not a whole number"},
      {{"5 "}, "not a whole number"},
      {{"0x10"}, "not a whole number"},
      {{"--"}, "not a whole number"},
      {{"-"}, "not a whole number"},
      {{"3", "--library-trace"}, "not a whole number"},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(testing::PrintToString(call.arguments));
    const ProgramRun run = runWith(SHOW_PASSES_PROGRAM, call.arguments);
    EXPECT_TRUE(exitedWith(run, 2)) << "wait status " << run.waitStatus;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("selection-sort-practice-show-passes: ")) << run.err;
    EXPECT_NE(run.err.find(call.problem), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("usage: selection-sort-practice-show-passes [--library-trace] NUMBER"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
}

TEST(ShowPassesTest, ALostOutputFailsTheRun) {
  for (const std::string mode : {"", "--library-trace"}) {
    SCOPED_TRACE(mode);
    RunOptions options;
    options.arguments = {"3", "1", "2"};
    if (!mode.empty()) {
      options.arguments.insert(options.arguments.begin(), mode);
    }
    options.output = StandardOutput::kFullDisk;
    const ProgramRun run = runProgram(SHOW_PASSES_PROGRAM, "", options);
    EXPECT_TRUE(exitedWith(run, 1)) << "wait status " << run.waitStatus;
    EXPECT_EQ(run.err,
              "selection-sort-practice-show-passes: could not write to standard output: No space "
              "left on device\n");
  }
}

struct Timed {
  long long compares = 0;
  double milliseconds = 0;
  std::string ratio;  // as written, empty on the first row
  std::string log2;
};

struct TableRow {
  long long N = 0;
  Timed selection;
  Timed merge;
  std::vector<double> selectionRuns;  // with --every-run, each run's milliseconds
  std::vector<double> mergeRuns;
};

// The rows below the table's heading, up to the empty line after them.
std::vector<TableRow> rowsOf(const std::string& table) {
  std::vector<TableRow> rows;
  const std::size_t heading = table.find("ratio  log2\n");
  if (heading == std::string::npos) {
    return rows;
  }
  std::istringstream lines(table.substr(heading + 12));
  for (std::string line; std::getline(lines, line) && !line.empty();) {
    if (line.starts_with("Left out")) {
      break;
    }
    if (const std::size_t runs = line.find("runs (ms), "); runs != std::string::npos) {
      std::istringstream words(line.substr(line.find(':', runs) + 1));
      std::vector<double>* into = &rows.back().selectionRuns;
      for (std::string word; words >> word;) {
        if (word.ends_with(';')) {
          into->push_back(std::stod(word));
          into = &rows.back().mergeRuns;
          words >> word >> word;  // "merge sort:"
        } else {
          into->push_back(std::stod(word));
        }
      }
      continue;
    }
    std::istringstream words(line);
    TableRow row;
    words >> row.N >> row.selection.compares >> row.selection.milliseconds;
    if (rows.empty()) {
      words >> row.merge.compares >> row.merge.milliseconds;
    } else {
      words >> row.selection.ratio >> row.selection.log2 >> row.merge.compares >>
          row.merge.milliseconds >> row.merge.ratio >> row.merge.log2;
    }
    rows.push_back(row);
  }
  return rows;
}

// Every ratio is its time over the row before's, as written (to their rounding), and every log2
// the log2 of that ratio.
void expectRatiosOfTheTimes(const Timed& row, const Timed& before) {
  const double ratio = row.milliseconds / before.milliseconds;
  // The times are written to the microsecond: the ratio of the written times may differ in its
  // last digit from that of the times measured.
  const double slack = ratio * (0.0005 / row.milliseconds + 0.0005 / before.milliseconds) + 0.005;
  EXPECT_NEAR(std::stod(row.ratio), ratio, slack);
  EXPECT_NEAR(std::stod(row.log2), std::log2(ratio), 0.006 + slack / ratio);
}

// The sizes are fixed, doubling from the first of the sort timed up to the one asked for; the
// selection sort's compares are exactly N(N - 1) and the merge sort's those of a merge sort
// (between N/2 log2 N and N log2 N); every ratio and log2 follow from the times; the prediction
// follows from the last row.
TEST(DoublingTableTest, CountsExactlyAndDoublesOverFixedSizes) {
  struct Call {
    std::vector<std::string> arguments;
    std::vector<long long> sizes;
    std::string sort;
  };
  const std::vector<Call> calls = {
      {{"--up-to", "32768"}, {8192, 16384, 32768}, "the practice program's selection sort"},
      {{"--up-to", "20000"}, {8192, 16384}, "the practice program's selection sort"},
      {{"--textbook", "--up-to", "4096"}, {1024, 2048, 4096}, "the textbook loop"},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(testing::PrintToString(call.arguments));
    const ProgramRun run = runWith(DOUBLING_TABLE_PROGRAM, call.arguments);
    EXPECT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus;
    EXPECT_TRUE(run.out.starts_with("Doubling table: " + call.sort + " beside a merge sort"))
        << run.out;
    EXPECT_NE(run.out.find("processor time of\none sort alone, the quickest of 3 runs"),
              std::string::npos)
        << run.out;
    const std::vector<TableRow> rows = rowsOf(run.out);
    std::vector<long long> sizes;
    for (const TableRow& row : rows) {
      sizes.push_back(row.N);
      SCOPED_TRACE(testing::Message() << "N = " << row.N);
      const double N = static_cast<double>(row.N);
      EXPECT_EQ(row.selection.compares, row.N * (row.N - 1));
      EXPECT_GE(row.merge.compares, N / 2 * std::log2(N));
      EXPECT_LE(row.merge.compares, N * std::log2(N));
      EXPECT_GT(row.selection.milliseconds, 0);
      EXPECT_GT(row.merge.milliseconds, 0);
      if (&row != &rows.front()) {
        const TableRow& before = (&row)[-1];
        expectRatiosOfTheTimes(row.selection, before.selection);
        expectRatiosOfTheTimes(row.merge, before.merge);
      }
    }
    EXPECT_EQ(sizes, call.sizes);
    for (const std::string& line : linesOf(run.out)) {
      EXPECT_LE(line.size(), 80u) << line;
    }
    ASSERT_GE(rows.size(), 2u);
    const TableRow& last = rows.back();
    const std::string exponents = "(N^" + last.selection.log2 + " for the ";
    EXPECT_NE(run.out.find(exponents), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("N^" + last.merge.log2 + " for the merge sort):\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\n  N = " + std::to_string(2 * last.N) + ": the "), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\n  N = 1000000: the "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Left out"), std::string::npos) << run.out;
  }
}

// The time of the next doubling, predicted from the last row: its time times its ratio, and that
// of N = 1000000 from the same exponent.
TEST(DoublingTableTest, PredictsFromTheLastRow) {
  const ProgramRun run = runWith(DOUBLING_TABLE_PROGRAM, {"--textbook", "--up-to", "8192"});
  const std::vector<TableRow> rows = rowsOf(run.out);
  ASSERT_EQ(rows.size(), 4u) << run.out;
  const TableRow& last = rows.back();
  const std::string mark = "\n  N = 16384: the textbook loop about ";
  const std::size_t at = run.out.find(mark);
  ASSERT_NE(at, std::string::npos) << run.out;
  const double next = std::strtod(run.out.c_str() + at + mark.size(), nullptr);
  const std::string unit = run.out.substr(run.out.find(' ', at + mark.size()) + 1, 2);
  const double nextMilliseconds = unit == "ms" ? next : next * 1e3;
  const double expected = last.selection.milliseconds * std::stod(last.selection.ratio);
  EXPECT_NEAR(nextMilliseconds, expected, expected * 0.01 + 0.01) << run.out;
  EXPECT_NE(run.out.find("\n  N = 1000000: the textbook loop about "), std::string::npos);
  // The practice program runs the fast sort, not the textbook loop: no check of it is offered.
  EXPECT_EQ(run.out.find("Check the last with the practice program"), std::string::npos);
}

// Each row's times are the quickest of its three runs, as the heading says.
TEST(DoublingTableTest, KeepsTheQuickestRun) {
  const ProgramRun run =
      runWith(DOUBLING_TABLE_PROGRAM, {"--textbook", "--up-to", "4096", "--every-run"});
  EXPECT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus;
  const std::vector<TableRow> rows = rowsOf(run.out);
  ASSERT_EQ(rows.size(), 3u) << run.out;
  for (const TableRow& row : rows) {
    SCOPED_TRACE(testing::Message() << "N = " << row.N);
    ASSERT_EQ(row.selectionRuns.size(), 3u) << run.out;
    ASSERT_EQ(row.mergeRuns.size(), 3u) << run.out;
    EXPECT_EQ(row.selection.milliseconds,
              *std::min_element(row.selectionRuns.begin(), row.selectionRuns.end()));
    EXPECT_EQ(row.merge.milliseconds,
              *std::min_element(row.mergeRuns.begin(), row.mergeRuns.end()));
  }
}

// The table times the sort it names: the textbook loop with --textbook, the program's sort
// without, and never the other (seen through a build whose sorts tell which was called).
TEST(DoublingTableTest, TimesTheSortItNames) {
  struct Call {
    std::vector<std::string> arguments;
    bool textbook;  // the sort that must be the only one called
  };
  const std::vector<Call> calls = {{{"--textbook", "--up-to", "2048"}, true},
                                   {{"--up-to", "16384"}, false}};
  for (const Call& call : calls) {
    SCOPED_TRACE(testing::PrintToString(call.arguments));
    const ProgramRun run = runWith(DOUBLING_TABLE_SPY_PROGRAM, call.arguments);
    EXPECT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus;
    long textbookSorts = -1;
    long fastSorts = -1;
    ASSERT_EQ(std::sscanf(run.err.c_str(), "textbook loop: %ld, fast sort: %ld", &textbookSorts,
                          &fastSorts),
              2)
        << run.err;
    EXPECT_EQ(textbookSorts > 0, call.textbook) << run.err;
    EXPECT_EQ(fastSorts > 0, !call.textbook) << run.err;
  }
}

// A machine too slow to end within the time allowed leaves the last sizes out and says which.
TEST(DoublingTableTest, SaysWhatItLeftOutToEndInTime) {
  const ProgramRun run = runWith(DOUBLING_TABLE_PROGRAM, {"--textbook", "--within", "1"});
  EXPECT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus;
  const std::vector<TableRow> rows = rowsOf(run.out);
  ASSERT_FALSE(rows.empty()) << run.out;
  EXPECT_LT(rows.back().N, 32768) << run.out;
  const std::string said = "Left out, to end within 1 s: N = " + std::to_string(2 * rows.back().N);
  EXPECT_NE(run.out.find(said), std::string::npos) << run.out;
}

TEST(DoublingTableTest, RefusesWhatItDoesNotTake) {
  const std::vector<std::vector<std::string>> calls = {
      {"--up-to"}, {"--up-to", "1000"}, {"--up-to", "x"},  {"--up-to", "0"},  {"--fast"},
      {"4096"},    {"--within"},        {"--within", "0"}, {"--within", "x"},
  };
  for (const std::vector<std::string>& call : calls) {
    SCOPED_TRACE(testing::PrintToString(call));
    const ProgramRun run = runWith(DOUBLING_TABLE_PROGRAM, call);
    EXPECT_TRUE(exitedWith(run, 2)) << "wait status " << run.waitStatus;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("selection-sort-practice-doubling-table: ")) << run.err;
    EXPECT_NE(run.err.find("usage: selection-sort-practice-doubling-table"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
}

TEST(ExamplesTest, HelpShowsHowToCallEach) {
  const std::vector<std::string> programs = {SHOW_PASSES_PROGRAM, DOUBLING_TABLE_PROGRAM};
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    const ProgramRun run = runWith(program, {"--help"});
    EXPECT_TRUE(exitedWith(run, 0)) << "wait status " << run.waitStatus;
    EXPECT_TRUE(run.out.starts_with("usage: selection-sort-practice-")) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

}  // namespace
