#!/usr/bin/env bash
# Draws the sort benchmark's growth, time and compares against N on log-log axes, as an SVG.
#
# Needs: apt-get install gnuplot-nox python3
# Usage: bench/plot_growth.sh RESULTS.json [OUTPUT.svg]
#   where RESULTS.json comes from
#   build/test/sort_benchmark --benchmark_out=RESULTS.json --benchmark_out_format=json
set -euo pipefail

results=${1:?usage: $0 RESULTS.json [OUTPUT.svg]}
output=${2:-"$(dirname "$0")/growth.svg"}
data=$(mktemp)
trap 'rm -f "$data"' EXIT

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
set terminal svg size 900,420 dynamic font "sans,12" background "white"
set output "$output"
set multiplot layout 1,2
set logscale xy 2
set format x "2^{%L}"
set key top left
set grid
set xlabel "N (list size)"

set title "Time per sort"
set ylabel "milliseconds"
set format y "10^{%T}"
set logscale y 10
stats "$data" index 0 using 1:2 nooutput
fast = STATS_max_y / STATS_max_x**2
plot "$data" index 1 using 1:2 with linespoints pt 7 lw 2 title "step by step", \
     "$data" index 0 using 1:2 with linespoints pt 7 lw 2 title "counted sort (vector scan)", \
     fast * x**2 with lines dt 2 lc "gray" title "N^2 (through the last point)"

set title "Compares counted"
set ylabel "compares"
plot "$data" index 1 using 1:3 with points pt 6 ps 1.6 title "step by step", \
     "$data" index 0 using 1:3 with points pt 7 ps 0.8 title "counted sort", \
     x**2 with lines dt 2 lc "gray" title "N^2"
unset multiplot
GP
echo "wrote $output"
