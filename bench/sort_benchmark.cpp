// SPDX-License-Identifier: MIT
// Time and counts of the counted selection sort against N, beside the textbook loop that makes
// one counted call per step. Both sort a fresh copy of the same random list in each iteration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "counted_sort.h"
#include "leftmost_largest.h"
#include "step_by_step_sort.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

using Sort = void (*)(int a[], int N, bool debug);

std::vector<int> randomList(int N, int highest) {
  std::mt19937 random(42);
  std::uniform_int_distribution<int> value(1, highest);
  std::vector<int> list(N);
  for (int& element : list) {
    element = value(random);
  }
  return list;
}

std::vector<int> randomList(int N) {
  return randomList(N, N);
}

// Orders that a careless scan could handle worse than a random list.
enum class Order { kRandom, kAscending, kDescending, kAllEqual, kFewDistinct };

std::vector<int> listInOrder(int N, Order order) {
  switch (order) {
    case Order::kRandom:
      return randomList(N);
    case Order::kFewDistinct:
      return randomList(N, 3);
    case Order::kAllEqual:
      return std::vector<int>(N, 7);
    case Order::kAscending:
    case Order::kDescending:
      break;
  }
  std::vector<int> list(N);
  for (int k = 0; k < N; ++k) {
    list[k] = order == Order::kAscending ? k + 1 : N - k;
  }
  return list;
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

void benchmarkSort(benchmark::State& state, Sort sort, Order order = Order::kRandom) {
  const int N = static_cast<int>(state.range(0));
  const std::vector<int> original = listInOrder(N, order);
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
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["compares"] = benchmark::Counter(static_cast<double>(compareCount - compares),
                                                  benchmark::Counter::kAvgIterations);
  state.counters["swaps"] = benchmark::Counter(static_cast<double>(swapCount - swaps),
                                               benchmark::Counter::kAvgIterations);
  // The passes together scan N(N - 1)/2 elements after the first of each; G/s is per ns.
  state.counters["scanned"] =
      benchmark::Counter(double(N) * (N - 1) / 2 * iterations, benchmark::Counter::kIsRate);
  state.SetComplexityN(N);
}

void BM_CountedSort(benchmark::State& state) {
  benchmarkSort(state, selectionSortDescending);
}
void BM_StepByStepSort(benchmark::State& state) {
  benchmarkSort(state, stepByStepSelectionSortDescending);
}

// The counted sort at one N on each order; its scan has no branch that depends on the values.
void BM_CountedSortByOrder(benchmark::State& state) {
  const auto order = static_cast<Order>(state.range(1));
  static const char* const kNames[] = {"random", "ascending", "descending", "all equal",
                                       "few distinct"};
  state.SetLabel(kNames[static_cast<int>(order)]);
  benchmarkSort(state, selectionSortDescending, order);
}

BENCHMARK(BM_CountedSortByOrder)->ArgsProduct({{1 << 15}, {0, 1, 2, 3, 4}});
BENCHMARK(BM_CountedSort)
    ->RangeMultiplier(2)
    ->Range(1 << 8, 1 << 16)
    ->Complexity(benchmark::oNSquared);
BENCHMARK(BM_StepByStepSort)
    ->RangeMultiplier(2)
    ->Range(1 << 8, 1 << 16)
    ->Complexity(benchmark::oNSquared);

// One selection scan over a whole random list, for each implementation the CPU can run and in
// each direction.
void benchmarkScan(benchmark::State& state, const LeftmostLargestImplementation* implementation,
                   ScanDirection direction) {
  const int N = static_cast<int>(state.range(0));
  const std::vector<int> list = randomList(N);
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
// The ceiling for a scan: the largest value alone, four AVX2 maxima in flight, no positions kept.
// Whatever the memory it reads from delivers, this takes.
[[gnu::target("avx2")]] int largestValueOnly(const int* p, int N) {
  const auto* vectors = reinterpret_cast<const __m256i*>(p);
  __m256i largest0 = _mm256_set1_epi32(INT_MIN);
  __m256i largest1 = largest0;
  __m256i largest2 = largest0;
  __m256i largest3 = largest0;
  for (int v = 0; N - 8 * v >= 32; v += 4) {
    largest0 = _mm256_max_epi32(largest0, _mm256_loadu_si256(vectors + v));
    largest1 = _mm256_max_epi32(largest1, _mm256_loadu_si256(vectors + v + 1));
    largest2 = _mm256_max_epi32(largest2, _mm256_loadu_si256(vectors + v + 2));
    largest3 = _mm256_max_epi32(largest3, _mm256_loadu_si256(vectors + v + 3));
  }
  const __m256i all =
      _mm256_max_epi32(_mm256_max_epi32(largest0, largest1), _mm256_max_epi32(largest2, largest3));
  alignas(32) int lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), all);
  return *std::max_element(lanes, lanes + 8);
}

void BM_BareMaximum(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const std::vector<int> list = randomList(N);
  if (!__builtin_cpu_supports("avx2")) {
    state.SkipWithError("no AVX2 on this CPU");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(largestValueOnly(list.data(), N));
  }
  state.counters["scanned"] =
      benchmark::Counter(double(N) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareMaximum)->RangeMultiplier(4)->Range(1 << 6, 1 << 16);
#endif

void registerScanBenchmarks() {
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

}  // namespace

int main(int argc, char** argv) {
  registerScanBenchmarks();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  benchmark::AddCustomContext("selection scan", chosenLeftmostLargestImplementation().name);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
