#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The counted sort beside its replayed passes and its floor, in the same minutes.

Usage: bench/sort_rounds.py SORT_BENCHMARK N[,N...] [CORE] [ROUNDS]

At each N, runs BM_CountedSort, BM_ReplayedSort and BM_FloorSort in turn, ROUNDS times (default
9; every other round in the reverse order), pinned to CORE (default 3), each for a tenth of a
second, and prints the medians of the rounds' time ratios: counted over floor (all that the sort
costs above the floor), replayed over floor (the work of the passes themselves) and counted over
replayed (each pass's wait for the one before). Exits with status 1 where the counted sort beat
its floor at any N (a median of counted/floor below 1): a floor that a correct sort beats is no
floor.
"""
import statistics
import sys

from scan_pairs import scanned_per_ns


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    benchmark = sys.argv[1]
    core = sys.argv[3] if len(sys.argv) > 3 else "3"
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 9
    beaten = []
    for n in sys.argv[2].split(","):
        # Elements per ns over the same N(N - 1)/2 elements: a time ratio is the inverse rate ratio.
        rates = {name: [] for name in ("BM_CountedSort", "BM_ReplayedSort", "BM_FloorSort")}
        for round_number in range(rounds):
            names = list(rates) if round_number % 2 == 0 else list(reversed(rates))
            for name in names:
                rates[name].append(scanned_per_ns(benchmark, f"{name}/{n}", core))
        counted, replayed, floor = rates.values()

        def slower(of, than):
            return statistics.median(b / a for a, b in zip(of, than))

        print(f"N = {n}: counted/floor {slower(counted, floor):.3f}, replayed/floor "
              f"{slower(replayed, floor):.3f}, counted/replayed {slower(counted, replayed):.3f} "
              f"(medians of {rounds} rounds)", flush=True)
        if slower(counted, floor) < 1:
            beaten.append(n)
    if beaten:
        sys.exit(f"the counted sort beat its floor at N = {', '.join(beaten)}")


if __name__ == "__main__":
    main()
