// SPDX-License-Identifier: MIT
// Time and counts of the counted selection sort against N, beside the textbook loop that makes
// one counted call per step and a merge sort that grows as N log2 N; one selection scan per
// implementation, beside the least time any scan of the same elements can take.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <time.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bare_maximum.h"
#include "counted_sort.h"
#include "leftmost_largest.h"
#include "list_kinds.h"
#include "merge_sort.h"

namespace {

using Sort = void (*)(int a[], int N, bool debug);

std::vector<int> makeList(const std::string& kind, int N) {
  std::mt19937 random(42);
  return listKind(kind).make(N, random);
}

// Sorts once, untimed, and fails the benchmark if the result or the counts are wrong.
void checkOnce(benchmark::State& state, Sort sort, const std::vector<int>& original) {
  std::vector<int> list = original;
  const std::int64_t compares = compareCount;
  const int N = static_cast<int>(list.size());
  sort(list.data(), N, false);
  std::vector<int> expected = original;
  std::sort(expected.begin(), expected.end(), std::greater<>());
  if (list != expected || compareCount - compares != std::int64_t{N} * (N - 1)) {
    state.SkipWithError("the sort gave a wrong list or a wrong compare count");
  }
}

// What every whole sort reports: the N(N - 1)/2 elements its passes scan after the first of each,
// as a rate (G/s is per ns), and N for the N^2 fit.
void reportSortRate(benchmark::State& state, int N) {
  state.counters["scanned"] = benchmark::Counter(
      double(N) * (N - 1) / 2 * double(state.iterations()), benchmark::Counter::kIsRate);
  state.SetComplexityN(N);
}

// The sizes the counted sort, its replayed passes and its floor run at: on to 1,048,576 (seconds
// a sort), so that the growth plot has four doublings of the counted sort where the length of its
// passes, not their number, sets its time, and so that the floor is held to it where the list
// has left the L2 cache, as the practice program's lists of a million do.
void sortSizes(benchmark::internal::Benchmark* sizes) {
  sizes->RangeMultiplier(2)->Range(1 << 8, 1 << 20)->Complexity(benchmark::oNSquared);
}
// The textbook loop's stop at 65,536, which it takes seconds to sort.
void textbookSortSizes(benchmark::internal::Benchmark* sizes) {
  sizes->RangeMultiplier(2)->Range(1 << 8, 1 << 16)->Complexity(benchmark::oNSquared);
}

// Each iteration sorts a fresh copy of the same list.
void benchmarkSort(benchmark::State& state, Sort sort, const std::string& kind) {
  const int N = static_cast<int>(state.range(0));
  const std::vector<int> original = makeList(kind, N);
  checkOnce(state, sort, original);

  std::vector<int> list(N);
  const std::int64_t compares = compareCount;
  const std::int64_t swaps = swapCount;
  for (auto _ : state) {
    std::copy(original.begin(), original.end(), list.begin());  // N copies: noise beside N^2/2
    sort(list.data(), N, false);
    benchmark::DoNotOptimize(list.data());
    benchmark::ClobberMemory();
  }
  state.counters["compares"] = benchmark::Counter(static_cast<double>(compareCount - compares),
                                                  benchmark::Counter::kAvgIterations);
  state.counters["swaps"] = benchmark::Counter(static_cast<double>(swapCount - swaps),
                                               benchmark::Counter::kAvgIterations);
  reportSortRate(state, N);
}

void BM_CountedSort(benchmark::State& state) {
  benchmarkSort(state, selectionSortDescending, "random 1..N");
}
void BM_StepByStepSort(benchmark::State& state) {
  benchmarkSort(state, stepByStepSelectionSortDescending, "random 1..N");
}

BENCHMARK(BM_CountedSort)->Apply(sortSizes);
BENCHMARK(BM_StepByStepSort)->Apply(textbookSortSizes);

// The merge sort the growth plot sets against the selection sort, on the same lists: its
// compares, one for each comparison it makes, grow as N log2 N. Each iteration sorts a fresh
// copy, whose N moves are a small part beside the merge's N log2 N.
void BM_MergeSort(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const std::vector<int> original = makeList("random 1..N", N);
  std::vector<int> list = original;
  std::vector<int> spare;
  std::int64_t compares = 0;
  mergeSortDescending(list.data(), N, spare, compares);
  std::vector<int> expected = original;
  std::sort(expected.begin(), expected.end(), std::greater<>());
  if (list != expected || double(compares) > double(N) * std::log2(double(N))) {
    state.SkipWithError("the merge sort gave a wrong list or more than N log2 N compares");
    return;
  }
  compares = 0;
  for (auto _ : state) {
    std::copy(original.begin(), original.end(), list.begin());
    mergeSortDescending(list.data(), N, spare, compares);
    benchmark::DoNotOptimize(list.data());
    benchmark::ClobberMemory();
  }
  state.counters["compares"] =
      benchmark::Counter(static_cast<double>(compares), benchmark::Counter::kAvgIterations);
  state.SetComplexityN(N);
}
BENCHMARK(BM_MergeSort)->RangeMultiplier(2)->Range(1 << 8, 1 << 18)->Complexity(benchmark::oNLogN);

// The passes of the counted sort: the same scans of the same list in the same directions, and
// the same exchanges, except that each exchange's place was recorded beforehand, so that no pass
// waits for the one before it to find the place. Beside BM_CountedSort at the same N in the same
// run, the ratio of their times is what that wait costs; beside BM_FloorSort, what the passes'
// own work costs.
void BM_ReplayedSort(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const std::vector<int> original = makeList("random 1..N", N);
  std::vector<int> list = original;
  std::vector<int> places;
  for (int i = 0; i + 1 < N; ++i) {
    places.push_back(leftmostLargest(list.data(), i, N, scanDirectionOfPass(i)));
    std::swap(list[i], list[places.back()]);
  }
  if (!std::is_sorted(list.begin(), list.end(), std::greater<>())) {
    state.SkipWithError("the recorded passes gave an unsorted list");
    return;
  }
  for (auto _ : state) {
    std::copy(original.begin(), original.end(), list.begin());  // as BM_CountedSort does
    for (int i = 0; i + 1 < N; ++i) {
      benchmark::DoNotOptimize(leftmostLargest(list.data(), i, N, scanDirectionOfPass(i)));
      std::swap(list[i], list[places[i]]);
    }
    benchmark::ClobberMemory();
  }
  reportSortRate(state, N);
}
BENCHMARK(BM_ReplayedSort)->Apply(sortSizes);

// One selection scan over a whole random list, for each implementation the CPU can run and in
// each direction.
void benchmarkScan(benchmark::State& state, const LeftmostLargestImplementation* implementation,
                   ScanDirection direction) {
  const int N = static_cast<int>(state.range(0));
  const std::vector<int> list = makeList("random 1..N", N);
  if (implementation->find(list.data(), 0, N, direction) !=
      std::max_element(list.begin(), list.end()) - list.begin()) {
    state.SkipWithError("the scan found the wrong position");
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(implementation->find(list.data(), 0, N, direction));
  }
  state.counters["scanned"] =
      benchmark::Counter(double(N) * double(state.iterations()), benchmark::Counter::kIsRate);
}

#if defined(__GNUC__) && defined(__x86_64__)
void BM_BareMaximum(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const std::vector<int> list = makeList("random 1..N", N);
  const BareMaximum bareMaximum = widestBareMaximum();
  if (bareMaximum == nullptr) {
    state.SkipWithError("no AVX2 on this CPU");
    return;
  }
  if (bareMaximum(list.data(), N, false) != *std::max_element(list.begin(), list.end())) {
    state.SkipWithError("the bare maximum is wrong");
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(bareMaximum(list.data(), N, false));
  }
  state.counters["scanned"] =
      benchmark::Counter(double(N) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareMaximum)->RangeMultiplier(4)->Range(1 << 6, 1 << 16);

// The floor for the whole sort: the same N - 1 passes over the same list, in the same
// alternating directions, each only the bare maximum of what is left, with no position kept, no
// exchange and no count. Beside BM_CountedSort at the same N in the same run, the ratio of their
// times is what finding the place, exchanging and counting cost.
void BM_FloorSort(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const std::vector<int> original = makeList("random 1..N", N);
  const BareMaximum bareMaximum = widestBareMaximum();
  if (bareMaximum == nullptr) {
    state.SkipWithError("no AVX2 on this CPU");
    return;
  }
  // Every pass's maximum where the list is short; where it is long, the first two, a middle one
  // and the last, against the plain one.
  for (int i = 0; i + 1 < N; ++i) {
    if (N > 4096 && i > 1 && i != N / 2 && i != N - 2) {
      continue;
    }
    const bool backwards = scanDirectionOfPass(i) == ScanDirection::kBackwards;
    if (bareMaximum(original.data() + i, N - i, backwards) !=
        *std::max_element(original.begin() + i, original.end())) {
      state.SkipWithError("a pass's bare maximum is wrong");
      return;
    }
  }
  std::vector<int> list(N);
  for (auto _ : state) {
    std::copy(original.begin(), original.end(), list.begin());  // as BM_CountedSort does
    for (int i = 0; i + 1 < N; ++i) {
      benchmark::DoNotOptimize(
          bareMaximum(list.data() + i, N - i, scanDirectionOfPass(i) == ScanDirection::kBackwards));
    }
    benchmark::ClobberMemory();
  }
  reportSortRate(state, N);
}
BENCHMARK(BM_FloorSort)->Apply(sortSizes);
#endif

void registerBenchmarks() {
  // The counted sort at one N on each kind of list; its scan has no branch that depends on the
  // values.
  for (const ListKind& kind : listKinds()) {
    benchmark::RegisterBenchmark(("BM_CountedSortByKind/" + kind.name).c_str(),
                                 [name = kind.name](benchmark::State& state) {
                                   benchmarkSort(state, selectionSortDescending, name);
                                 })
        ->Arg(1 << 15);
  }
  for (const LeftmostLargestImplementation& implementation :
       runnableLeftmostLargestImplementations()) {
    for (const auto& [direction, name] : {std::pair{ScanDirection::kForwards, "forwards"},
                                          std::pair{ScanDirection::kBackwards, "backwards"}}) {
      benchmark::RegisterBenchmark(
          (std::string("BM_Scan/") + implementation.name + "/" + name).c_str(), benchmarkScan,
          &implementation, direction)
          ->RangeMultiplier(4)
          ->Range(1 << 6, 1 << 16);
    }
  }
}

// One look at each clock the progress line reads: the coarse one at every look (once per 2^20
// inner steps), the processor one only when a drawing may be due (a few times a second). A look
// times the looks a run makes is what following the sort costs it.
void BM_ClockLook(benchmark::State& state, clockid_t clock) {
  timespec now{};
  if (clock_gettime(clock, &now) != 0) {
    state.SkipWithError("the clock cannot be read here");
    return;
  }
  for (auto _ : state) {
    clock_gettime(clock, &now);
    benchmark::DoNotOptimize(now);
  }
}
#if defined(CLOCK_MONOTONIC_COARSE)
BENCHMARK_CAPTURE(BM_ClockLook, coarse, CLOCK_MONOTONIC_COARSE);
#endif
BENCHMARK_CAPTURE(BM_ClockLook, processor, CLOCK_PROCESS_CPUTIME_ID);

// One look for a waiting stop, which the progress line makes at a look once the coarse clock has
// moved on by a millisecond (at most once a tick of that clock).
void BM_StopLook(benchmark::State& state) {
  sigset_t waiting;
  for (auto _ : state) {
    sigpending(&waiting);
    benchmark::DoNotOptimize(waiting);
  }
}
BENCHMARK(BM_StopLook);

}  // namespace

int main(int argc, char** argv) {
  registerBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::AddCustomContext("selection scan", chosenLeftmostLargestImplementation().name);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
