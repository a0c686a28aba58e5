// SPDX-License-Identifier: MIT
// How printArr formats a list line: in a buffer of the caller's, written out whenever the next
// element might not fit. Apart from printArr so that the tests can hand it a buffer of any size
// and see that it never writes past it.
#ifndef LIST_LINE_H_
#define LIST_LINE_H_

#include <cstddef>
#include <span>

// The longest element of a list line: "-2147483648, ".
inline constexpr std::size_t kLongestListElement = sizeof "-2147483648, " - 1;

// Writes arr[0..N-1] to standard output as printArr does, through `line`, which must be at least
// kLongestListElement long, and touches no byte outside it.
void printArrThrough(std::span<char> line, const int arr[], int N);

#endif  // LIST_LINE_H_
