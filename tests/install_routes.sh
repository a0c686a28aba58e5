#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every install route a packager or an administrator takes, from the build folder $1 (built, its
# prefix /usr/local): a prefix absolute or relative, with a blank or a ';', DESTDIR absolute or
# relative, both, umask 022 and 077, a folder of mode 0700 on the way, a staged install beside a
# real one. After each install: the four files, their modes, every folder it made 0755, the
# folder that was there with its mode; after each uninstall: nothing of it left. Each command is
# bounded in time, so a hang fails its case. Prints one line a case; exits 1 if any failed.
# As root, also root and another user installing from the same build folder, in both orders.
set -uo pipefail
build=$(cd "$1" && pwd)
limit=60
files=(bin/selection-sort-practice share/man/man1/selection-sort-practice.1.gz
  share/doc/selection-sort-practice/copyright share/doc/selection-sort-practice/changelog.gz)
failures=0
work=$(mktemp -d)
chmod 755 "$work"  # for the other user below
trap 'rm -rf "$work"' EXIT

report() {  # report CASE OUTCOME
  printf '%-44s %s\n' "$1" "$2"
  [[ $2 == ok* ]] || failures=$((failures + 1))
}

# installed ROOT: the four files are under ROOT, the program 0755 and the rest 0644.
installed() {
  local file mode
  for file in "${files[@]}"; do
    [[ -f $1/$file ]] || { echo "missing $1/$file"; return 1; }
    mode=$(stat -c %a "$1/$file")
    [[ $file == bin/* && $mode == 755 || $file != bin/* && $mode == 644 ]] ||
      { echo "$file has mode $mode"; return 1; }
  done
}

# route NAME UMASK DESTDIR PREFIX ROOT: installs with DESTDIR (empty: none) and --prefix PREFIX
# from a new folder under umask UMASK, checks the files are under ROOT (relative to that folder)
# and every folder made is 0755, then uninstalls and checks that nothing is left. A % in DESTDIR,
# PREFIX or ROOT stands for the absolute path of that folder.
route() {
  local name=$1 mask=$2
  local place="$work/${name// /-}-$mask"
  local destdir=${3//%/$place} prefix=${4//%/$place} root=${5//%/$place}
  mkdir -p "$place"
  # A folder that was there before, of mode 0700, which the install may use but not change.
  mkdir -m 0700 "$place/private"
  local outcome=ok
  if ! (cd "$place" && umask "$mask" && DESTDIR=$destdir timeout "$limit" \
    cmake --install "$build" --prefix "$prefix" > "$place.log" 2>&1); then
    outcome="install failed: $(tail -n 3 "$place.log" | tr '\n' ' ')"
  elif ! why=$(installed "$place/$root"); then
    outcome="install: $why"
  elif [[ $(stat -c %a "$place/private") != 700 ]]; then
    outcome="the folder that was there is now $(stat -c %a "$place/private")"
  elif made=$(find "$place" -mindepth 1 -path "$place/private" -prune -o -type d ! -perm 0755 \
    -printf '%m %p ' | grep .); then
    outcome="folders not 0755: $made"
  elif ! (cd "$place" && DESTDIR=$destdir timeout "$limit" \
    cmake -DPREFIX="$prefix" -P "$build/uninstall.cmake" > "$place.log" 2>&1); then
    outcome="uninstall failed: $(tail -n 3 "$place.log" | tr '\n' ' ')"
  elif left=$(find "$place" -mindepth 1 ! -path "$place/private" | grep .); then
    outcome="left after the uninstall: $(echo $left)"
  fi
  report "$name (umask $mask)" "$outcome"
}

route "absolute prefix" 022 "" "%/usr" "usr"
route "absolute prefix" 077 "" "%/usr" "usr"
route "relative prefix" 077 "" "stage" "stage"
route "relative prefix" 022 "" "./stage/local" "stage/local"
route "absolute DESTDIR" 077 "%/root" /usr/local "root/usr/local"
route "relative DESTDIR" 022 "stage-rel" /usr/local "stage-rel/usr/local"
route "relative DESTDIR" 077 "stage-rel/" /opt/ssp "stage-rel/opt/ssp"
route "both relative" 077 "dd" "prefix" "dd%/prefix"
route "a prefix with a blank" 077 "" "%/with a blank" "with a blank"
route "a 0700 folder on the way" 077 "" "%/private/p" "private/p"
route "a '..' with no link" 022 "" "%/private/../p" "p"

# A path whose install could not be undone is refused before anything is copied, with MESSAGE,
# and the folder is left as it was (but for the link a case makes first).
refused() {
  local name=$1 destdir=$2 message=$4
  local place="$work/refused-${name//[^a-zA-Z]/-}"
  local prefix=${3//%/$place}
  mkdir -p "$place"
  if [[ $name == *link* ]]; then
    mkdir -p "$place/elsewhere/deep"
    ln -s elsewhere/deep "$place/lnk"
  fi
  local outcome=ok
  if (cd "$place" && DESTDIR=$destdir timeout "$limit" \
    cmake --install "$build" --prefix "$prefix" > "$place.log" 2>&1); then
    outcome="installed"
  elif ! tr -s ' \n' ' ' < "$place.log" | grep -qF "$message"; then
    outcome="no message: $(tail -n 3 "$place.log" | tr '\n' ' ')"
  elif left=$(find "$place" -mindepth 1 ! -path "$place/lnk" ! -path "$place/elsewhere" \
    ! -path "$place/elsewhere/deep" | grep .); then
    outcome="refused, but left $(echo $left)"
  fi
  report "$name: refused" "$outcome"
}
refused "a ';' in the prefix" "" "%/a;b" "a ';' in the prefix"
refused "a ';' in DESTDIR" "x;y" /usr/local "a ';' in DESTDIR"
refused "a '[' in the prefix" "" "%/x[y" "a '[' in the prefix"
refused "a ']' in DESTDIR" "x]y" /usr/local "a ']' in DESTDIR"
refused "a '..' after a link" "" "%/lnk/../p" "comes after a link"

# The root folder as the prefix, into a DESTDIR: the files and the folders made are those under
# DESTDIR itself, not under the current folder.
route "the root folder as prefix" 077 "%/dd" / "dd"

# A staged install beside a real one into the same prefix: the staged uninstall removes the staged
# files only.
staged() {
  local place="$work/staged" outcome=ok
  mkdir -p "$place"
  (cd "$place" && timeout "$limit" cmake --install "$build" --prefix "$place/real" &&
    DESTDIR=$place/stage timeout "$limit" cmake --install "$build" --prefix "$place/real" &&
    DESTDIR=$place/stage timeout "$limit" cmake -DPREFIX="$place/real" \
      -P "$build/uninstall.cmake") > "$place.log" 2>&1 || outcome="failed: $(tail -n 3 "$place.log")"
  if [[ $outcome == ok ]]; then
    if ! why=$(installed "$place/real"); then
      outcome="the real install lost: $why"
    elif [[ -e $place/stage ]]; then
      outcome="left in the stage: $(find "$place/stage" | tr '\n' ' ')"
    elif ! (cd "$place" && timeout "$limit" cmake -DPREFIX="$place/real" \
      -P "$build/uninstall.cmake" > "$place.log" 2>&1) || [[ -e $place/real ]]; then
      outcome="the real uninstall: $(tail -n 3 "$place.log")"
    fi
  fi
  report "staged beside real, staged uninstall first" "$outcome"
}
staged

# Into a prefix that other programs share: the uninstall leaves their files, and the folders
# that hold them, as they were: those that were there before the install, and those the install
# made and another program put a file in since.
beside() {
  local place="$work/beside" outcome=ok
  mkdir -p "$place/usr/bin"
  echo other > "$place/usr/bin/other-program"
  if ! (cd "$place" && timeout "$limit" cmake --install "$build" --prefix "$place/usr") \
    > "$place.log" 2>&1; then
    report "beside other programs' files" "install failed: $(tail -n 3 "$place.log" | tr '\n' ' ')"
    return
  fi
  echo other > "$place/usr/share/man/man1/other-program.1"
  local expected
  expected=$(printf '%s\n' . ./usr ./usr/bin ./usr/bin/other-program ./usr/share \
    ./usr/share/man ./usr/share/man/man1 ./usr/share/man/man1/other-program.1)
  if ! (cd "$place" && timeout "$limit" cmake -DPREFIX="$place/usr" -P "$build/uninstall.cmake") \
    > "$place.log" 2>&1; then
    outcome="uninstall failed: $(tail -n 3 "$place.log" | tr '\n' ' ')"
  elif [[ $(cd "$place" && find . | sort) != "$expected" ]]; then
    outcome="left: $(cd "$place" && find . | sort | tr '\n' ' ')"
  fi
  report "beside other programs' files" "$outcome"
}
beside

# An uninstall leaves what is no longer the install's, each with a line that says so: a file
# changed since, and files reached through a folder that was swapped for a link to another
# (with the same contents as the install's, so that only the path tells them apart).
left_on_purpose() {
  local place="$work/left" outcome=ok
  local prefix="$place/p" victim="$place/victim"
  mkdir -p "$place"
  if ! (cd "$place" && timeout "$limit" cmake --install "$build" --prefix "$prefix") \
    > "$place.log" 2>&1; then
    report "files no longer the install's are left" "install failed: $(tail -n 3 "$place.log")"
    return
  fi
  echo "changed by hand" >> "$prefix/share/man/man1/selection-sort-practice.1.gz"
  mkdir -p "$victim"
  cp "$prefix/share/doc/selection-sort-practice/"* "$victim/"
  mv "$prefix/share/doc" "$prefix/share/doc.old"
  mkdir "$prefix/share/doc"
  ln -s "$victim" "$prefix/share/doc/selection-sort-practice"
  if ! (cd "$place" && timeout "$limit" cmake -DPREFIX="$prefix" -P "$build/uninstall.cmake") \
    > "$place.log" 2>&1; then
    outcome="uninstall failed: $(tail -n 3 "$place.log" | tr '\n' ' ')"
  elif [[ -e $prefix/bin/selection-sort-practice ]]; then
    outcome="the program was not removed"
  elif [[ ! -f $prefix/share/man/man1/selection-sort-practice.1.gz ]] ||
    ! grep -q 'has changed since the install' "$place.log"; then
    outcome="the changed manual page: $(tr '\n' ' ' < "$place.log")"
  elif [[ ! -f $victim/copyright || ! -f $victim/changelog.gz ]] ||
    ! grep -q 'now leads to' "$place.log"; then
    outcome="files through the link: $(ls "$victim" | tr '\n' ' '); $(tr '\n' ' ' < "$place.log")"
  fi
  report "files no longer the install's are left" "$outcome"
}
left_on_purpose

# An uninstall that may not remove a file fails, names it and why, and keeps the record, so
# that the same uninstall run again by someone who may finishes the work. Where this is not
# root, a folder of the install made read-only; as root, the uninstall run by another user.
no_right() {
  local place="$work/no-right" outcome=ok
  local prefix="$place/p"
  mkdir -p "$place" && chmod 755 "$place"
  local runner=()
  if ((EUID == 0)); then
    local runuser
    runuser=$(command -v runuser || echo /usr/sbin/runuser)
    if ! id nobody > /dev/null 2>&1 || [[ ! -x $runuser ]] ||
      ! "$runuser" -u nobody -- test -r "$build/cmake_install.cmake"; then
      report "an uninstall without the right to" "ok: skipped, needs a user who can read $build"
      return
    fi
    runner=("$runuser" -u nobody --)
  fi
  if ! (cd "$place" && timeout "$limit" cmake --install "$build" --prefix "$prefix") \
    > "$place.log" 2>&1; then
    report "an uninstall without the right to" "install failed: $(tail -n 3 "$place.log")"
    return
  fi
  ((EUID == 0)) || chmod 555 "$prefix/bin"
  if (cd "$place" && timeout "$limit" "${runner[@]}" cmake -DPREFIX="$prefix" \
    -P "$build/uninstall.cmake") > "$place.log" 2>&1; then
    outcome="the uninstall said it succeeded"
  elif ! tr -s ' \n' ' ' < "$place.log" | grep -q "bin/selection-sort-practice: Permission denied" ||
    ! tr -s ' \n' ' ' < "$place.log" | grep -q "as the user who installed"; then
    outcome="no reason given: $(tr '\n' ' ' < "$place.log")"
  elif [[ ! -f $prefix/bin/selection-sort-practice ]]; then
    outcome="the program is gone"
  else
    chmod 755 "$prefix/bin"
    if ! (cd "$place" && timeout "$limit" cmake -DPREFIX="$prefix" \
      -P "$build/uninstall.cmake") > "$place.log" 2>&1; then
      outcome="the second uninstall failed: $(tail -n 3 "$place.log" | tr '\n' ' ')"
    elif [[ -e $prefix ]]; then
      outcome="left after the second uninstall: $(find "$prefix" | tr '\n' ' ')"
    fi
  fi
  report "an uninstall without the right to" "$outcome"
}
no_right

# An install that stops half way is undone by its uninstall: one that finds a file where it must
# make a folder stops before it copies, and one that may not write into a folder of its own
# stops after the files before it (where this is not root, which may write anywhere). Each
# failure says how to undo it; the uninstall removes what it wrote and the folders it made, and
# leaves what was in the way.
half_way() {
  local name=$1 in_the_way=$2 kind=$3
  local place="$work/half-way-$kind" outcome=ok
  local prefix="$place/p"
  if [[ $kind == read-only ]] && ((EUID == 0)); then
    report "$name" "ok: skipped, root may write into a read-only folder"
    return
  fi
  mkdir -p "$(dirname "$prefix/$in_the_way")"
  if [[ $kind == file ]]; then
    echo "in the way" > "$prefix/$in_the_way"
  else
    mkdir -m 0555 "$prefix/$in_the_way"
  fi
  local before
  before=$(cd "$place" && find . | sort)
  if (cd "$place" && timeout "$limit" cmake --install "$build" --prefix "$prefix") \
    > "$place.log" 2>&1; then
    outcome="the install went through"
  elif ! tr -s ' \n' ' ' < "$place.log" | grep -q 'uninstall.cmake.*removes what it wrote'; then
    outcome="the failure says not how to undo it: $(tail -n 3 "$place.log" | tr '\n' ' ')"
  elif ! (cd "$place" && timeout "$limit" cmake -DPREFIX="$prefix" \
    -P "$build/uninstall.cmake") > "$place.log" 2>&1; then
    outcome="uninstall failed: $(tail -n 3 "$place.log" | tr '\n' ' ')"
  elif [[ $(cd "$place" && find . | sort) != "$before" ]]; then
    outcome="not as before: $(diff <(echo "$before") <(cd "$place" && find . | sort) | tr '\n' ' ')"
  fi
  report "$name" "$outcome"
}
half_way "stopped before copying, undone" share/doc/selection-sort-practice file
half_way "stopped after the program, undone" share/doc/selection-sort-practice read-only

# Root and a user from one build folder the user owns, as `sudo cmake --install` and a user's
# --prefix ~/.local: each uninstall removes its own install, in either order. Root's PATH has
# runuser (in /usr/sbin); a user's need not, and these cases are root's alone.
runuser=$(command -v runuser || echo /usr/sbin/runuser)
if ((EUID != 0)); then
  report "root and a user, both orders" "ok: skipped, needs root"
elif ! id nobody > /dev/null 2>&1 || [[ ! -x $runuser ]]; then
  report "root and a user, both orders" "ok: skipped, needs the user nobody and runuser"
elif ! "$runuser" -u nobody -- test -r "$build/cmake_install.cmake"; then
  report "root and a user, both orders" "ok: skipped, the user nobody cannot read $build"
else
  as_user() { "$runuser" -u nobody -- "$@"; }
  both_orders() {
    local first=$1
    local outcome=ok users="$work/user-$first" owner
    owner=$(stat -c %u "$build")
    mkdir -p "$users" && chown nobody "$users" && chown -R nobody "$build"
    local system="$work/system-$first"
    local log="$work/both-$first.log"
    {
      if [[ $first == root ]]; then
        timeout "$limit" cmake --install "$build" --prefix "$system" &&
          as_user timeout "$limit" cmake --install "$build" --prefix "$users/.local"
      else
        as_user timeout "$limit" cmake --install "$build" --prefix "$users/.local" &&
          timeout "$limit" cmake --install "$build" --prefix "$system"
      fi
    } > "$log" 2>&1 || outcome="install failed: $(tail -n 3 "$log" | tr '\n' ' ')"
    if [[ $outcome == ok ]]; then
      if ! why=$(installed "$system") || ! why=$(installed "$users/.local"); then
        outcome=$why
      fi
    fi
    if [[ $outcome == ok ]]; then
      { as_user timeout "$limit" cmake -DPREFIX="$users/.local" -P "$build/uninstall.cmake" &&
        timeout "$limit" cmake -DPREFIX="$system" -P "$build/uninstall.cmake"; } > "$log" 2>&1 ||
        outcome="uninstall failed: $(tail -n 3 "$log" | tr '\n' ' ')"
      [[ -e $system || -e $users/.local ]] && outcome="left: $(find "$system" "$users/.local" 2> /dev/null | tr '\n' ' ')"
    fi
    chown -R "$owner" "$build"
    report "root and a user, $first first" "$outcome"
  }
  both_orders root
  both_orders user
fi

if ((failures)); then
  echo "$failures route(s) failed"
  exit 1
fi
echo "every route: ok"
