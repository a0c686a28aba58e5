#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""One scan, two builds of the benchmark, each benchmark run by both in turn.

Usage: bench/scan_pairs.py BEFORE/sort_benchmark AFTER/sort_benchmark [CORE] [ROUNDS]

For every BM_Scan and BM_BareMaximum benchmark at 4,096 and 65,536 elements, runs BEFORE and then
AFTER, ROUNDS times (default 7), pinned to CORE (default 3), each for a tenth of a second, and
prints the medians of elements scanned per ns and of the after/before ratios, with their
quartiles. Alternating benchmark by benchmark keeps the two runs of a pair within a second of each
other, on a machine whose speed drifts from minute to minute.
"""
import json
import statistics
import subprocess
import sys


def scanned_per_ns(benchmark, name, core):
    """Elements scanned per ns by one run of the benchmark `name`; exits naming what failed where
    the run failed, ran nothing, or reported an error (a check before the timing, say)."""
    run = subprocess.run(
        ["taskset", "-c", core, benchmark, f"--benchmark_filter=^{name}$",
         "--benchmark_min_time=0.1", "--benchmark_format=json"],
        capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit(f"{benchmark} {name} ended with status {run.returncode}: {run.stderr.strip()}")
    results = json.loads(run.stdout)["benchmarks"]
    if not results:
        sys.exit(f"{benchmark} has no benchmark {name}")
    if results[0].get("error_occurred"):
        sys.exit(f"{name} failed: {results[0].get('error_message', 'no reason given')}")
    return results[0]["scanned"] / 1e9


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    before, after = sys.argv[1], sys.argv[2]
    core = sys.argv[3] if len(sys.argv) > 3 else "3"
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 7
    listed = subprocess.run([before, "--benchmark_list_tests"], capture_output=True, text=True,
                            check=True).stdout.split()
    names = [name for name in listed if name.startswith(("BM_Scan/", "BM_BareMaximum/"))
             and name.endswith(("/4096", "/65536"))]
    for name in names:
        befores, afters = [], []
        for _ in range(rounds):
            befores.append(scanned_per_ns(before, name, core))
            afters.append(scanned_per_ns(after, name, core))
        ratios = sorted(a / b for a, b in zip(afters, befores))
        quartiles = statistics.quantiles(ratios, n=4)
        print(f"{name}: before {statistics.median(befores):.1f}, after "
              f"{statistics.median(afters):.1f} per ns; after/before {quartiles[1]:.3f} "
              f"(quartiles {quartiles[0]:.2f} to {quartiles[2]:.2f})", flush=True)


if __name__ == "__main__":
    main()
