// SPDX-License-Identifier: MIT
// Time and counts of the counted selection sort against N, beside the textbook loop that makes
// one counted call per step; one selection scan per implementation, beside the least time any
// scan of the same elements can take.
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
#include "list_kinds.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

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
  benchmarkSort(state, selectionSortDescending, "random 1..N");
}
void BM_StepByStepSort(benchmark::State& state) {
  benchmarkSort(state, stepByStepSelectionSortDescending, "random 1..N");
}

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
// The floor for one scan: the largest value alone, with aligned AVX2 loads on the 32-byte grid
// and four maxima in flight, no positions kept; the elements off the grid one at a time. No scan
// that compares every element can read them faster.
[[gnu::target("avx2")]] int largestValueOnly(const int* p, int N) {
  int k = 0;
  int largest = INT_MIN;
  for (; k < N && reinterpret_cast<std::uintptr_t>(p + k) % 32 != 0; ++k) {
    largest = std::max(largest, p[k]);
  }
  __m256i largest0 = _mm256_set1_epi32(largest);
  __m256i largest1 = largest0;
  __m256i largest2 = largest0;
  __m256i largest3 = largest0;
  for (; N - k >= 32; k += 32) {
    const auto* vectors = reinterpret_cast<const __m256i*>(p + k);
    largest0 = _mm256_max_epi32(largest0, _mm256_load_si256(vectors));
    largest1 = _mm256_max_epi32(largest1, _mm256_load_si256(vectors + 1));
    largest2 = _mm256_max_epi32(largest2, _mm256_load_si256(vectors + 2));
    largest3 = _mm256_max_epi32(largest3, _mm256_load_si256(vectors + 3));
  }
  for (; N - k >= 8; k += 8) {
    largest0 =
        _mm256_max_epi32(largest0, _mm256_load_si256(reinterpret_cast<const __m256i*>(p + k)));
  }
  const __m256i all =
      _mm256_max_epi32(_mm256_max_epi32(largest0, largest1), _mm256_max_epi32(largest2, largest3));
  alignas(32) int lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), all);
  largest = *std::max_element(lanes, lanes + 8);
  for (; k < N; ++k) {
    largest = std::max(largest, p[k]);
  }
  return largest;
}

void BM_BareMaximum(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const std::vector<int> list = makeList("random 1..N", N);
  if (!__builtin_cpu_supports("avx2")) {
    state.SkipWithError("no AVX2 on this CPU");
    return;
  }
  if (largestValueOnly(list.data(), N) != *std::max_element(list.begin(), list.end())) {
    state.SkipWithError("the bare maximum is wrong");
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(largestValueOnly(list.data(), N));
  }
  state.counters["scanned"] =
      benchmark::Counter(double(N) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareMaximum)->RangeMultiplier(4)->Range(1 << 6, 1 << 16);

// The floor for the whole sort: the same N - 1 passes over the same list, each only the bare
// maximum of what is left, with no position kept, no exchange and no count. Beside
// BM_CountedSort at the same N in the same run, the ratio of their times is what the counting,
// the positions and the exchanges cost.
void BM_FloorSort(benchmark::State& state) {
  const int N = static_cast<int>(state.range(0));
  const std::vector<int> original = makeList("random 1..N", N);
  if (!__builtin_cpu_supports("avx2")) {
    state.SkipWithError("no AVX2 on this CPU");
    return;
  }
  std::vector<int> list(N);
  for (auto _ : state) {
    std::copy(original.begin(), original.end(), list.begin());  // as BM_CountedSort does
    for (int i = 0; i + 1 < N; ++i) {
      benchmark::DoNotOptimize(largestValueOnly(list.data() + i, N - i));
    }
    benchmark::ClobberMemory();
  }
  state.counters["scanned"] = benchmark::Counter(
      double(N) * (N - 1) / 2 * double(state.iterations()), benchmark::Counter::kIsRate);
  state.SetComplexityN(N);
}
BENCHMARK(BM_FloorSort)
    ->RangeMultiplier(2)
    ->Range(1 << 8, 1 << 16)
    ->Complexity(benchmark::oNSquared);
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
