#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every install route a packager, an administrator or a user takes, from the build folder $1
# (built, its prefix /usr/local), and every way its uninstall can be misled or fail, each case
# under umask 022 and under 077 (and one under 002). Each case works in a folder of its own;
# after each install, the eight files, their modes, every folder made 0755 and a folder that was
# there keeping its mode; after each uninstall, what it should have removed gone, what it should
# have left there, and every other folder (the other cases' and /usr/local) listed as before.
# Each command is bounded in time, so a hang fails its case. Prints one line a case; exits 1 if
# any failed. `--group NAME` runs one group of cases alone (paths, uninstall, interrupted, builds,
# users), so that the test command can run each group beside the other tests. As root, also the
# cases of root and another user (nobody) sharing a build folder or a prefix. Where $2 names a folder, a second build folder is configured and built there for
# the cases of two build folders installing into one prefix and of a '[' in a build folder's
# path (skipped without it).
set -uo pipefail
build_only=false
group=""
if [[ ${1:-} == --build-only ]]; then
  build_only=true
  shift
elif [[ ${1:-} == --group ]]; then
  group=$2
  shift 2
fi
# in_group NAME: whether the cases of the group NAME run (all of them without --group).
in_group() { [[ -z $group || $group == "$1" ]]; }
# The race's rounds for each of its places: all of them where SSP_ROUTES_FULL is set (CI), a
# fifth in the test command, which still loses in its first round without its check.
race_rounds=4
[[ -z ${SSP_ROUTES_FULL:-} ]] || race_rounds=20
case $group in
  "" | paths | uninstall | interrupted | builds | users) ;;
  *)
    echo "install_routes.sh: no group $group (paths, uninstall, interrupted, builds, users)" >&2
    exit 2
    ;;
esac
build=$(cd "$1" && pwd)
second=${2:+$(realpath -m -- "$2")}
bracketed=${second:+$second/ssp[1]/build}  # a build folder whose path has a '['
embedded=${second:+$second/embedded}  # a parent project that takes this one in
limit=60

# build_another FOLDER LOG: configures (once) and builds the program in FOLDER from this build
# folder's sources, with its generator, compiler and toolchain.
build_another() {
  local source generator compiler toolchain
  cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
  source=$(cached CMAKE_HOME_DIRECTORY)
  generator=$(cached CMAKE_GENERATOR)
  compiler=$(cached CMAKE_CXX_COMPILER)
  toolchain=$(cached CMAKE_TOOLCHAIN_FILE)
  { [[ -f $1/cmake_install.cmake ]] || timeout 300 cmake -S "$source" -B "$1" -G "$generator" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$compiler" \
    ${toolchain:+-DCMAKE_TOOLCHAIN_FILE="$toolchain"} -DBUILD_TESTING=OFF \
    -DSSP_BUILD_BENCHMARKS=OFF; } > "$2" 2>&1 && timeout 600 cmake --build "$1" >> "$2" 2>&1
}

# build_embedded FOLDER LOG: a parent project in FOLDER/parent that takes this one in with
# add_subdirectory, with SSP_INSTALL on, and installs a program and a document of its own (its
# documents' folder GNUInstallDirs' own); configured (once) and built in FOLDER/build, as
# MinSizeRel, so that its program is not byte for byte the build folder's (for a re-install).
build_embedded() {
  local source generator compiler toolchain
  cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
  source=$(cached CMAKE_HOME_DIRECTORY)
  generator=$(cached CMAKE_GENERATOR)
  compiler=$(cached CMAKE_CXX_COMPILER)
  toolchain=$(cached CMAKE_TOOLCHAIN_FILE)
  mkdir -p "$1/parent"
  printf '#!/bin/sh\necho parent\n' > "$1/parent/parent_tool"
  echo "the parent's own" > "$1/parent/README.parent"
  printf '%s\n' 'cmake_minimum_required(VERSION 3.25)' 'project(parent LANGUAGES CXX)' \
    'include(GNUInstallDirs)' "add_subdirectory([==[$source]==] ssp)" \
    'install(PROGRAMS parent_tool DESTINATION ${CMAKE_INSTALL_BINDIR})' \
    'install(FILES README.parent DESTINATION ${CMAKE_INSTALL_DOCDIR})' > "$1/parent/CMakeLists.txt"
  { [[ -f $1/build/cmake_install.cmake ]] || timeout 300 cmake -S "$1/parent" -B "$1/build" \
    -G "$generator" -DCMAKE_BUILD_TYPE=MinSizeRel -DCMAKE_CXX_COMPILER="$compiler" \
    ${toolchain:+-DCMAKE_TOOLCHAIN_FILE="$toolchain"} -DSSP_INSTALL=ON; } > "$2" 2>&1 &&
    timeout 600 cmake --build "$1/build" >> "$2" 2>&1
}

# With --build-only, the other build folders are made and nothing else: the test command makes
# them while it builds, so that no compiler runs beside the timed tests.
if $build_only; then
  if ! build_another "$second" "$second.log" || ! build_another "$bracketed" "$second.log" ||
    ! build_embedded "$embedded" "$second.log"; then
    tail -n 20 "$second.log"
    exit 1
  fi
  exit 0
fi
files=(bin/selection-sort-practice bin/selection-sort-practice-show-passes
  bin/selection-sort-practice-doubling-table share/man/man1/selection-sort-practice.1.gz
  share/man/man1/selection-sort-practice-show-passes.1.gz
  share/man/man1/selection-sort-practice-doubling-table.1.gz
  share/doc/selection-sort-practice/copyright share/doc/selection-sort-practice/changelog.gz)
home=share/selection-sort-practice  # the install's own folder: its record and its uninstall
failures=0
work=$(mktemp -d)
logs=$(mktemp -d)
chmod 755 "$work"  # for the other user below
# A case stopped half way may leave its small file system mounted.
unmount_cases() { grep -o " $work/[^ ]*" /proc/mounts | xargs -r umount 2> /dev/null; }
trap 'unmount_cases; rm -rf "$work" "$logs"' EXIT
mask=022
me=$(id -un)

runuser=""
if ((EUID == 0)); then
  runuser=$(command -v runuser || echo /usr/sbin/runuser)
  if ! id nobody > /dev/null 2>&1 || [[ ! -x $runuser ]]; then
    runuser=""
  elif ! "$runuser" -u nobody -- test -r "$build/cmake_install.cmake"; then
    runuser=""
  fi
fi
nobody=("$runuser" -u nobody --)  # a command's words, to run it as nobody
# needs_nobody CASE: whether the cases that need root and another user can run; if not, says so.
needs_nobody() {
  [[ -n $runuser ]] && return 0
  if ((EUID != 0)); then
    report "$1" "ok: skipped, needs root"
  else
    report "$1" "ok: skipped, needs the user nobody, runuser, and $build readable to nobody"
  fi
  return 1
}

report() {  # report CASE OUTCOME
  printf '%-58s %-6s %s\n' "$1" "$mask" "$2"
  [[ $2 == ok* ]] || failures=$((failures + 1))
}

# listing DIR...: every entry under each DIR, with its kind, mode, owner, size and contents' hash
# or link, sorted, so that two listings differ where anything in them changed.
listing() {
  local dir
  for dir; do
    [[ -e $dir ]] || continue
    find "$dir" -printf '%y %m %u %s %p -> %l\n' 2> /dev/null
    find "$dir" -type f -readable -exec sha256sum {} + 2> /dev/null
  done | sort
}
# The neighbours of a case: every other case's folder, and the folders of the prefix a root
# install takes by default, which no case here names.
neighbours() {  # neighbours PLACE
  local folder
  for folder in /usr/local /usr/local/bin /usr/local/share /usr/local/share/man/man1 \
    /usr/local/share/doc; do
    [[ -d $folder ]] && find "$folder" -maxdepth 1 -printf '%y %m %u %p -> %l\n'
  done
  find "$work" -mindepth 1 -maxdepth 1 ! -path "$1" -print0 |
    while IFS= read -r -d '' other; do listing "$other"; done
}
# differences BEFORE AFTER: the first lines in which two listings differ, on one line.
differences() { diff <(echo "$1") <(echo "$2") | grep '^[<>]' | head -n 5 | tr '\n' ' '; }
# unchanged BEFORE PLACE: empty where the neighbours of PLACE are listed as BEFORE, else the
# difference.
unchanged() { differences "$1" "$(neighbours "$2")"; }

# installed ROOT: the eight files are under ROOT, the programs 0755 and the rest 0644.
installed() {
  local file mode
  for file in "${files[@]}"; do
    [[ -f $1/$file ]] || { echo "missing $1/$file"; return 1; }
    mode=$(stat -c %a "$1/$file")
    [[ $file == bin/* && $mode == 755 || $file != bin/* && $mode == 644 ]] ||
      { echo "$file has mode $mode"; return 1; }
  done
}

# said LOG TEXT: whether the log holds TEXT, however CMake wrapped its lines.
said() { tr -s ' \n' ' ' < "$1" | grep -qF -- "$2"; }
last_lines() { tail -n 4 "$1" | tr '\n' ' '; }
# built CASE BUILDER FOLDER LOG: whether the other build folder FOLDER is there and built (by the
# function BUILDER); where not, reports CASE as skipped or failed.
built() {
  local name=$1 builder=$2 folder=$3 log=$4
  if [[ -z $folder ]]; then
    report "$name" "ok: skipped, no second build folder named"
    return 1
  fi
  if ! "$builder" "$folder" "$log"; then
    report "$name" "the other build failed: $(last_lines "$log")"
    return 1
  fi
}

# install_into PLACE LOG DESTDIR PREFIX: installs from the build folder (or the one $from names),
# in PLACE, under the umask.
install_into() {
  local place=$1 log=$2 destdir=$3 prefix=$4
  (cd "$place" && umask "$mask" && DESTDIR=$destdir timeout "$limit" \
    cmake --install "${from:-$build}" --prefix "$prefix") > "$log" 2>&1
}
uninstall_from_build() {  # PLACE LOG DESTDIR PREFIX [USER COMMAND PREFIX...]
  local place=$1 log=$2 destdir=$3 prefix=$4
  shift 4
  (cd "$place" && DESTDIR=$destdir timeout "$limit" "$@" cmake -DPREFIX="$prefix" \
    -P "$build/uninstall.cmake") > "$log" 2>&1
}

# route NAME DESTDIR PREFIX ROOT: installs with DESTDIR (empty: none) and --prefix PREFIX from a
# new folder, checks the files are under ROOT (relative to that folder) and every folder made is
# 0755, then uninstalls (a staged install by the uninstall in the stage, the others by the build
# folder's, told the prefix) and checks that the folder is as it was. A % in DESTDIR, PREFIX
# or ROOT stands for the absolute path of that folder.
route() {
  local name=$1
  local place="$work/${name//[^a-zA-Z0-9]/-}-$mask" log="$logs/${name//[^a-zA-Z0-9]/-}-$mask"
  local destdir=${2//%/$place} prefix=${3//%/$place} root=${4//%/$place}
  mkdir -p "$place"
  # A folder that was there before, of mode 0700, which the install may use but not change.
  mkdir -m 0700 "$place/private"
  local before around why made outcome=ok
  before=$(listing "$place")
  around=$(neighbours "$place")
  if ! install_into "$place" "$log" "$destdir" "$prefix"; then
    outcome="install failed: $(last_lines "$log")"
  elif ! why=$(installed "$place/$root"); then
    outcome="install: $why"
  elif [[ $(stat -c %a "$place/private") != 700 ]]; then
    outcome="the folder that was there is now $(stat -c %a "$place/private")"
  elif made=$(find "$place" -mindepth 1 -path "$place/private" -prune -o -type d ! -perm 0755 \
    -printf '%m %p ' | grep .); then
    outcome="folders not 0755: $made"
  elif ! if [[ -n $destdir ]]; then
    # A staged install by the uninstall it put in the stage, which needs no DESTDIR.
    local staged_home
    staged_home=$(find "$place" -path "*/$home" -type d)
    (cd / && timeout "$limit" cmake -P "$staged_home/uninstall.cmake") > "$log" 2>&1
  else
    uninstall_from_build "$place" "$log" "" "$prefix"
  fi; then
    outcome="uninstall failed: $(last_lines "$log")"
  elif [[ $(listing "$place") != "$before" ]]; then
    outcome="not as before the install: $(differences "$before" "$(listing "$place")")"
  elif why=$(unchanged "$around" "$place") && [[ -n $why ]]; then
    outcome="changed beside it: $why"
  fi
  report "$name" "$outcome"
}

# refused NAME DESTDIR PREFIX MESSAGE: a path whose install could not be undone is refused before
# anything is copied, with MESSAGE, and the folder is left as it was (after the function $setup
# names, if any, made what the case needs in it). A % in PREFIX or MESSAGE stands for the
# absolute path of that folder.
refused() {
  local name=$1 destdir=$2
  local place="$work/refused-${name//[^a-zA-Z]/-}-$mask" log="$logs/refused-${name//[^a-zA-Z]/-}"
  local prefix=${3//%/$place} message=${4//%/$place}
  mkdir -p "$place"
  [[ -z ${setup:-} ]] || (cd "$place" && "$setup")
  local why
  why=$(refusal "$place" "$log" "$destdir" "$prefix" "$message")
  report "$name: refused" "${why:-ok}"
}

# refusal PLACE LOG DESTDIR PREFIX MESSAGE: an install from PLACE that must be refused with
# MESSAGE, leaving PLACE as it was; prints what went otherwise, or nothing.
refusal() {
  local place=$1 log=$2 destdir=$3 prefix=$4 message=$5 before
  before=$(listing "$place")
  if install_into "$place" "$log" "$destdir" "$prefix"; then
    echo "installed"
  elif ! said "$log" "$message"; then
    echo "no message: $(last_lines "$log")"
  elif [[ $(listing "$place") != "$before" ]]; then
    echo "refused, but changed: $(differences "$before" "$(listing "$place")")"
  fi
}

a_link() { mkdir -p elsewhere/deep && ln -s elsewhere/deep lnk; }
a_group_writable_folder() { mkdir gw && chmod 775 gw; }
a_world_writable_folder() { mkdir ww && chmod 777 ww; }
# A link of root's, whose own path seems safe, into a folder its group may write.
a_link_into_a_group_writable_folder() { mkdir -p gw/real && chmod 775 gw && ln -s gw/real lnk; }
a_folder_an_acl_lets_another_user_write() { mkdir acl && setfacl -m u:nobody:rwx acl; }
a_file_in_the_way() { mkdir q && echo "in the way" > q/share; }

# A staged install beside a real one into the same prefix: the staged uninstall removes the staged
# files only. Told a prefix with no install, the build folder's uninstall removes nothing and says
# how to name the prefix.
staged() {
  local place="$work/staged-$mask" log="$logs/staged-$mask" outcome=ok why
  mkdir -p "$place"
  if ! install_into "$place" "$log" "" "$place/real" ||
    ! install_into "$place" "$log" "$place/stage" "$place/real" ||
    ! uninstall_from_build "$place" "$log" "$place/stage" "$place/real"; then
    outcome="failed: $(last_lines "$log")"
  elif ! why=$(installed "$place/real"); then
    outcome="the real install lost: $why"
  elif [[ -e $place/stage ]]; then
    outcome="left in the stage: $(find "$place/stage" | tr '\n' ' ')"
  elif uninstall_from_build "$place" "$log" "" "$place/other" ||
    ! said "$log" "no install into $place/other without DESTDIR" ||
    ! said "$log" "cmake -DPREFIX=DIR -P $build/uninstall.cmake"; then
    outcome="a prefix with no install: $(last_lines "$log")"
  elif ! uninstall_from_build "$place" "$log" "" "$place/real" || [[ -e $place/real ]]; then
    outcome="the real uninstall: $(last_lines "$log")"
  fi
  report "staged beside real, staged uninstall first" "$outcome"
}

# A package's staging (SSP_STAGING_A_PACKAGE in the environment, as CPack's run sets it): the
# stage holds the eight files and their folders alone.
package_staging() {
  local place="$work/package-staging-$mask" log="$logs/package-staging-$mask" outcome=ok why
  mkdir -p "$place"
  if ! SSP_STAGING_A_PACKAGE=1 install_into "$place" "$log" "$place/stage" /usr; then
    outcome="install failed: $(last_lines "$log")"
  elif ! why=$(installed "$place/stage/usr"); then
    outcome="install: $why"
  elif [[ -e $place/stage/usr/$home ]]; then
    outcome="a record in the stage: $(ls "$place/stage/usr/$home" | tr '\n' ' ')"
  elif [[ $(find "$place/stage" -type f | wc -l) != "${#files[@]}" ]]; then
    outcome="more in the stage: $(find "$place/stage" -type f | tr '\n' ' ')"
  fi
  report "a package's staging, with no record" "$outcome"
}

# Into a prefix that other programs share: the uninstall leaves their files, and the folders
# that hold them, as they were: those that were there before the install, and those the install
# made and another program put a file in since.
beside() {
  local place="$work/beside-$mask" log="$logs/beside-$mask" outcome=ok around why
  mkdir -p "$place/usr/bin"
  echo other > "$place/usr/bin/other-program"
  around=$(neighbours "$place")
  if ! install_into "$place" "$log" "" "$place/usr"; then
    report "beside other programs' files" "install failed: $(last_lines "$log")"
    return
  fi
  echo other > "$place/usr/share/man/man1/other-program.1"
  local expected
  expected=$(printf '%s\n' . ./usr ./usr/bin ./usr/bin/other-program ./usr/share \
    ./usr/share/man ./usr/share/man/man1 ./usr/share/man/man1/other-program.1)
  if ! uninstall_from_build "$place" "$log" "" "$place/usr"; then
    outcome="uninstall failed: $(last_lines "$log")"
  elif [[ $(cd "$place" && find . | sort) != "$expected" ]]; then
    outcome="left: $(cd "$place" && find . | sort | tr '\n' ' ')"
  elif why=$(unchanged "$around" "$place") && [[ -n $why ]]; then
    outcome="changed beside it: $why"
  fi
  report "beside other programs' files" "$outcome"
}

# fake_dpkg DIR OWNED [UNSURE]: a dpkg-query in DIR that answers -S for any number of paths as
# dpkg does: "fake-package: PATH" for the path OWNED, no package (status 1) for every other, and
# for the path UNSURE an error with status 2, as on a damaged status file.
fake_dpkg() {
  mkdir -p "$1"
  printf '#!/bin/sh
shift
status=0
for path; do
  if [ "$path" = "%s" ]; then
    echo "fake-package: $path"
  elif [ "$path" = "%s" ]; then
    echo "dpkg-query: error: parsing file status" >&2
    exit 2
  else
    echo "dpkg-query: no path found matching pattern $path" >&2
    status=1
  fi
done
exit $status
' "$2" "${3:-}" > "$1/dpkg-query"
  chmod 755 "$1/dpkg-query"
}

# An uninstall leaves what is no longer the install's, each with a line that says so: a file
# changed since, files reached through a folder that was swapped for a link to another (with the
# same contents as the install's, so that only the path tells them apart), and a file a Debian
# package owns now (dpkg-query answering as dpkg would).
left_on_purpose() {
  local place="$work/left-$mask" log="$logs/left-$mask" outcome=ok around why
  local prefix="$place/p" victim="$place/victim" fake="$place/fake-dpkg"
  mkdir -p "$place" "$victim" "$fake"
  fake_dpkg "$fake" "$prefix/bin/selection-sort-practice"
  if ! PATH="$fake:$PATH" install_into "$place" "$log" "" "$prefix"; then
    report "files no longer the install's are left" "install failed: $(last_lines "$log")"
    return
  fi
  cp "$prefix/share/doc/selection-sort-practice/"* "$victim/"
  around=$(neighbours "$place"; listing "$victim")
  echo "changed by hand" >> "$prefix/share/man/man1/selection-sort-practice.1.gz"
  mv "$prefix/share/doc" "$prefix/share/doc.old"
  mkdir "$prefix/share/doc"
  ln -s "$victim" "$prefix/share/doc/selection-sort-practice"
  if ! PATH="$fake:$PATH" uninstall_from_build "$place" "$log" "" "$prefix"; then
    outcome="uninstall failed: $(last_lines "$log")"
  elif [[ ! -f $prefix/bin/selection-sort-practice ]] ||
    ! said "$log" "the package fake-package now owns it"; then
    outcome="the file a package owns: $(last_lines "$log")"
  elif [[ ! -f $prefix/share/man/man1/selection-sort-practice.1.gz ]] ||
    ! said "$log" 'has changed since the install'; then
    outcome="the changed manual page: $(last_lines "$log")"
  elif [[ ! -f $victim/copyright || ! -f $victim/changelog.gz ]] || ! said "$log" 'now leads to'; then
    outcome="files through the link: $(ls "$victim" | tr '\n' ' '); $(last_lines "$log")"
  elif [[ -e $prefix/$home ]]; then
    outcome="the install's record is still there"
  elif why=$(differences "$around" "$(neighbours "$place"; listing "$victim")") &&
    [[ -n $why ]]; then
    outcome="changed beside it: $why"
  fi
  report "files no longer the install's are left" "$outcome"
}

# dpkg-query is believed only when it is sure: a stand-in that fails (status 2, as on a damaged
# status file) leaves every file, each with a line, and the uninstall fails and keeps the record;
# once it answers again, the same uninstall removes them. A stand-in that knows the program only
# by its real path (the prefix reached through a link, as /bin is through /usr/bin) keeps it. An
# install that would write over a file a package owns is refused before anything is copied.
dpkg_unsure() {
  local place="$work/dpkg-$mask" log="$logs/dpkg-$mask" outcome=ok
  local real="$place/real" prefix="$place/link/usr" fake="$place/fake-dpkg"
  mkdir -p "$real" "$fake"
  ln -s real "$place/link"
  printf '#!/bin/sh
echo "dpkg-query: error: parsing file status" >&2
exit 2
' > "$fake/dpkg-query"
  chmod 755 "$fake/dpkg-query"
  if ! install_into "$place" "$log" "" "$prefix"; then
    outcome="install failed: $(last_lines "$log")"
  elif PATH="$fake:$PATH" uninstall_from_build "$place" "$log" "" "$prefix"; then
    outcome="an unsure dpkg-query, and the uninstall said it finished"
  elif [[ ! -f $prefix/bin/selection-sort-practice || ! -e $prefix/$home/install-record.cmake ]] ||
    ! said "$log" "gave status 2"; then
    outcome="an unsure dpkg-query: $(last_lines "$log")"
  else
    fake_dpkg "$fake" "$real/usr/bin/selection-sort-practice"
    if ! PATH="$fake:$PATH" uninstall_from_build "$place" "$log" "" "$prefix"; then
      outcome="uninstall failed: $(last_lines "$log")"
    elif [[ ! -f $prefix/bin/selection-sort-practice ]] ||
      ! said "$log" "the package fake-package now owns it"; then
      outcome="a file known by its real path: $(last_lines "$log")"
    elif [[ -f $prefix/share/man/man1/selection-sort-practice.1.gz ]]; then
      outcome="the files no package owns were left"
    else
      # The program a package owns stays; installing over it is refused.
      local why
      why=$(PATH="$fake:$PATH" refusal "$place" "$log" "" "$prefix" \
        "the package fake-package owns it")
      outcome=${why:-ok}
    fi
  fi
  report "dpkg-query believed only when it is sure" "$outcome"
}

# What the install wrote, made writable by its group after the install: the uninstall removes
# nothing and says which and why; once it is the owner's alone again, the uninstall removes all.
# loosened NAME PATH MESSAGE: PATH relative to the prefix; a % in MESSAGE stands for the prefix.
loosened() {
  local name=$1 path=$2 id="loosened-${1//[^a-z]/-}-$mask"
  local place="$work/$id" log="$logs/$id"
  local prefix="$place/p" before outcome=ok
  local message=${3//%/$prefix}
  mkdir -p "$place"
  if ! install_into "$place" "$log" "" "$prefix"; then
    report "$name" "install failed: $(last_lines "$log")"
    return
  fi
  chmod g+w "$prefix/$path"
  before=$(listing "$place")
  if uninstall_from_build "$place" "$log" "" "$prefix"; then
    outcome="the uninstall went on"
  elif ! said "$log" "$message"; then
    outcome="no reason given: $(last_lines "$log")"
  elif [[ $(listing "$place") != "$before" ]]; then
    outcome="it removed something"
  fi
  chmod g-w "$prefix/$path"
  if ! uninstall_from_build "$place" "$log" "" "$prefix" || [[ -e $prefix ]]; then
    outcome="then the uninstall: $(last_lines "$log")"
  fi
  report "$name" "$outcome"
}

# The record swapped for a link to a copy of itself, which names the right folder, so that only
# the link tells it apart: refused, in a locale whose words for a link are not English; then the
# record put back, the uninstall removes everything.
linked_record() {
  local place="$work/linked-record-$mask" log="$logs/linked-record-$mask" outcome=ok before
  local prefix="$place/p"
  local record="$prefix/$home/install-record.cmake"
  mkdir -p "$place"
  if ! install_into "$place" "$log" "" "$prefix"; then
    report "a record that is a link: refused" "install failed: $(last_lines "$log")"
    return
  fi
  mv "$record" "$place/copy" && ln -s "$place/copy" "$record"
  before=$(listing "$place")
  if LC_ALL=C.UTF-8 LANGUAGE=de uninstall_from_build "$place" "$log" "" "$prefix" ||
    ! said "$log" "Nothing was removed: $record is a link"; then
    outcome="not refused: $(last_lines "$log")"
  elif [[ $(listing "$place") != "$before" ]]; then
    outcome="it removed something"
  fi
  rm "$record" && mv "$place/copy" "$record"
  if ! uninstall_from_build "$place" "$log" "" "$prefix" || [[ -e $prefix ]]; then
    outcome="then the uninstall: $(last_lines "$log")"
  fi
  report "a record that is a link: refused" "$outcome"
}

# As root, a stage under a folder another user owns, where that user has planted a link to a
# folder of root's where the install's documents would go: refused before anything is made, and
# root's folder untouched.
stage_of_another_user() {
  needs_nobody "a root install into another user's folder: refused" || return
  local place="$work/stage-of-another-$mask" log="$logs/stage-of-another-$mask" outcome=ok
  local shared="$place/shared" roots="$place/roots"
  mkdir -p "$shared" "$roots" && chmod 755 "$place" && chown nobody "$shared"
  echo "root's own" > "$roots/copyright"
  "${nobody[@]}" sh -c "mkdir -p '$shared/stage/usr/local/share/doc' &&
    ln -s '$roots' '$shared/stage/usr/local/share/doc/selection-sort-practice'"
  local why
  why=$(refusal "$place" "$log" "$shared/stage" /usr/local "$shared belongs to nobody")
  report "a root install into another user's folder: refused" "${why:-$outcome}"
}

# The race of another user against root's uninstall of a stage (DESTDIR), in rounds: that user
# waits for the uninstall to read the installed copyright (to compare its hash) and at once
# exchanges a folder on the way with a decoy of their own, in which the documents' folder is a
# link to a folder of root's (exchange_on_read). Two places, 100 rounds each (20 in the test
# command, SSP_ROUTES_FULL unset), in 5 lanes at once:
# - the stage made the user's after the install: the uninstall reads and removes nothing;
# - the stage root's, in a folder anyone may write whose sticky bit keeps them from renaming
#   what root put there (as in /tmp): the exchange is refused, and the uninstall removes all.
# In no round is root's folder touched, nor, in the first, the install.
race() {
  local name="another user racing root's uninstall"
  needs_nobody "$name" || return
  local exchange="$build/exchange_on_read"
  if ! command -v setpriv > /dev/null; then
    report "$name" "ok: skipped, needs setpriv"
    return
  elif [[ ! -x $exchange ]]; then
    report "$name" "ok: skipped, no $exchange (built with the tests)"
    return
  fi
  local place="$work/race" lane lanes=5 outcome=ok
  mkdir -p "$place" && chmod 755 "$place"
  for lane in $(seq "$lanes"); do
    race_lane "$place/$lane" "$exchange" > "$logs/race-$lane" 2>&1 &
  done
  wait
  local made_theirs refused exchanged removed
  made_theirs=$(cat "$logs"/race-* | grep -c '^theirs: refused$')
  refused=$(cat "$logs"/race-* | grep -c '^sticky: exchange refused$')
  exchanged=$(cat "$logs"/race-* | grep -c 'exchanged')
  removed=$(cat "$logs"/race-* | grep -c '^sticky: removed$')
  if grep -hv '^theirs: refused$\|^sticky: exchange refused$\|^sticky: removed$' "$logs"/race-* |
    grep -q .; then
    outcome="$(grep -hv '^theirs: refused$\|^sticky: \(exchange refused\|removed\)$' \
      "$logs"/race-* | sort | uniq -c | head -n 3 | tr -s '\n ' ' ')"
  elif ((made_theirs != lanes * race_rounds || removed != lanes * race_rounds)); then
    outcome="$made_theirs of $((lanes * race_rounds)) refused, $removed of \
$((lanes * race_rounds)) removed"
  else
    outcome="ok: the stage theirs, $made_theirs of $made_theirs refused; under a sticky folder, \
$removed of $removed removed, $refused exchanges tried and refused, $exchanged made"
  fi
  report "$name" "$outcome"
}

# race_lane PLACE EXCHANGE: $race_rounds rounds of each place of the race, each round a line.
race_lane() {
  local place=$1 exchange=$2 round log="$1/log"
  local victim="$place/roots" shared="$place/shared"
  local stage="$shared/stage" docs=usr/local/share/doc/selection-sort-practice
  mkdir -p "$victim" "$shared" && chmod 1777 "$shared"
  # watch STAGE FIRST SECOND: the other user, once watching the copyright in STAGE.
  watch() {
    # setpriv runs it as nobody in this process, so that a kill reaches it.
    setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
      "$exchange" "$1/$docs/copyright" "$2" "$3" > "$place/said" 2>&1 &
    watcher=$!
    local tries
    for tries in $(seq 500); do
      grep -qs ready "$place/said" && return
      sleep 0.01
    done
  }
  # The stage made the user's after root's install.
  mkdir "$stage"
  DESTDIR=$stage timeout "$limit" cmake --install "$build" > "$log" 2>&1 || echo "install failed"
  cp "$stage/$docs/copyright" "$victim/copyright"
  chown nobody "$stage"
  "${nobody[@]}" sh -c "mkdir -p '$stage/decoy/local/share/doc' &&
    ln -s '$victim' '$stage/decoy/local/share/doc/selection-sort-practice'"
  for round in $(seq "$race_rounds"); do
    watch "$stage" "$stage/usr" "$stage/decoy"
    if DESTDIR=$stage timeout "$limit" cmake -P "$build/uninstall.cmake" > "$log" 2>&1; then
      echo "theirs: the uninstall went on"
    elif ! said "$log" "$stage belongs to nobody"; then
      echo "theirs: $(last_lines "$log")"
    elif [[ ! -f $victim/copyright ]]; then
      echo "theirs: root's copyright removed"
    elif ! installed "$stage/usr/local" > /dev/null; then
      echo "theirs: the install lost files"
    else
      echo "theirs: refused"
    fi
    kill "$watcher" 2> /dev/null
    wait "$watcher" 2> /dev/null
    grep -h 'exchanged\|refused:' "$place/said" | sed 's/^/theirs: /'
  done
  rm -rf "$stage"
  # Root's stage under the sticky folder, the decoy beside it, leading to a folder of root's own.
  victim="$place/roots-beside-sticky"
  mkdir "$victim" && cp "$place/roots/copyright" "$victim/"
  "${nobody[@]}" sh -c "mkdir -p '$shared/decoy/$(dirname "$docs")' &&
    ln -s '$victim' '$shared/decoy/$docs'"
  mkdir "$stage"
  for round in $(seq "$race_rounds"); do
    DESTDIR=$stage timeout "$limit" cmake --install "$build" > "$log" 2>&1 || echo "install failed"
    watch "$stage" "$stage" "$shared/decoy"
    if ! DESTDIR=$stage timeout "$limit" cmake -P "$build/uninstall.cmake" > "$log" 2>&1; then
      echo "sticky: $(last_lines "$log")"
    elif [[ ! -f $victim/copyright ]]; then
      echo "sticky: root's copyright removed"
    elif [[ -n $(ls -A "$stage") ]]; then
      echo "sticky: left $(ls -A "$stage" | tr '\n' ' ')"
    else
      echo "sticky: removed"
    fi
    kill "$watcher" 2> /dev/null
    wait "$watcher" 2> /dev/null
    grep -h 'exchanged\|refused:' "$place/said" | sed 's/refused: .*/exchange refused/; s/^/sticky: /'
  done
}

# after_a_kill FOLDER: what is left in FOLDER of an install into FOLDER/p that was killed, once
# the build folder's uninstall has run, and once an install and its uninstall have run after it;
# nothing where all is well. The first uninstall removes every folder the killed install made but
# one of its own name made to be renamed into place, which the next install removes.
after_a_kill() {
  local folder=$1 prefix=$1/p
  timeout "$limit" cmake -DPREFIX="$prefix" -P "$build/uninstall.cmake" > /dev/null 2>&1
  if [[ -e $prefix ]]; then
    echo "left $(cd "$folder" && find p | tr '\n' ' ')"
  elif ! timeout "$limit" cmake --install "$build" --prefix "$prefix" > "$folder/log" 2>&1 ||
    ! timeout "$limit" cmake -DPREFIX="$prefix" -P "$build/uninstall.cmake" >> "$folder/log" 2>&1
  then
    echo "then: $(last_lines "$folder/log")"
  elif [[ -n $(ls -A "$folder" | grep -v '^calls$\|^pid$\|^log$') ]]; then
    echo "then left $(cd "$folder" && find . | tr '\n' ' ')"
  fi
}

# Installs killed (SIGKILL, which nothing can catch) at each command they run: stand-ins for the
# commands the install's steps run (id, stat, test, mkdir, env, realpath, ls) count the calls,
# and the Kth kills the install before it runs; K from 1 up to the install's last command, 8 at
# once, each into a fresh prefix. Then at random moments: 20 installs (100 where SSP_ROUTES_FULL
# is set) each killed after 0 to 1.5 times as long as a whole install takes. After each, nothing
# is left (after_a_kill).
killed_installs() {
  local name="installs killed at each command they run, then uninstalled"
  local place="$work/killed" stand_ins="$work/killed/stand-ins" command calls
  mkdir -p "$stand_ins"
  for command in id stat test mkdir env realpath ls; do
    printf '#!/bin/sh
count=$(($(cat "$SSP_CALLS") + 1)); echo $count > "$SSP_CALLS"
[ $count = "$SSP_KILL_AT" ] && kill -KILL "$(cat "$SSP_INSTALLER")"
exec %s "$@"
' "$(type -P "$command")" > "$stand_ins/$command"
    chmod 755 "$stand_ins/$command"
  done
  # kill_at K: the install killed at its Kth command; prints what is left.
  kill_at() {
    local folder="$place/$1" prefix="$place/$1/p"
    mkdir -p "$folder" && echo 0 > "$folder/calls"
    SSP_CALLS="$folder/calls" SSP_KILL_AT=$1 SSP_INSTALLER="$folder/pid" PATH="$stand_ins:$PATH" \
      timeout "$limit" bash -c 'echo $$ > "$0" && exec cmake --install "$1" --prefix "$2"' \
      "$folder/pid" "$build" "$prefix" > /dev/null 2>&1
    after_a_kill "$folder" | sed "s/^/killed at command $1: /"
  }
  # How many commands a whole install runs.
  kill_at 0 > /dev/null 2>&1
  calls=$(cat "$place/0/calls")
  local at
  for at in $(seq "$calls"); do
    kill_at "$at" > "$logs/killed-$at" 2> /dev/null &
    ((at % 8 == 0)) && wait
  done
  wait
  local left
  left=$(cat "$logs"/killed-* | head -n 2 | tr '\n' ' ')
  report "$name" "${left:-ok: killed at each of its $calls commands, nothing left}"

  name="installs killed at random moments, then uninstalled"
  local start took kills=20 round
  [[ -z ${SSP_ROUTES_FULL:-} ]] || kills=100
  start=$(date +%s%N)
  cmake --install "$build" --prefix "$place/timed/p" > /dev/null 2>&1
  took=$((($(date +%s%N) - start) / 1000000))
  for round in $(seq "$kills"); do
    (
      folder="$place/random-$round"
      mkdir -p "$folder"
      delay=$((RANDOM % (took * 3 / 2 + 1)))
      timeout -s KILL "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))" \
        cmake --install "$build" --prefix "$folder/p" > /dev/null 2>&1
      after_a_kill "$folder" | sed "s/^/killed after $delay ms: /" > "$logs/random-kill-$round"
    ) 2> /dev/null &
    ((round % 8 == 0)) && wait
  done
  wait
  left=$(cat "$logs"/random-kill-* | head -n 2 | tr '\n' ' ')
  report "$name" "${left:-ok: $kills killed within $((took * 3 / 2)) ms, nothing left}"
}

# An uninstall that may not remove a file fails, names it and why, and keeps the record, so that
# the same uninstall run again once it may finishes the work: a folder of the install made
# read-only (which root may write all the same: skipped there).
no_right() {
  local place="$work/no-right-$mask" log="$logs/no-right-$mask" outcome=ok
  local prefix="$place/p"
  if ((EUID == 0)); then
    report "an uninstall that may not remove a file" "ok: skipped, root may write anywhere"
    return
  fi
  mkdir -p "$place"
  if ! install_into "$place" "$log" "" "$prefix"; then
    report "an uninstall that may not remove a file" "install failed: $(last_lines "$log")"
    return
  fi
  chmod 555 "$prefix/bin"
  if uninstall_from_build "$place" "$log" "" "$prefix"; then
    outcome="the uninstall said it succeeded"
  elif ! said "$log" "bin/selection-sort-practice: Permission denied" ||
    ! said "$log" "run the uninstall again"; then
    outcome="no reason given: $(last_lines "$log")"
  elif [[ ! -f $prefix/bin/selection-sort-practice || ! -f $prefix/$home/install-record.cmake ]]
  then
    outcome="the program or the record is gone"
  else
    chmod 755 "$prefix/bin"
    # Run again, by the uninstall in the prefix.
    if ! (cd / && timeout "$limit" cmake -P "$prefix/$home/uninstall.cmake") > "$log" 2>&1; then
      outcome="the second uninstall failed: $(last_lines "$log")"
    elif [[ -e $prefix ]]; then
      outcome="left after the second uninstall: $(find "$prefix" | tr '\n' ' ')"
    fi
  fi
  report "an uninstall that may not remove a file" "$outcome"
}

# small_fs NAME DIR SIZE: a tmpfs of SIZE (as mount takes it) mounted on DIR, made if need be, as
# root; where it cannot be, reports NAME as skipped and fails.
small_fs() {
  if ((EUID != 0)); then
    report "$1" "ok: skipped, needs root to mount a small file system"
    return 1
  fi
  mkdir -p "$2"
  if ! mount -t tmpfs -o "size=$3,mode=755" ssp-routes "$2" 2> /dev/null; then
    report "$1" "ok: skipped, no tmpfs may be mounted here"
    return 1
  fi
}

# An install that stops half way is undone by its uninstall: one that finds a file where it must
# make a folder, one that may not write into a folder of its own (where this is not root, which
# may write anywhere), and, as root, one into a full file system (a 48 KiB tmpfs). Each failure
# says how to undo it; the uninstall removes what it wrote and the folders it made, and leaves
# what was in the way.
half_way() {
  local name=$1 in_the_way=$2 kind=$3
  local place="$work/half-way-$kind-$mask" log="$logs/half-way-$kind-$mask" outcome=ok
  local prefix="$place/p"
  if [[ $kind == read-only ]] && ((EUID == 0)); then
    report "$name" "ok: skipped, root may write into a read-only folder"
    return
  fi
  if [[ $kind == full ]]; then
    small_fs "$name" "$prefix" 48k || return
  fi
  mkdir -p "$(dirname "$prefix/$in_the_way")"
  if [[ $kind == file ]]; then
    echo "in the way" > "$prefix/$in_the_way"
  elif [[ $kind == read-only ]]; then
    mkdir -m 0555 "$prefix/$in_the_way"
  fi
  local before around
  before=$(listing "$place")
  around=$(neighbours "$place")
  if install_into "$place" "$log" "" "$prefix"; then
    outcome="the install went through"
  elif ! said "$log" "uninstall.cmake\` removes what it wrote"; then
    outcome="the failure says not how to undo it: $(last_lines "$log")"
  elif ! (cd / && timeout "$limit" cmake -P "$prefix/$home/uninstall.cmake") > "$log" 2>&1; then
    outcome="uninstall failed: $(last_lines "$log")"
  elif [[ $(listing "$place") != "$before" ]]; then
    outcome="not as before: $(differences "$before" "$(listing "$place")")"
  elif why=$(unchanged "$around" "$place") && [[ -n $why ]]; then
    outcome="changed beside it: $why"
  fi
  [[ $kind == full ]] && umount "$prefix"
  report "$name" "$outcome"
}

# A disk that fills while the install writes its uninstall's steps beside the record, at each of
# several sizes: the steps there are whole or not there, never cut short, a failure to write one
# names the build folder's uninstall, and that uninstall then removes everything.
full_at_steps() {
  local name="a full disk while the uninstall's steps are written"
  local place="$work/full-steps-$mask" outcome=ok size tool
  local log="$logs/full-steps-$mask"
  for size in 8 12 16 20 24 32 48 64; do
    local fs="$place/fs-$size"
    small_fs "$name" "$fs" "${size}k" || return
    local prefix="$fs/p"
    if install_into "$place" "$log" "" "$prefix"; then
      outcome="${size}k: the install went through"
    else
      for tool in uninstall.cmake record_tools.cmake; do
        if [[ -e $prefix/$home/$tool ]] && ! cmp -s "$prefix/$home/$tool" "$build/install_steps/$tool"
        then
          outcome="${size}k: $tool cut short"
        fi
      done
      if [[ ! -e $prefix/$home/record_tools.cmake ]] &&
        ! said "$log" "-P $build/uninstall.cmake\` removes what"; then
        outcome="${size}k: the failure names no uninstall: $(last_lines "$log")"
      elif ! uninstall_from_build "$place" "$log" "" "$prefix"; then
        outcome="${size}k: the build folder's uninstall: $(last_lines "$log")"
      elif [[ -e $prefix ]]; then
        outcome="${size}k: left $(find "$prefix" | head -n 4 | tr '\n' ' ')"
      fi
    fi
    umount "$fs"
    [[ $outcome == ok ]] || break
  done
  report "$name" "$outcome"
}

# On a file system made read-only since the install, the uninstall can remove nothing: it fails,
# naming each file it could not remove, and removes nothing; once the file system may be written
# again, it removes everything.
read_only_mount() {
  local name="an uninstall on a read-only file system"
  local place="$work/read-only-$mask" log="$logs/read-only-$mask" outcome=ok before
  local fs="$place/fs"
  small_fs "$name" "$fs" 16m || return
  if ! install_into "$place" "$log" "" "$fs/p"; then
    outcome="install failed: $(last_lines "$log")"
  else
    mount -o remount,ro "$fs"
    before=$(listing "$place")
    if uninstall_from_build "$place" "$log" "" "$fs/p"; then
      outcome="the uninstall said it finished"
    elif ! said "$log" "Could not remove, since the install's folder may not be written" ||
      ! said "$log" "$fs/p/bin/selection-sort-practice-show-passes"; then
      outcome="not said: $(last_lines "$log")"
    elif [[ $(listing "$place") != "$before" ]]; then
      outcome="it changed something"
    fi
    mount -o remount,rw "$fs"
    if ! uninstall_from_build "$place" "$log" "" "$fs/p" || [[ -e $fs/p ]]; then
      outcome="then the uninstall: $(last_lines "$log")"
    fi
  fi
  umount "$fs"
  report "$name" "$outcome"
}

# A full disk while the uninstall rewrites its record (as root, on a small tmpfs, each installed
# file linked a second time there, so that removing it frees nothing, and dpkg-query unsure of
# the program alone). The install's folders were there before it, so that the record is short
# enough for CMake's write to say nothing of the full disk: the check of what it wrote must. The
# lines naming what could not be removed are on the screen before the rewrite fails, the record
# stays whole, and once there is room the same uninstall finishes.
full_at_rewrite() {
  local name="a full disk while the record is rewritten"
  local place="$work/full-rewrite-$mask" log="$logs/full-rewrite-$mask" outcome=ok
  local fs="$place/fs" fake="$place/fake-dpkg"
  local prefix="$fs/p" program="$fs/p/bin/selection-sort-practice"
  mkdir -p "$fs" "$fake"
  # Room for the install (a Debug build's programs are large) and for not much more.
  local size=512 built
  for built in "$build"/selection-sort-practice "$build"/selection-sort-practice-*; do
    [[ -f $built && -x $built ]] && size=$((size + $(stat -c %s "$built") / 1024 + 4))
  done
  small_fs "$name" "$fs" "${size}k" || return
  fake_dpkg "$fake" "" "$program"
  local file record="$prefix/$home/install-record.cmake"
  for file in "${files[@]}" "$home/x"; do mkdir -p "$prefix/$(dirname "$file")"; done
  if ! install_into "$place" "$log" "" "$prefix"; then
    outcome="install failed: $(last_lines "$log")"
  else
    mkdir "$fs/links"
    for file in "${files[@]}"; do ln "$prefix/$file" "$fs/links/${file##*/}"; done
    cp "$record" "$place/whole-record"
    dd if=/dev/zero of="$fs/filler" bs=4k 2> /dev/null
    if PATH="$fake:$PATH" uninstall_from_build "$place" "$log" "" "$prefix"; then
      outcome="the uninstall said it finished"
    elif ! said "$log" "Could not remove $program: dpkg-query -S $program gave status 2" ||
      ! said "$log" "Could not write $record: what was written is not whole"; then
      outcome="not said: $(last_lines "$log")"
    elif ! cmp -s "$record" "$place/whole-record" || [[ ! -f $program ]]; then
      outcome="the record or the program lost"
    else
      rm "$fs/filler"
      if ! uninstall_from_build "$place" "$log" "" "$prefix" ||
        [[ -n $(find "$prefix" ! -type d) ]]; then
        outcome="then the uninstall: $(last_lines "$log")"
      fi
    fi
  fi
  umount "$fs"
  report "$name" "$outcome"
}

# The record lives with the install: the uninstall beside it needs nothing of the build folder
# (names no path in it, and works with the build folder out of reach: hidden, as root, by an
# empty folder mounted over it).
without_build_folder() {
  local place="$work/without-build-$mask" log="$logs/without-build-$mask" outcome=ok
  local prefix="$place/p" hide=()
  mkdir -p "$place"
  if ((EUID == 0)) && unshare --mount true 2> /dev/null; then
    mkdir -p "$place/empty"
    hide=(unshare --mount sh -c 'mount --bind "$0" "$1" && shift && exec "$@"'
      "$place/empty" "$build")
  fi
  if ! install_into "$place" "$log" "" "$prefix"; then
    outcome="install failed: $(last_lines "$log")"
  elif ! said "$log" "cmake -P $prefix/$home/uninstall.cmake"; then
    outcome="the install says not how to uninstall: $(last_lines "$log")"
  elif grep -lF "$build" "$prefix/$home/"*.cmake; then
    outcome="the uninstall in the prefix names the build folder"
  elif ! (cd / && env -i PATH="$PATH" timeout "$limit" "${hide[@]}" \
    cmake -P "$prefix/$home/uninstall.cmake") > "$log" 2>&1; then
    outcome="uninstall failed: $(last_lines "$log")"
  elif [[ -e $prefix ]]; then
    outcome="left: $(find "$prefix" | tr '\n' ' ')"
  fi
  local hidden="(the build folder out of reach)"
  ((${#hide[@]})) || hidden="(the build folder named nowhere)"
  report "uninstalled from the prefix $hidden" "$outcome"

}

# Two build folders installing into one prefix share its record: either one's uninstall removes
# the install, and the other's then says there is nothing to uninstall.
two_build_folders() {
  local place="$work/two-builds-$mask" log="$logs/two-builds-$mask" outcome=ok
  local prefix="$place/p"
  built "two build folders, one prefix" build_another "$second" "$log" || return
  mkdir -p "$place"
  if ! install_into "$place" "$log" "" "$prefix" ||
    ! from=$second install_into "$place" "$log" "" "$prefix"; then
    outcome="install failed: $(last_lines "$log")"
  elif [[ $(ls "$prefix/$home" | tr '\n' ' ') != \
    "cmake.lock install-record.cmake record_tools.cmake uninstall.cmake " ]]; then
    outcome="not one record: $(ls "$prefix/$home" | tr '\n' ' ')"
  elif ! uninstall_from_build "$place" "$log" "" "$prefix"; then
    outcome="the first one's uninstall failed: $(last_lines "$log")"
  elif [[ -e $prefix ]]; then
    outcome="left: $(find "$prefix" | tr '\n' ' ')"
  elif (cd "$place" && timeout "$limit" cmake -DPREFIX="$prefix" -P "$second/uninstall.cmake") \
    > "$log" 2>&1 || ! said "$log" "Nothing to uninstall"; then
    outcome="the second one's uninstall: $(last_lines "$log")"
  fi
  report "two build folders, one prefix" "$outcome"
}

# The build folder's uninstall, moved with its steps beside it, runs from where it is; moved
# alone, it names the uninstall beside the install.
moved_build_uninstall() {
  local place="$work/moved-$mask" log="$logs/moved-$mask" outcome=ok
  local prefix="$place/p"
  mkdir -p "$place/moved" "$place/alone"
  cp "$build/uninstall.cmake" "$place/alone/"
  cp -r "$build/uninstall.cmake" "$build/install_steps" "$place/moved/"
  if ! install_into "$place" "$log" "" "$prefix"; then
    outcome="install failed: $(last_lines "$log")"
  elif (cd / && timeout "$limit" cmake -DPREFIX="$prefix" -P "$place/alone/uninstall.cmake") \
    > "$log" 2>&1 || ! said "$log" "cmake -P PREFIX/share/selection-sort-practice/uninstall.cmake"; then
    outcome="moved alone: $(last_lines "$log")"
  elif [[ ! -f $prefix/bin/selection-sort-practice ]]; then
    outcome="moved alone, it removed something"
  elif ! (cd / && timeout "$limit" cmake -DPREFIX="$prefix" -P "$place/moved/uninstall.cmake") \
    > "$log" 2>&1 || [[ -e $prefix ]]; then
    outcome="moved with its steps: $(last_lines "$log")"
  fi
  report "a moved build folder's uninstall" "$outcome"
}

# A record cut short or garbled is refused, whole or not at all: cut short after its list of
# files, in the middle of a name, or just before its last two lists (whose lengths, both none,
# still match), or with a hash missing. Nothing is removed, and the message says why; the whole
# record put back, the uninstall removes everything.
garbled_records() {
  local place="$work/garbled-$mask" log="$logs/garbled-$mask" outcome=ok
  local prefix="$place/p" before way
  mkdir -p "$place"
  if ! install_into "$place" "$log" "" "$prefix"; then
    report "a garbled record: refused" "install failed: $(last_lines "$log")"
    return
  fi
  local record="$prefix/$home/install-record.cmake" at
  cp "$record" "$place/whole-record"
  at=$(grep -b -m 1 'bin/selection' "$record" | cut -d: -f1)
  for way in "code in it" "cut after its files" "cut in a name" "cut before its last two lists" \
    "a hash missing"; do
    cp "$place/whole-record" "$record"
    case $way in
      "cut after its files") sed -i '/^set(ssp_recorded_hashes/,$d' "$record" ;;
      "cut in a name") truncate -s $((at + 12)) "$record" ;;
      "cut before its last two lists") sed -i '/^set(ssp_recorded_folders$/,$d' "$record" ;;
      "a hash missing") sed -i '0,/^  \[==\[[0-9a-f]\{64\}\]==\]$/{//d}' "$record" ;;
      # The record is data: code in it, where a record run as a script would run it, is never
      # run, only refused.
      "code in it") sed -i "/^set(ssp_recorded_prefix /a file(TOUCH \"$place/ran\")" "$record" ;;
    esac
    before=$(listing "$place")
    if (cd / && timeout "$limit" cmake -P "$prefix/$home/uninstall.cmake") > "$log" 2>&1; then
      outcome="read, $way"
    elif [[ -e $place/ran ]]; then
      outcome="$way: the record was run"
    elif ! said "$log" "is cut short or garbled"; then
      outcome="$way, no reason given: $(last_lines "$log")"
    elif [[ $(listing "$place") != "$before" ]]; then
      outcome="$way, it removed something"
    fi
    [[ $outcome == ok ]] || break
  done
  cp "$place/whole-record" "$record"
  if ! (cd / && timeout "$limit" cmake -P "$prefix/$home/uninstall.cmake") > "$log" 2>&1 ||
    [[ -e $prefix ]]; then
    outcome="then the uninstall: $(last_lines "$log")"
  fi
  report "a garbled record: refused" "$outcome"
}

# Two installs at once into one fresh prefix: the second waits for the first's lock, both end
# well, and the uninstall removes everything either made. A few rounds, since the two race.
two_at_once() {
  local place="$work/at-once-$mask" log="$logs/at-once-$mask" outcome=ok round
  local prefix="$place/p"
  mkdir -p "$place"
  for round in 1 2 3; do
    install_into "$place" "$log-a" "" "$prefix" & local first=$!
    install_into "$place" "$log-b" "" "$prefix" & local second=$!
    if ! wait "$first" || ! wait "$second"; then
      outcome="round $round, an install failed: $(last_lines "$log-a") $(last_lines "$log-b")"
    elif ! (cd / && timeout "$limit" cmake -P "$prefix/$home/uninstall.cmake") > "$log" 2>&1; then
      outcome="round $round, the uninstall failed: $(last_lines "$log")"
    elif [[ -e $prefix ]]; then
      outcome="round $round, left: $(find "$prefix" | tr '\n' ' ')"
    fi
    [[ $outcome == ok ]] || break
  done
  report "two installs at once into one prefix" "$outcome"
}

# A folder the install made, reached since through a link to another folder (the manual pages'
# folder moved aside, a link in its place to a folder with an empty man1 of someone else's): the
# uninstall leaves what the link leads to, even where it is empty, and says so.
a_made_folder_swapped() {
  local place="$work/folder-swapped-$mask" log="$logs/folder-swapped-$mask" outcome=ok
  local prefix="$place/p"
  mkdir -p "$place/elsewhere/man1"
  if ! install_into "$place" "$log" "" "$prefix"; then
    outcome="install failed: $(last_lines "$log")"
  else
    mv "$prefix/share/man" "$place/man.aside"
    ln -s "$place/elsewhere" "$prefix/share/man"
    if ! (cd / && timeout "$limit" cmake -P "$prefix/$home/uninstall.cmake") > "$log" 2>&1; then
      outcome="uninstall failed: $(last_lines "$log")"
    elif [[ ! -d $place/elsewhere/man1 ]]; then
      outcome="it removed the folder the link leads to"
    elif ! said "$log" "not to the folder the install made"; then
      outcome="no reason given: $(last_lines "$log")"
    fi
  fi
  report "a folder the install made, swapped for a link: left" "$outcome"
}

# Taken into a parent project with SSP_INSTALL on, one install run writes the parent's files and
# this project's: the record lists only this project's, whose documents go to a folder of its own
# name, and its uninstall leaves the parent's files where they are.
embedded_install() {
  local place="$work/embedded-$mask" log="$logs/embedded-$mask" outcome=ok
  local prefix="$place/p"
  built "taken into a parent project" build_embedded "$embedded" "$log" || return
  mkdir -p "$place"
  if ! from=$embedded/build install_into "$place" "$log" "" "$prefix"; then
    outcome="install failed: $(last_lines "$log")"
  elif ! why=$(installed "$prefix"); then
    outcome="install: $why"
  elif [[ ! -f $prefix/share/doc/parent/README.parent || -e $prefix/share/doc/parent/copyright ]]; then
    outcome="the documents' folders: $(find "$prefix/share/doc" | tr '\n' ' ')"
  elif ! (cd / && timeout "$limit" cmake -P "$prefix/$home/uninstall.cmake") > "$log" 2>&1; then
    outcome="uninstall failed: $(last_lines "$log")"
  elif [[ $(cd "$prefix" && find . -type f | sort | tr '\n' ' ') != \
    "./bin/parent_tool ./share/doc/parent/README.parent " ]]; then
    outcome="after the uninstall: $(cd "$prefix" && find . -type f | sort | tr '\n' ' ')"
  fi
  report "taken into a parent project" "$outcome"
}

# A re-install from another build (other bytes) that stops half way, after writing its program,
# leaves a record from which the uninstall removes every file, the new program included: each
# file it was about to write was marked pending before it was copied. The stop: the documents
# the first install wrote taken away and their folder made read-only, so that the re-install
# cannot write them anew (root may all the same: skipped there).
reinstall_half_way() {
  local place="$work/reinstall-$mask" log="$logs/reinstall-$mask" outcome=ok
  local prefix="$place/p" file
  if ((EUID == 0)); then
    report "a re-install stopped half way, undone" "ok: skipped, root may write a read-only folder"
    return
  fi
  built "a re-install stopped half way, undone" build_embedded "$embedded" "$log" || return
  mkdir -p "$place"
  if ! install_into "$place" "$log" "" "$prefix"; then
    outcome="install failed: $(last_lines "$log")"
  elif ! rm "$prefix/share/doc/selection-sort-practice/"* ||
    ! chmod 555 "$prefix/share/doc/selection-sort-practice" ||
    from=$embedded/build install_into "$place" "$log" "" "$prefix"; then
    outcome="the re-install went through"
  elif cmp -s "$prefix/bin/selection-sort-practice" "$build/selection-sort-practice"; then
    outcome="the re-install stopped before its program"
  elif ! (cd / && timeout "$limit" cmake -P "$prefix/$home/uninstall.cmake") > "$log" 2>&1; then
    outcome="uninstall failed: $(last_lines "$log")"
  else
    for file in "${files[@]}" "$home/install-record.cmake"; do
      [[ -e $prefix/$file ]] && outcome="left $file: $(last_lines "$log")"
    done
  fi
  chmod -R u+w "$prefix" 2> /dev/null
  rm -rf "$prefix"  # with the parent's files, which are no install's of this project
  report "a re-install stopped half way, undone" "$outcome"
}

# A build folder whose path has a '[' (CMake's globs would read it as a pattern): its install is
# refused before anything is copied.
bracketed_build_folder() {
  if [[ -z $second ]]; then
    report "a '[' in the build folder's path: refused" "ok: skipped, no second build folder named"
    return
  fi
  mkdir -p "$logs/bracketed"
  if ! build_another "$bracketed" "$logs/bracketed/build"; then
    report "a '[' in the build folder's path: refused" \
      "the build failed: $(last_lines "$logs/bracketed/build")"
    return
  fi
  from=$bracketed refused "a '[' in the build folder's path" "" "%/p" \
    "a '[' in the build folder's path"
}

# A record another user could have written is not read: one in a folder others may write (a
# user alone), and, as root, one that the user who owns the prefix put in place of root's, and
# root's own folder swapped for a link to the folder of another of root's installs. Nothing is
# removed, and the message says why.
distrusted() {
  local place="$work/distrusted-$mask" log="$logs/distrusted-$mask" outcome=ok
  local prefix="$place/p" victim="$place/victim-file"
  if ((EUID == 0)); then
    needs_nobody "records another user could have written: refused" || return
  fi
  mkdir -p "$place"
  echo "root's own file" > "$victim"
  if ! install_into "$place" "$log" "" "$prefix"; then
    report "a record others may have written: refused" "install failed: $(last_lines "$log")"
    return
  fi
  local before
  if ((EUID != 0)); then
    chmod g+w "$prefix/$home"
    before=$(listing "$place")
    if (cd / && timeout "$limit" cmake -P "$prefix/$home/uninstall.cmake") > "$log" 2>&1; then
      outcome="it removed what such a record says"
    elif ! said "$log" "Nothing was removed: $prefix/$home may be written by its group"; then
      outcome="no reason given: $(last_lines "$log")"
    elif [[ $(listing "$place") != "$before" ]]; then
      outcome="it removed something"
    fi
    chmod g-w "$prefix/$home"
    uninstall_from_build "$place" "$log" "" "$prefix" ||
      outcome="then the uninstall: $(last_lines "$log")"
    report "a record others may write: refused" "$outcome"
    return
  fi
  # As root, into a prefix a user owns (a lab's /srv/lab, say), that user moves root's `share`
  # aside. First they put a folder of their own in its place, with a record that names a file
  # of root's with its hash; then, as a user of the lab did, a link where the documents were to a
  # folder of files with the names of the install's.
  chown nobody "$prefix"
  local docs="$place/victim-docs"
  mkdir -p "$docs" && cp "$prefix/share/doc/selection-sort-practice/"* "$docs/"
  "${nobody[@]}" sh -c "mv '$prefix/share' '$prefix/share.old' && mkdir -p '$prefix/$home'"
  sed "s|$prefix/bin/selection-sort-practice|$victim|; s|$prefix/bin\]|$place]|" \
    "$prefix/share.old/selection-sort-practice/install-record.cmake" |
    sed "0,/[0-9a-f]\{64\}/s//$(sha256sum < "$victim" | cut -c1-64)/" |
    "${nobody[@]}" sh -c "cat > '$prefix/$home/install-record.cmake'"
  "${nobody[@]}" cp "$prefix/share.old/selection-sort-practice/uninstall.cmake" \
    "$prefix/share.old/selection-sort-practice/record_tools.cmake" "$prefix/$home/"
  before=$(listing "$place")
  if uninstall_from_build "$place" "$log" "" "$prefix" ||
    ! said "$log" "belongs to nobody"; then
    outcome="the build folder's uninstall: $(last_lines "$log")"
  elif (cd / && timeout "$limit" cmake -P "$prefix/$home/uninstall.cmake") > "$log" 2>&1 ||
    ! said "$log" "belongs to nobody"; then
    outcome="the prefix's uninstall: $(last_lines "$log")"
  elif [[ $(listing "$place") != "$before" ]]; then
    outcome="it removed something"
  fi
  report "a record another user put in place: refused" "$outcome"

  outcome=ok
  rm -rf "${prefix:?}/share"
  "${nobody[@]}" sh -c "mkdir -p '$prefix/share/doc' &&
    ln -s '$docs' '$prefix/share/doc/selection-sort-practice'"
  before=$(listing "$place")
  if uninstall_from_build "$place" "$log" "" "$prefix" || ! said "$log" "Nothing to uninstall"; then
    outcome="the build folder's uninstall: $(last_lines "$log")"
  elif (cd / && timeout "$limit" cmake -P "$prefix/share.old/selection-sort-practice/uninstall.cmake") \
    > "$log" 2>&1 || ! said "$log" "belongs to nobody"; then
    outcome="the moved uninstall: $(last_lines "$log")"
  elif [[ $(listing "$place") != "$before" ]]; then
    outcome="it removed something"
  fi
  report "its folders moved aside, a link in their place: refused" "$outcome"
  rm -rf "${prefix:?}/share" && mv "$prefix/share.old" "$prefix/share"

  # Root's own folder swapped for a link to the folder of another install of root's, in a
  # prefix root's alone again.
  chown root "$prefix"
  outcome=ok
  local other="$place/other"
  install_into "$place" "$log" "" "$other" || outcome="the other install failed"
  mv "$prefix/$home" "$prefix/$home.old" && ln -s "$other/$home" "$prefix/$home"
  before=$(listing "$place")
  if (cd / && timeout "$limit" cmake -P "$prefix/$home/uninstall.cmake") > "$log" 2>&1 ||
    uninstall_from_build "$place" "$log" "" "$prefix"; then
    outcome="an uninstall went through a link to another install's record"
  elif ! said "$log" "is the record of the install whose record was written in $other/$home"; then
    outcome="no reason given: $(last_lines "$log")"
  elif [[ $(listing "$place") != "$before" ]]; then
    outcome="it removed something"
  fi
  rm "$prefix/$home" && mv "$prefix/$home.old" "$prefix/$home"
  if ! uninstall_from_build "$place" "$log" "" "$prefix" ||
    ! uninstall_from_build "$place" "$log" "" "$other" || [[ -e $prefix || -e $other ]]; then
    outcome="then the uninstalls: $(last_lines "$log")"
  fi
  report "a link to another install's record: refused" "$outcome"
}

# Root installs and the user forgets sudo: both uninstalls refuse before removing anything and
# say to run it with sudo, and so does the user's install into the same prefix, naming root's
# uninstall; the record stays, and root's uninstall then removes everything.
sudo_forgotten() {
  local place="$work/sudo-forgotten-$mask" log="$logs/sudo-forgotten-$mask" outcome=ok
  local prefix="$place/p"
  needs_nobody "an uninstall without sudo: refused" || return
  mkdir -p "$place" && chmod 755 "$place"
  # Root's install through sudo names its uninstall with sudo, as the runner must type it.
  if ! SUDO_USER=nobody install_into "$place" "$log" "" "$prefix"; then
    report "an uninstall without sudo: refused" "install failed: $(last_lines "$log")"
    return
  elif ! said "$log" "To uninstall, even without this build folder: sudo cmake -P $prefix/$home/uninstall.cmake"; then
    report "an uninstall without sudo: refused" "the install's last line: $(last_lines "$log")"
    return
  fi
  local before
  before=$(listing "$place")
  if uninstall_from_build "$place" "$log" "" "$prefix" "${nobody[@]}" ||
    ! said "$log" "Run the uninstall as the user who installed (with sudo)"; then
    outcome="the build folder's uninstall: $(last_lines "$log")"
  elif (cd / && timeout "$limit" "${nobody[@]}" cmake -P "$prefix/$home/uninstall.cmake") \
    > "$log" 2>&1 ||
    ! said "$log" "(with sudo): sudo cmake -P $prefix/$home/uninstall.cmake"; then
    outcome="the prefix's uninstall: $(last_lines "$log")"
  elif (cd "$place" && timeout "$limit" "${nobody[@]}" cmake --install "$build" --prefix "$prefix") \
    > "$log" 2>&1 || ! said "$log" "$prefix/$home belongs to root" ||
    ! said "$log" "Where root installed there, their uninstall removes it"; then
    outcome="the user's install over root's: $(last_lines "$log")"
  elif [[ $(listing "$place") != "$before" ]]; then
    outcome="the user's uninstall or install changed something"
  elif ! uninstall_from_build "$place" "$log" "" "$prefix" || [[ -e $prefix ]]; then
    outcome="root's uninstall after it: $(last_lines "$log")"
  fi
  report "an uninstall without sudo: refused" "$outcome"
}

# What /usr/bin/python3 -c runs with KIND LOCK SECONDS [READY] to hold fcntl's lock on LOCK, the
# kind CMake's file(LOCK) takes, for SECONDS: shared, on the file opened for reading only, or
# exclusive; READY, where named, is made once the lock is held.
lock_holder='
import fcntl, sys, time
shared = sys.argv[1] == "shared"
lock = open(sys.argv[2], "r" if shared else "r+")
fcntl.lockf(lock, fcntl.LOCK_SH if shared else fcntl.LOCK_EX)
if len(sys.argv) > 4:
    open(sys.argv[4], "w").close()
time.sleep(float(sys.argv[3]))'

# No other user can hold the install's lock, and so keep root's install or uninstall waiting:
# the lock file is root's alone (0600), which that user cannot even open; one an older version
# left readable, which that user opened and holds a lock on, is made anew, and the uninstall
# goes ahead at once.
lock_of_another() {
  local name="another user holding the install's lock: cannot"
  needs_nobody "$name" || return
  # The system's python3, which the other user can run (root's own PATH may name another).
  if ! command -v setpriv > /dev/null || [[ ! -x /usr/bin/python3 ]]; then
    report "$name" "ok: skipped, needs setpriv and /usr/bin/python3"
    return
  fi
  local place="$work/lock-$mask" log="$logs/lock-$mask" outcome=ok
  local prefix="$place/p" lock="$place/p/$home/cmake.lock" holder=""
  mkdir -p "$place" && chmod 755 "$place"
  if ! install_into "$place" "$log" "" "$prefix"; then
    report "$name" "install failed: $(last_lines "$log")"
    return
  fi
  if [[ $(stat -c %a "$lock") != 600 ]]; then
    outcome="the lock has mode $(stat -c %a "$lock")"
  elif "${nobody[@]}" sh -c "exec 3< \"\$0\"" "$lock" 2> /dev/null; then
    outcome="another user could open the lock"
  else
    chmod 644 "$lock"
    # A read lock of the kind CMake's lock waits for (fcntl's, not flock's), held by the other
    # user's process itself (setpriv runs it in this process), so that the kill below reaches it.
    setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups /usr/bin/python3 -c \
      "$lock_holder" shared "$lock" 60 &
    holder=$!
    sleep 0.5
    if ! (cd / && timeout 20 cmake -DPREFIX="$prefix" -P "$build/uninstall.cmake") > "$log" 2>&1
    then
      outcome="an old lock held by another user kept the uninstall: $(last_lines "$log")"
    elif [[ -e $prefix ]]; then
      outcome="the uninstall left $(find "$prefix" | head -n 3 | tr '\n' ' ')"
    fi
    kill "$holder" 2> /dev/null
    wait "$holder" 2> /dev/null
  fi
  report "$name" "$outcome"
}

# A record another user puts in while the install makes its folders is never read: a stand-in
# for the `mkdir` with which the install makes its first folder makes the prefix first, as that
# user racing it could, with that user's record inside (a copy of a real one, which names a file
# of root's), and the install stops without reading it.
planted_while_made() {
  local name="a record put in while its folder is made: not read"
  needs_nobody "$name" || return
  local place="$work/planted-$mask" log="$logs/planted-$mask" outcome=ok
  local fake="$place/fake" prefix="$place/p" other="$place/other"
  mkdir -p "$fake" && chmod 755 "$place"
  if ! install_into "$place" "$log" "" "$other"; then
    report "$name" "install failed: $(last_lines "$log")"
    return
  fi
  sed "s|$other|$prefix|g" "$other/$home/install-record.cmake" > "$place/theirs"
  local real_mkdir
  real_mkdir=$(type -P mkdir)
  printf '#!/bin/sh\nif [ ! -e "%s" ]; then\n  "%s" -p "%s" && cp "%s" "%s" && chown -R nobody "%s"\nfi\nexec "%s" "$@"\n' \
    "$prefix" "$real_mkdir" "$prefix/$home" "$place/theirs" "$prefix/$home/install-record.cmake" \
    "$prefix" "$real_mkdir" > "$fake/mkdir"
  chmod 755 "$fake/mkdir"
  if PATH="$fake:$PATH" install_into "$place" "$log" "" "$prefix"; then
    outcome="the install went through"
  elif ! said "$log" "it was made meanwhile, and $prefix belongs to nobody"; then
    outcome="no reason given: $(last_lines "$log")"
  elif [[ -e $prefix/bin || -n $(find "$place" -maxdepth 1 -name '.selection-sort-practice-new-*') ]]
  then
    outcome="it made or copied something: $(find "$place" -maxdepth 2 | tr '\n' ' ')"
  elif ! uninstall_from_build "$place" "$log" "" "$other" || [[ -e $other ]]; then
    outcome="the other install's uninstall: $(last_lines "$log")"
  fi
  report "$name" "$outcome"
}

# What /usr/bin/python3 -c runs as another user with STOP [TARGET] to try, until the file STOP
# is there, everything that user could do to an install under the folder TARGET: make a file
# in each folder, open each file for writing, and open each lock (a lock held on it would keep
# the install waiting); says each thing that it could do, once.
intruder='
import os, sys
stop, target = sys.argv[1], sys.argv[2]
done = set()
def did(what):
    if what not in done:
        done.add(what)
        print(what, flush=True)
while not os.path.exists(stop):
    for folder, _, names in os.walk(target):
        try:
            os.close(os.open(os.path.join(folder, "planted"), os.O_WRONLY | os.O_CREAT, 0o644))
            did("made a file in " + folder)
        except OSError:
            pass
        for name in names:
            path = os.path.join(folder, name)
            if name == "planted" or os.path.islink(path):
                continue
            try:
                os.close(os.open(path, os.O_RDONLY if name == "cmake.lock" else os.O_WRONLY))
                did(("opened " if name == "cmake.lock" else "could write ") + path)
            except OSError:
                pass'

# intruder_runs STOP TARGET LOG: runs the intruder as nobody beside this shell, into LOG.
intruder_runs() {
  setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups /usr/bin/python3 -c \
    "$intruder" "$1" "$2" > "$3" 2>&1 &
  intruder=$!
}

# As root, under a folder of root's (mode 0755, which the rule trusts) whose default ACL grants
# another user everything in whatever is made below it: that user, trying all the time, can write
# nothing the install makes, nor open its lock, in any of 5 rounds of install and uninstall (100
# where SSP_ROUTES_FULL is set); every round installs and uninstalls wholly.
default_acl_race() {
  local name="a default ACL for another user above the install"
  needs_nobody "$name" || return
  if ! command -v setfacl > /dev/null || ! command -v setpriv > /dev/null ||
    [[ ! -x /usr/bin/python3 ]]; then
    report "$name" "ok: skipped, needs setfacl, setpriv and /usr/bin/python3"
    return
  fi
  local place="$work/acl-$mask" log="$logs/acl-$mask" outcome=ok round rounds=5
  [[ -z ${SSP_ROUTES_FULL:-} ]] || rounds=100
  mkdir -p "$place/acl" && chmod 755 "$place" "$place/acl"
  if ! setfacl -d -m u:nobody:rwx "$place/acl" 2> /dev/null; then
    report "$name" "ok: skipped, this file system takes no ACL"
    return
  fi
  intruder_runs "$place/stop" "$place/acl" "$logs/acl-intruder-$mask"
  for round in $(seq "$rounds"); do
    if ! install_into "$place" "$log" "" "$place/acl/p"; then
      outcome="round $round: the install failed: $(last_lines "$log")"
    elif ! uninstall_from_build "$place" "$log" "" "$place/acl/p"; then
      outcome="round $round: the uninstall failed: $(last_lines "$log")"
    elif [[ -e $place/acl/p ]]; then
      outcome="round $round: left $(find "$place/acl/p" | head -n 3 | tr '\n' ' ')"
    fi
    [[ $outcome == ok ]] || break
  done
  touch "$place/stop"
  wait "$intruder"
  if [[ -s $logs/acl-intruder-$mask ]]; then
    outcome="the other user $(head -n 2 "$logs/acl-intruder-$mask" | tr '\n' ' ')"
  fi
  report "$name" "${outcome/#ok/ok: $rounds rounds, nothing the other user could write}"
}

# As root, a stage (DESTDIR) to be made in a folder anyone may write whose sticky bit root owns,
# as /tmp: another user makes it too, empty or with a link inside to a folder of root's, once the
# install has begun, after a random delay. The install
# either refuses, since the stage is that user's, or makes the stage its own, where that user can
# write nothing: in no round is root's folder touched or anything of that user's in a stage root
# installed into. 10 rounds (100 where SSP_ROUTES_FULL is set).
sticky_stage_race() {
  local name="another user making a stage in a sticky folder"
  needs_nobody "$name" || return
  local place="$work/sticky-stage-$mask" log="$logs/sticky-stage-$mask" outcome=ok round
  local sticky="$place/sticky" victim="$place/roots" rounds=10 refused=0 meanwhile=0 installed=0
  [[ -z ${SSP_ROUTES_FULL:-} ]] || rounds=100
  mkdir -p "$sticky" "$victim" && chmod 755 "$place" && chmod 1777 "$sticky"
  echo "root's own" > "$victim/copyright"
  for round in $(seq "$rounds"); do
    local stage="$sticky/stage$round"
    # In odd rounds the stage alone, empty; in even ones with the link.
    "${nobody[@]}" sh -c 'sleep "$2"; mkdir "$0" && [ "$3" = 1 ] || { mkdir -p "$0/usr/local/share/doc" &&
      ln -s "$1" "$0/usr/local/share/doc/selection-sort-practice"; }' "$stage" "$victim" \
      "$(printf '0.%03d' $((RANDOM % 400)))" $((round % 2)) 2> /dev/null &
    local intruder=$!
    DESTDIR=$stage timeout "$limit" cmake --install "$build" > "$log" 2>&1
    local status=$?
    wait "$intruder"
    if ((status == 0)); then
      installed=$((installed + 1))
      if [[ -n $(find "$stage" ! -user root) ]]; then
        outcome="round $round: the other user's in the stage: $(find "$stage" ! -user root)"
      elif ! DESTDIR=$stage timeout "$limit" cmake -P "$build/uninstall.cmake" > "$log" 2>&1 ||
        [[ -e $stage ]]; then
        outcome="round $round: the uninstall: $(last_lines "$log")"
      fi
    elif said "$log" "$stage belongs to nobody" || said "$log" "$stage/usr belongs to nobody"
    then
      refused=$((refused + 1))
      ! said "$log" "it was made meanwhile" || meanwhile=$((meanwhile + 1))
    else
      outcome="round $round: $(last_lines "$log")"
    fi
    if [[ $(cat "$victim/copyright" 2> /dev/null) != "root's own" || $(ls "$victim") != copyright ]]
    then
      outcome="round $round: root's folder changed"
    fi
    [[ $outcome == ok ]] || break
  done
  report "$name" "${outcome/#ok/ok: $refused of $rounds refused ($meanwhile made meanwhile), \
$installed installed and undone}"
}

# An uninstall waits for the lock of an install into the same place: with the lock held as an
# install holds it, the uninstall is still running a second later, and once the lock is let go
# it removes everything.
uninstall_waits_for_the_lock() {
  local name="an uninstall waits for an install's lock"
  if [[ ! -x /usr/bin/python3 ]]; then
    report "$name" "ok: skipped, needs /usr/bin/python3"
    return
  fi
  local place="$work/lock-wait-$mask" log="$logs/lock-wait-$mask" outcome=ok
  local prefix="$place/p"
  mkdir -p "$place"
  if ! install_into "$place" "$log" "" "$prefix"; then
    report "$name" "install failed: $(last_lines "$log")"
    return
  fi
  # The lock as an install holds it, for three seconds.
  /usr/bin/python3 -c "$lock_holder" exclusive "$prefix/$home/cmake.lock" 3 "$place/held" &
  local holder=$! tries
  for tries in $(seq 50); do
    [[ -e $place/held ]] && break
    sleep 0.1
  done
  (cd / && timeout "$limit" cmake -P "$prefix/$home/uninstall.cmake") > "$log" 2>&1 &
  local uninstaller=$!
  sleep 1
  if ! kill -0 "$uninstaller" 2> /dev/null; then
    outcome="the uninstall did not wait for the lock: $(last_lines "$log")"
  fi
  wait "$holder"
  if ! wait "$uninstaller"; then
    outcome="the uninstall failed once the lock was let go: $(last_lines "$log")"
  elif [[ -e $prefix ]]; then
    outcome="left $(find "$prefix" | head -n 3 | tr '\n' ' ')"
  fi
  report "$name" "$outcome"
}

# Root and a user from one build folder the user owns, as `sudo cmake --install` and a user's
# --prefix ~/.local: each uninstall removes its own install, in either order, and root running
# the user's is told to run it as that user. (The user is the one who runs sudo here: root runs
# the build folder's scripts, which its owner could have changed.)
both_orders() {
  local first=$1
  needs_nobody "root and a user, $first first" || return
  local place="$work/both-$first-$mask" log="$logs/both-$first-$mask" outcome=ok owner
  local users="$place/user" system="$place/system"
  owner=$(stat -c %u "$build")
  mkdir -p "$users" && chmod 755 "$place" && chown nobody "$users" && chown -R nobody "$build"
  local as_root=(sh -c 'umask "$0" && exec "$@"' "$mask")
  local as_user=("${nobody[@]}" sh -c 'umask "$0" && exec "$@"' "$mask")
  local root_install=(timeout "$limit" "${as_root[@]}" cmake --install "$build" --prefix "$system")
  local user_install=(timeout "$limit" "${as_user[@]}" cmake --install "$build"
    --prefix "$users/.local")
  {
    if [[ $first == root ]]; then
      "${root_install[@]}" && "${user_install[@]}"
    else
      "${user_install[@]}" && "${root_install[@]}"
    fi
  } > "$log" 2>&1 || outcome="install failed: $(last_lines "$log")"
  local why
  if [[ $outcome == ok ]] && { ! why=$(installed "$system") || ! why=$(installed "$users/.local"); }
  then
    outcome=$why
  fi
  # Root on the user's install is told to run the uninstall as that user, and removes nothing.
  if [[ $outcome == ok ]] &&
    { (cd / && timeout "$limit" cmake -P "$users/.local/$home/uninstall.cmake") > "$log" 2>&1 ||
      ! said "$log" "Run the uninstall as the user who installed (nobody)"; }; then
    outcome="root on the user's install: $(last_lines "$log")"
  fi
  if [[ $outcome == ok ]]; then
    { "${nobody[@]}" timeout "$limit" cmake -DPREFIX="$users/.local" -P "$build/uninstall.cmake" &&
      timeout "$limit" cmake -DPREFIX="$system" -P "$build/uninstall.cmake"; } > "$log" 2>&1 ||
      outcome="uninstall failed: $(last_lines "$log")"
    [[ -e $system || -e $users/.local ]] &&
      outcome="left: $(find "$system" "$users/.local" 2> /dev/null | tr '\n' ' ')"
  fi
  chown -R "$owner" "$build"
  report "root and a user, $first first" "$outcome"
}

printf '%-58s %-6s %s\n' "case (as $me${group:+, $group})" umask outcome
paths_cases() {
  route "absolute prefix" "" "%/usr" "usr"
  route "relative prefix" "" "stage" "stage"
  route "relative prefix with ./" "" "./stage/local" "stage/local"
  route "absolute DESTDIR" "%/root" /usr/local "root/usr/local"
  route "relative DESTDIR" "stage-rel" /usr/local "stage-rel/usr/local"
  route "relative DESTDIR with a /" "stage-rel/" /opt/ssp "stage-rel/opt/ssp"
  route "both relative" "dd" "prefix" "dd%/prefix"
  route "a prefix with a blank" "" "%/with a blank" "with a blank"
  route "a 0700 folder on the way" "" "%/private/p" "private/p"
  route "a '..' with no link" "" "%/private/../p" "p"
  # The root folder as the prefix, into a DESTDIR: the files and the folders made are those
  # under DESTDIR itself, not under the current folder.
  route "the root folder as prefix, with DESTDIR" "%/dd" / "dd"
  refused "a ';' in the prefix" "" "%/a;b" "a ';' in the prefix"
  refused "a ';' in DESTDIR" "x;y" /usr/local "a ';' in DESTDIR"
  refused "a '[' in the prefix" "" "%/x[y" "a '[' in the prefix"
  refused "a ']' in DESTDIR" "x]y" /usr/local "a ']' in DESTDIR"
  setup=a_link refused "a '..' after a link" "" "%/lnk/../p" "comes after a link"
  # A folder on the way that another user could write: what lies below it could be swapped.
  setup=a_group_writable_folder refused "a folder its group may write on the way" "" "%/gw/p" \
    "%/gw may be written by its group"
  setup=a_world_writable_folder refused "a folder anyone may write on the way" "" "%/ww/p" \
    "%/ww may be written by every user"
  # Where the group's bits are an ACL's mask, the refusal says so.
  if command -v setfacl > /dev/null && id nobody > /dev/null 2>&1; then
    setup=a_folder_an_acl_lets_another_user_write refused "a folder an ACL lets others write" "" \
      "%/acl/p" "%/acl may be written by its group, $(id -gn), or a user or group its ACL names"
  else
    report "a folder an ACL lets others write: refused" "ok: skipped, needs setfacl and nobody"
  fi
  # The rule reads the real path too: named through a link, the folder its group may write is
  # still on the way.
  setup=a_link_into_a_group_writable_folder refused "a link into a folder its group may write" "" \
    "%/lnk/p" "%/gw may be written by its group"
  # What CMake's macros and the record's text would read as a variable or an escape is refused;
  # every other character a path may hold is installed and wholly removed.
  refused "a '\$' in the prefix" "" '%/brace${x}' "a '\$' in the prefix"
  refused "a '{' in DESTDIR" 'x{y' /usr/local "a '{' in DESTDIR"
  refused "a '}' in the prefix" "" '%/c}d' "a '}' in the prefix"
  refused "a backslash in the prefix" "" '%/back\slash' "a '\\' in the prefix"
  # A path the system could not open is refused before a folder is made.
  refused "a path too long for the system" "" "%$(printf '/%0200d' $(seq 21))" \
    "more than the system takes (4095); nothing was made or copied"
  refused "a name too long for the system" "" "%/$(printf '%0300d' 0)/p" \
    "more than the system takes (255); nothing was made or copied"
  route "quotes and a '#' in the prefix" "" "%/it's \"#1\"" "it's \"#1\""
  route "a tab and a newline in the prefix" "" $'%/tab\there\nnew' $'tab\there\nnew'
  route "a byte that is not UTF-8 in the prefix" "" $'%/byte\xffhigh' $'byte\xffhigh'
  # A file where the install's own folder must be made, in a locale whose quotes are not ASCII:
  # the reason must still be given alone.
  setup=a_file_in_the_way LC_ALL=C.UTF-8 refused "its own folder cannot be made" "" "%/q" \
    "Cannot make the folder %/q/share/selection-sort-practice: Not a directory; nothing was copied"
}

uninstall_cases() {
  staged
  package_staging
  beside
  left_on_purpose
  dpkg_unsure
  loosened "a folder on the way loosened since: nothing removed" share \
    "Nothing was removed: %/share may be written by its group"
  loosened "a record its group may write: refused" "$home/install-record.cmake" \
    "Nothing was removed: %/$home/install-record.cmake may be written by others (mode 664)"
  linked_record
  stage_of_another_user
  no_right
}

interrupted_cases() {
  half_way "stopped before copying, undone" share/doc/selection-sort-practice file
  half_way "stopped after the program, undone" share/doc/selection-sort-practice read-only
  half_way "a full file system, undone" bin full
  full_at_rewrite
  full_at_steps
  read_only_mount
  without_build_folder
}

builds_cases() {
  two_build_folders
  two_at_once
  a_made_folder_swapped
  moved_build_uninstall
  garbled_records
  embedded_install
  reinstall_half_way
  bracketed_build_folder
}

users_cases() {
  distrusted
  planted_while_made
  default_acl_race
  sticky_stage_race
  lock_of_another
  uninstall_waits_for_the_lock
  sudo_forgotten
  both_orders root
  both_orders user
}

for mask in 022 077; do
  for cases in paths uninstall interrupted builds users; do
    in_group "$cases" && "${cases}_cases"
  done
done
# Under umask 002 the files the install writes for itself (its record, the uninstall, the build
# folder's list) would be writable by the group, and so not trusted, but that they are 0644.
if in_group paths; then
  mask=002
  route "absolute prefix" "" "%/usr" "usr"
fi
mask=022
in_group users && race
in_group interrupted && killed_installs

if ((failures)); then
  echo "$failures case(s) failed"
  exit 1
fi
echo "every route: ok"
