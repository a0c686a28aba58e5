// The selection step of the counted sort: where the leftmost largest value of the rest lies.
#ifndef LEFTMOST_LARGEST_H_
#define LEFTMOST_LARGEST_H_

#include <span>

// Returns the smallest index k in [first, N) such that a[k] is the largest of a[first..N-1].
// Requires first < N. Reads only; counts nothing. Uses the widest vector instructions that the
// running CPU has, chosen once on the first call.
int leftmostLargest(const int a[], int first, int N);

// One way of computing leftmostLargest(), with the same contract.
struct LeftmostLargestImplementation {
  const char* name;
  int (*find)(const int a[], int first, int N);
};

// Every implementation this build carries that the running CPU can execute, from the plain
// scalar loop to the one leftmostLargest() chooses, which comes last. For tests and benchmarks.
std::span<const LeftmostLargestImplementation> runnableLeftmostLargestImplementations();

#endif  // LEFTMOST_LARGEST_H_
