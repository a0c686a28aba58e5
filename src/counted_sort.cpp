// SPDX-License-Identifier: MIT
// The counters and the counted primitives that both sorts go through, the list printer and the
// order check.
#include "counted_sort.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <iostream>
#include <span>

#include "list_line.h"

std::int64_t compareCount = 0;
std::int64_t swapCount = 0;

void arrSwap(int a[], int i, int j) {
  ++swapCount;
  const int temp = a[i];
  a[i] = a[j];
  a[j] = temp;
}

bool isDescending(const int arr[], int N) {
  // `i + 1 < N` rather than `i < N - 1`: no N, however negative, can overflow it.
  for (int i = 0; i + 1 < N; ++i) {
    if (arr[i] < arr[i + 1]) {
      return false;
    }
  }
  return true;
}

int compare(int a, int b) {
  ++compareCount;
  if (a > b) {
    return 1;
  }
  if (a < b) {
    return -1;
  }
  return 0;
}

void printArrThrough(std::span<char> line, const int arr[], int N) {
  constexpr std::ptrdiff_t kLongestNumber = sizeof "-2147483648" - 1;
  constexpr auto kLongestElement = static_cast<std::ptrdiff_t>(kLongestListElement);
  char* const end = line.data() + line.size();
  char* next = line.data();
  // A write that fails ends the line there: the caller finds the stream failed, and nothing more
  // is formatted for it.
  const auto writeOut = [&] {
    const bool wrote = !!std::cout.write(line.data(), next - line.data());
    next = line.data();
    return wrote;
  };
  for (int k = 0; k < N; ++k) {
    if (end - next < kLongestElement) {
      if (!writeOut()) {
        return;
      }
    }
    // Bounded by the number's own room, so that the separator's two bytes plainly fit after it.
    next = std::to_chars(next, next + kLongestNumber, arr[k]).ptr;
    *next++ = ',';
    *next++ = ' ';
  }
  if (writeOut() && std::cout.put('\n')) {
    std::cout.flush();
  }
}

void printArr(const int arr[], int N) {
  // Formatted in a buffer: a list line can hold millions of numbers, and a stream insertion for
  // every number and separator costs far more than formatting them in place. Static, so that the
  // program runs on as small a stack as any; the routines are single-threaded.
  static std::array<char, 4096> line;
  printArrThrough(line, arr, N);
}
