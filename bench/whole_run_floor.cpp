// SPDX-License-Identifier: MIT
// The floor of a whole practice run, for bench/against_floor.py: the least time a run can take
// on this machine. It reads the same answer, makes the same list and writes lines of the same
// lengths as the program, but each pass of its sort is the bare maximum of a[i..N-1] alone (no
// position kept, no exchange, no count), passes alternating direction as the program's do. It
// reads every byte a selection sort that compares every element of the rest must read, and does
// nothing else, so no such sort can beat it. Its output is not the program's: the "sorted" list
// is the list as it stands. x86-64 with AVX2 or AVX-512 only.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "bare_maximum.h"
#include "leftmost_largest.h"

namespace {

volatile int sink;  // every maximum reaches it, so that no pass can be left out

void writeLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
}

void writeList(const std::vector<int>& list) {
  std::string line;
  line.reserve(list.size() * 13 + 1);
  char number[16];
  for (const int value : list) {
    line.append(number, std::to_chars(number, number + sizeof number, value).ptr);
    line += ", ";
  }
  writeLine(line);
}

}  // namespace

int main() {
  const BareMaximum bareMaximum = widestBareMaximum();
  if (bareMaximum == nullptr) {
    std::fputs("whole_run_floor: needs AVX2\n", stderr);
    return 1;
  }
  writeLine("Selection Sort Descending (PRACTICE)");
  std::srand(static_cast<std::uint32_t>(std::time(nullptr)));
  int N = 64;
  std::fputs("N? ", stdout);
  std::fflush(stdout);
  std::cin >> N;
  std::vector<int> list(N > 0 ? static_cast<std::size_t>(N) : 0);
  for (int& value : list) {
    value = std::rand() % N + 1;
  }
  writeLine("\nOur original list of numbers (unsorted):");
  writeList(list);

  for (int i = 0; i + 1 < N; ++i) {
    sink = bareMaximum(list.data() + i, N - i, scanDirectionOfPass(i) == ScanDirection::kBackwards);
  }

  writeLine("\nOur Selection Sorted numbers:");
  writeList(list);
  const std::int64_t n = N;
  const double logN = std::log2(static_cast<double>(N));
  std::printf(
      "\nResults:\nNumber of elements (N) = %d\nLog(N) = %g\nNLog(N) = %g\nN^2 = %lld\n"
      "(N-1)^2 = %lld\nN(N-1)/2 = %lld\nNumber of compares = %lld\nNumber of swaps = %d\n",
      N, logN, N * logN, static_cast<long long>(n * n), static_cast<long long>((n - 1) * (n - 1)),
      static_cast<long long>(n * (n - 1) / 2), static_cast<long long>(N > 1 ? n * (n - 1) : 0), 0);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
