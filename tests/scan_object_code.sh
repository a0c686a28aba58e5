#!/bin/sh
# SPDX-License-Identifier: MIT
# The x86-64 scan's object code, $2, of the build type $1: no vector built one lane at a time,
# which shows as a general register moved into a mask register (`kmovw %ecx,%k1`) before each
# lane's masked broadcast. The scan's own masks all come from compares, so an optimised build
# has none where the loop is as written. A Debug build is not optimised: it keeps every value in
# memory, masks too, and reloads them through general registers, so it is not read.
set -eu
if [ "$1" = Debug ]; then
  echo "a Debug build is not optimised: skipped"
  exit 77
fi
shift
objdump=${OBJDUMP:-objdump}
if ! command -v "$objdump" > /dev/null; then
  echo "no $objdump: skipped"
  exit 77
fi
moves=$("$objdump" -d --no-show-raw-insn "$1" | grep -cE 'kmov[bwdq] +%[re]?[a-z0-9]+,%k' || true)
if [ "$moves" -ne 0 ]; then
  echo "$1: $moves moves from a general register into a mask register:"
  "$objdump" -d --no-show-raw-insn "$1" | grep -E 'kmov[bwdq] +%[re]?[a-z0-9]+,%k' | head -n 20
  exit 1
fi
echo "$1: no vector built lane by lane"
