#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the two growth benchmarks (the counted sort and the step-by-step loop, N = 256 to 65,536)
# and draws their time and compares against N on log-log axes.
#
# Needs: gnuplot-nox and python3 (apt-get install gnuplot-nox python3), and the benchmark built by
# `cmake --workflow --preset test`.
# Usage: bench/plot_growth.sh [BENCHMARK [PLOT]]
#   BENCHMARK defaults to build/test/sort_benchmark, PLOT to build/test/growth.svg; to redraw the
#   plot the guide shows, name it: bench/plot_growth.sh build/test/sort_benchmark bench/growth.svg
# Writes the results to build/test/growth.json and the plot to PLOT.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
benchmark=${1:-"$root/build/test/sort_benchmark"}
results="$root/build/test/growth.json"
output=${2:-"$root/build/test/growth.svg"}
data=$(mktemp)
trap 'rm -f "$data"' EXIT

mkdir -p "$(dirname "$results")"
"$benchmark" --benchmark_filter='^BM_(CountedSort|StepByStepSort)/[0-9]+$' \
  --benchmark_out="$results" --benchmark_out_format=json

# One line per sort and N: N, milliseconds, compares; the two sorts as two gnuplot data sets.
python3 - "$results" > "$data" <<'PY'
import json, sys
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
sorts = ("BM_CountedSort", "BM_StepByStepSort")
rows = {sort: [] for sort in sorts}
for run in json.load(open(sys.argv[1]))["benchmarks"]:
    sort, _, n = run["name"].partition("/")
    if run.get("run_type") == "iteration" and sort in rows:
        rows[sort].append((int(n), run["real_time"] * scale[run["time_unit"]], run["compares"]))
for sort in sorts:
    for n, ms, compares in sorted(rows[sort]):
        print(n, ms, compares)
    print("\n")
PY

gnuplot <<GP
set terminal svg size 900,480 dynamic font "sans,12" background "white"
set output "$output"
set multiplot layout 1,2
set logscale xy 2
set format x "2^{%L}"
set key below vertical maxrows 3
set grid
set xlabel "N (list size)"

set title "Time per sort"
set ylabel "milliseconds"
set format y "10^{%T}"
set logscale y 10
stats "$data" index 0 using 1:2 nooutput
fast = STATS_max_y / STATS_max_x**2
plot "$data" index 1 using 1:2 with linespoints pt 7 lw 2 title "step by step", \\
     "$data" index 0 using 1:2 with linespoints pt 7 lw 2 title "counted sort (vector scan)", \\
     fast * x**2 with lines dt 2 lw 2 lc "black" title "N² through the last point of the counted sort"

set title "Compares counted"
set ylabel "compares"
plot "$data" index 1 using 1:3 with points pt 6 ps 1.6 title "step by step", \\
     "$data" index 0 using 1:3 with points pt 7 ps 0.8 title "counted sort", \\
     x**2 with lines dt 2 lw 2 lc "black" title "N²"
unset multiplot
GP
echo "wrote $results and $output"
