#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws how a selection sort's time grows with N: builds the benchmark alone (a Release build
# with no tests), times the program's sort and a merge sort (N = 32,768 to 262,144) and the
# textbook loop (N = 256 to 32,768), and draws each sort's processor time and compares against N
# on log-log axes, with an N² line through each selection sort and an N log2 N line through the
# merge sort.
#
# While a list fits in the processor's first caches, the program's sort runs faster than N² from
# there would say, so its points start above that: each range is one where the sort's time
# follows N².
#
# Needs: cmake, ninja-build, g++, libbenchmark-dev and gnuplot-nox; a missing one is named in one
# line on standard error, with status 1.
# Usage: bench/plot_growth.sh [PLOT [BUILD]]
#   PLOT defaults to build/plot/growth.svg, BUILD (the benchmark's build folder) to build/plot.
set -euo pipefail

script=$0
[[ $script == */* ]] || script=./$script
root=$(cd "${script%/*}/.." && pwd)
build=${2:-"$root/build/plot"}
output=${1:-"$build/growth.svg"}
me=plot_growth.sh

# missing PACKAGE: the one line a missing package gets.
missing() {
  echo "$me: needs $1: sudo apt-get install -y $1" >&2
  exit 1
}
command -v gnuplot > /dev/null || missing gnuplot-nox
command -v cmake > /dev/null || missing cmake
command -v g++ > /dev/null || command -v c++ > /dev/null || missing g++
generator=()
if command -v ninja > /dev/null; then
  generator=(-G Ninja)
fi

mkdir -p "$build"
if ! cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=OFF -DCMAKE_REQUIRE_FIND_PACKAGE_benchmark=ON > "$build/configure.log" 2>&1; then
  if grep -q 'need libbenchmark-dev' "$build/configure.log"; then
    missing libbenchmark-dev
  fi
  cat "$build/configure.log" >&2
  echo "$me: could not configure $build (above)" >&2
  exit 1
fi
cmake --build "$build" --target sort_benchmark > "$build/build.log" 2>&1 ||
  { cat "$build/build.log" >&2; echo "$me: could not build the benchmark (above)" >&2; exit 1; }

results="$build/growth.csv"
"$build/sort_benchmark" --benchmark_min_time=0.2 --benchmark_format=csv \
  --benchmark_filter='^BM_(CountedSort|MergeSort)/(32768|65536|131072|262144)$|^BM_StepByStepSort/(256|512|1024|2048|4096|8192|16384|32768)$' \
  > "$results" 2> "$build/benchmark.log" ||
  { cat "$build/benchmark.log" >&2; echo "$me: the benchmark failed (above)" >&2; exit 1; }

# One line per sort and N: N, milliseconds of processor time, compares; the sorts as three
# gnuplot data sets: the program's sort, the textbook loop, the merge sort.
data="$build/growth.dat"
awk -F, '
  NR == 1 { for (k = 1; k <= NF; ++k) { gsub(/"/, "", $k); column[$k] = k }; next }
  $1 ~ /\// {
    name = $1; gsub(/"/, "", name)
    split(name, part, "/")
    scale = $(column["time_unit"]) == "ns" ? 1e-6 : $(column["time_unit"]) == "us" ? 1e-3 : \
            $(column["time_unit"]) == "ms" ? 1 : 1e3
    line = part[2] " " $(column["cpu_time"]) * scale " " $(column["compares"])
    if (part[1] == "BM_CountedSort") counted = counted line "\n"
    else if (part[1] == "BM_MergeSort") merge = merge line "\n"
    else textbook = textbook line "\n"
  }
  END { printf "%s\n\n%s\n\n%s", counted, textbook, merge }
' "$results" > "$data"

gnuplot <<GP
set terminal svg size 900,480 dynamic font "sans,12" background "white"
set output "$output"
set multiplot layout 1,2
set logscale xy 2
set format x "2^{%L}"
set key below vertical maxrows 6
set grid
set xlabel "N (list size)"

set title "Processor time per sort"
set ylabel "milliseconds"
set format y "10^{%T}"
set logscale y 10
stats "$data" index 0 using 1:2 nooutput
fast = STATS_max_y / STATS_max_x**2
stats "$data" index 1 using 1:2 nooutput
slow = STATS_max_y / STATS_max_x**2
stats "$data" index 2 using 1:2 nooutput
nlogn = STATS_max_y / (STATS_max_x * log(STATS_max_x) / log(2))
plot "$data" index 1 using 1:2 with linespoints pt 7 lw 2 title "textbook loop", \\
     slow * x**2 with lines dt 2 lw 1 lc "black" title "N² through its last point", \\
     "$data" index 0 using 1:2 with linespoints pt 7 lw 2 title "the program's sort (vector scan)", \\
     fast * x**2 with lines dt 3 lw 1 lc "black" title "N² through its last point", \\
     "$data" index 2 using 1:2 with linespoints pt 5 lw 2 title "merge sort", \\
     nlogn * x * log(x) / log(2) with lines dt 4 lw 1 lc "black" title "N log2 N through its last point"

set title "Compares counted"
set ylabel "compares"
plot "$data" index 1 using 1:3 with points pt 6 ps 1.6 title "textbook loop", \\
     "$data" index 0 using 1:3 with points pt 7 ps 0.8 title "the program's sort", \\
     x**2 with lines dt 2 lw 1 lc "black" title "N²", \\
     "$data" index 2 using 1:3 with points pt 5 ps 0.8 title "merge sort (1 a comparison)", \\
     x * log(x) / log(2) with lines dt 4 lw 1 lc "black" title "N log2 N"
unset multiplot
GP
echo "wrote $output (the benchmark's figures: $results)"
