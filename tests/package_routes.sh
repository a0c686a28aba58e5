#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The three ways to make the Debian package from the configured build folder $1 (the package
# preset's): the deb target, CMake's own package target and a plain cpack in the folder, each
# under umask 022, 002 and 077, stamped with one SOURCE_DATE_EPOCH. Every package made must be
# the deb target's under 022, byte for byte, with every folder 0755; a route that cannot make it so
# must refuse and name the deb target. Prints the matrix of hashes; exits 1 if any cell is wrong.
# Leaves the folder with the deb target's package.
set -uo pipefail
build=$(cd "$1" && pwd)
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-1700000000}
limit=300
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
reference=""

command_of() {  # the command of ROUTE, run in the build folder
  case $1 in
    deb) echo cmake --build . --target deb ;;
    package) echo cmake --build . --target package ;;
    cpack) echo cpack ;;
  esac
}

printf '%-8s %-8s %s\n' umask route result
for mask in 022 002 077; do
  for route in deb package cpack; do
    rm -f "$build"/*.deb
    # shellcheck disable=SC2046 # the command's words
    if (cd "$build" && umask "$mask" && timeout "$limit" $(command_of "$route")) > "$work/log" 2>&1; then
      deb=$(ls "$build"/*.deb)
      result=$(sha256sum < "$deb" | cut -c1-16)
      [[ -z $reference ]] && reference=$result
      if [[ $result != "$reference" ]]; then
        result="$result differs from $reference"
        failures=$((failures + 1))
      elif dpkg-deb --contents "$deb" | grep '^d' | grep -v '^drwxr-xr-x '; then
        result="$result with folders not 0755"
        failures=$((failures + 1))
      fi
    elif tr -s ' \n' ' ' < "$work/log" | grep -q -- '--target deb'; then
      result="refused, naming the deb target"
      [[ $mask == 022 || $route == deb ]] && failures=$((failures + 1))
    else
      result="failed: $(tail -n 3 "$work/log" | tr '\n' ' ')"
      failures=$((failures + 1))
    fi
    printf '%-8s %-8s %s\n' "$mask" "$route" "$result"
  done
done
# Another generator under another umask is refused as the package is, and a source package
# always: it would pack the build folders too. Each refusal says that CPack's own line after it
# comes from the refusal.
if (cd "$build" && umask 077 && timeout "$limit" cpack -G TGZ) > "$work/log" 2>&1; then
  echo "cpack -G TGZ under umask 077 made a package"
  failures=$((failures + 1))
elif ! tr -s ' \n' ' ' < "$work/log" | grep -q -- '--target deb.*is this refusal'; then
  echo "cpack -G TGZ under umask 077 failed without naming the deb target: $(tail -n 3 "$work/log")"
  failures=$((failures + 1))
else
  echo "077      cpack -G TGZ refused, naming the deb target"
fi
if (cd "$build" && umask 022 && timeout "$limit" cmake --build . --target package_source) \
  > "$work/log" 2>&1; then
  echo "package_source made a package"
  failures=$((failures + 1))
elif ! tr -s ' \n' ' ' < "$work/log" | grep -q 'git archive.*is this refusal'; then
  echo "package_source failed without naming git archive: $(tail -n 3 "$work/log")"
  failures=$((failures + 1))
else
  echo "022      package_source refused, naming git archive"
fi
rm -f "$build"/*.tar.gz "$build"/*.tar.Z "$build"/*.tar.bz2 "$build"/*.tar.xz

# The folder is left with the deb target's package, as the package workflow leaves it.
rm -f "$build"/*.deb
(cd "$build" && umask 022 && timeout "$limit" cmake --build . --target deb) > "$work/log" 2>&1 ||
  { echo "the deb target failed at the end: $(tail -n 3 "$work/log")"; failures=$((failures + 1)); }
((failures == 0)) || { echo "$failures cell(s) wrong"; exit 1; }
echo "every package route: ok"
