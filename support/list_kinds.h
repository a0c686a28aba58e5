// SPDX-License-Identifier: MIT
// Named kinds of list that tend to break a selection sort or its scan, or to slow it: ties, runs,
// extremes. For the tests and the benchmark.
#ifndef LIST_KINDS_H_
#define LIST_KINDS_H_

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

// Supplies named generators of int lists, plus the lengths to try them at. Callers loop over the
// table and call each entry's function pointer with a length and their own random engine. Kinds
// that draw values advance that engine, so a list's contents depend on the calls made before it,
// and reordering the table changes later lists even under a fixed seed.
struct ListKind {
  std::string name;
  std::vector<int> (*make)(int length, std::mt19937& random);
};

// Both bounds are inclusive, and low must not exceed high.
inline std::vector<int> uniformList(int length, std::mt19937& random, int low, int high) {
  std::uniform_int_distribution<int> value(low, high);
  std::vector<int> list(length);
  for (int& element : list) {
    element = value(random);
  }
  return list;
}

inline const std::vector<ListKind>& listKinds() {
  // Built on the first call and kept until the program ends, so references into it stay valid.
  static const std::vector<ListKind> kinds = {
      {"random 1..N",
       [](int length, std::mt19937& random) {
         // At length 0 the upper bound becomes 1, since a range of 1..0 would break the
         // distribution's precondition.
         return uniformList(length, random, 1, std::max(length, 1));
       }},
      {"random over all ints",
       [](int length, std::mt19937& random) {
         return uniformList(length, random, INT_MIN, INT_MAX);
       }},
      {"few distinct",
       [](int length, std::mt19937& random) { return uniformList(length, random, 1, 3); }},
      {"extremes only",
       [](int length, std::mt19937& random) {
         std::vector<int> list = uniformList(length, random, 0, 2);
         for (int& element : list) {
           // Draws of 0, 1 and 2 become INT_MIN, INT_MAX and 0.
           element = element == 0 ? INT_MIN : element == 1 ? INT_MAX : 0;
         }
         return list;
       }},
      {"ascending",
       [](int length, std::mt19937&) {
         std::vector<int> list(length);
         for (int k = 0; k < length; ++k) {
           list[k] = k + 1;
         }
         return list;
       }},
      {"descending",
       [](int length, std::mt19937&) {
         std::vector<int> list(length);
         for (int k = 0; k < length; ++k) {
           list[k] = length - k;
         }
         return list;
       }},
      {"all equal", [](int length, std::mt19937&) { return std::vector<int>(length, 7); }},
      {"all INT_MIN", [](int length, std::mt19937&) { return std::vector<int>(length, INT_MIN); }},
      {"sawtooth of 17",
       [](int length, std::mt19937&) {
         std::vector<int> list(length);
         for (int k = 0; k < length; ++k) {
           // Length 20 gives 0 to 16, then 0, 1, 2.
           list[k] = k % 17;
         }
         return list;
       }},
      {"largest at the end only",
       [](int length, std::mt19937& random) {
         std::vector<int> list = uniformList(length, random, -1000, 1000);
         // back() needs a non-empty list. The draws stop at 1000, so 5000 is the sole largest.
         if (length > 0) {
           list.back() = 5000;
         }
         return list;
       }},
  };
  return kinds;
}

// The kind of that name; the kinds above are all there is.
inline const ListKind& listKind(const std::string& name) {
  for (const ListKind& kind : listKinds()) {
    if (kind.name == name) {
      return kind;
    }
  }
  throw std::invalid_argument("no list kind named " + name);
}

// Lengths around the vector widths (4 and 8 lanes) and the scan's blocks of 128 elements.
inline std::vector<int> interestingLengths() {
  std::vector<int> lengths;
  for (int length = 0; length <= 72; ++length) {
    lengths.push_back(length);
  }
  for (int block : {64, 128, 256, 512}) {
    for (int delta : {-1, 0, 1, 15, 17}) {
      // Block 128 gives 127, 128, 129, 143 and 145; 63, 64 and 65 repeat lengths from the loop
      // above.
      lengths.push_back(block + delta);
    }
  }
  lengths.push_back(1000);
  // Sixteen blocks of 128 and 5 over. The scan test asserts that no length exceeds 2100.
  lengths.push_back(2053);
  return lengths;
}

#endif  // LIST_KINDS_H_
