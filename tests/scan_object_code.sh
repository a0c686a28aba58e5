#!/bin/sh
# SPDX-License-Identifier: MIT
# The x86-64 scan's object code, $2, of the build type $1: no vector built one lane at a time.
# Such a build shows as lanes inserted into a vector register one by one (`vpinsrd`, then
# `vinserti32x4` to join the parts, as GCC 16 made of a select under a compare), or as a general
# register moved into a mask register (`kmovw %ecx,%k1`) before each lane's masked broadcast. The
# scan's vectors come whole from loads, compares and broadcasts, and its masks from compares, so
# an optimised build has none of these where the loops are as written. A Debug build is not
# optimised: it keeps every value in memory, masks too, and reloads them through general
# registers, so it is not read.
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
lane_by_lane='vpinsr[bwdq]|vinsert[if](128|32x4|64x2|32x8|64x4)|kmov[bwdq] +%[re]?[a-z0-9]+,%k'
# Each function of the object that holds such instructions, with how many.
found=$("$objdump" -d --no-show-raw-insn -C "$1" | awk -v pattern="$lane_by_lane" '
  /^[0-9a-f]+ <.*>:$/ { name = $0; sub(/^[0-9a-f]+ /, "", name); sub(/:$/, "", name) }
  $0 ~ pattern { count[name]++ }
  END { for (name in count) print "  " count[name] " in " name }')
if [ -n "$found" ]; then
  echo "$1: vectors built lane by lane (lane inserts, or general registers moved into masks):"
  echo "$found"
  exit 1
fi
echo "$1: no vector built lane by lane"
