#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# bench/plot_growth.sh names a missing package in one line, with status 1: gnuplot (a PATH
# without it), then Google Benchmark (a cmake that cannot find it), each in a folder of its own.
#   tests/plot_growth_missing.sh SOURCE
set -euo pipefail
source_folder=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# expect_line LINE COMMAND...: COMMAND ends with status 1 and writes LINE alone on standard error.
expect_line() {
  local line=$1 status=0
  shift
  "$@" > "$work/out" 2> "$work/err" || status=$?
  if ((status != 1)) || [[ -s $work/out || $(< "$work/err") != "$line" ]] ||
    (($(wc -l < "$work/err") != 1)); then
    echo "expected status 1 and the line: $line"
    echo "got status $status, standard output:"
    cat "$work/out"
    echo "standard error:"
    cat "$work/err"
    return 1
  fi
  echo "ok: $line"
}

# A PATH of the tools the script may use, without gnuplot.
mkdir "$work/bin"
for tool in cmake g++ c++ ninja awk cat grep mkdir mktemp rm; do
  if found=$(command -v "$tool"); then
    ln -s "$found" "$work/bin/$tool"
  fi
done
expect_line "plot_growth.sh: needs gnuplot-nox: sudo apt-get install -y gnuplot-nox" \
  env PATH="$work/bin" "$BASH" "$source_folder/bench/plot_growth.sh" "$work/plot.svg" "$work/build"

# Now with the whole PATH, a gnuplot, and a cmake that finds no Google Benchmark, as where it is
# not installed.
mkdir "$work/stand-ins"
printf '#!/bin/sh\nexit 0\n' > "$work/stand-ins/gnuplot"
printf '#!/bin/sh\nexec %q "$@" -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON\n' "$(command -v cmake)" \
  > "$work/stand-ins/cmake"
chmod +x "$work/stand-ins/gnuplot" "$work/stand-ins/cmake"
expect_line "plot_growth.sh: needs libbenchmark-dev: sudo apt-get install -y libbenchmark-dev" \
  env PATH="$work/stand-ins:$PATH" "$BASH" "$source_folder/bench/plot_growth.sh" "$work/plot.svg" \
  "$work/build"
