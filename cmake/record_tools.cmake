# SPDX-License-Identifier: MIT
# The install's record and the checks that the install's steps and the uninstall share. The
# record lives in the install's own folder (PREFIX/share/selection-sort-practice, under DESTDIR),
# so that it outlives the build folder. It holds each file written (or about to be), with its
# SHA-256 ("pending" until the install's end) and its folder's real path; each folder made, with
# its real path; and its own folder by name and real path, so that a moved record is known.
cmake_policy(VERSION 3.25)  # a script has no project to set its policies

execute_process(COMMAND id -u OUTPUT_VARIABLE ssp_me OUTPUT_STRIP_TRAILING_WHITESPACE)
set(ssp_record_scalars destdir prefix home home_real)
set(ssp_record_lists files hashes real_folders folders folder_real_paths)

# The folder of the record of the install into `prefix` (absolute, "/" for the root folder)
# under `destdir` (absolute or empty), from the name of the install's data folder `data`
# (relative to the prefix; an absolute one is not the prefix's own, and "share" is taken).
function(ssp_record_folder out destdir prefix data)
  if(IS_ABSOLUTE "${data}" OR data STREQUAL "")
    set(data share)
  endif()
  string(REGEX REPLACE "/$" "" base "${prefix}")
  set(${out} "${destdir}${base}/${data}/selection-sort-practice" PARENT_SCOPE)
endfunction()

# Reads the record at `record`, if any, into the caller's ssp_recorded_* variables. It is data,
# never run: a record not in ssp_write_record()'s form, whose lists do not match, or that names
# no folder stops this, since it cannot say what the install wrote.
macro(ssp_read_record record)
  foreach(ssp_name IN LISTS ssp_record_scalars ssp_record_lists)
    set(ssp_recorded_${ssp_name} "")
  endforeach()
  if(EXISTS "${record}")
    file(READ "${record}" ssp_text)
    ssp_parse_record("${ssp_text}" ssp_garbled)
    if(ssp_garbled)
      message(FATAL_ERROR "The install record ${record} is cut short or garbled "
        "(${ssp_garbled}), so it cannot say what the install wrote; nothing was changed. "
        "Remove the install's files by hand, then the record")
    endif()
  endif()
endmacro()

# The record's text into the ssp_recorded_* variables of the caller; `garbled` to where it
# leaves the record's form, or "". A value holds no "]": the install refuses a path with one.
function(ssp_parse_record text garbled)
  set(value "\\[==\\[[^]]*\\]==\\]")
  foreach(name IN LISTS ssp_record_scalars ssp_record_lists)
    if(name IN_LIST ssp_record_scalars)
      string(REGEX MATCH "^set\\(ssp_recorded_${name} (${value})\\)\n" line "${text}")
    else()
      string(REGEX MATCH "^set\\(ssp_recorded_${name}\n((  ${value}\n)*)\\)\n" line "${text}")
    endif()
    if(line STREQUAL "")
      set(${garbled} "it is not in the form of a record at its ${name}" PARENT_SCOPE)
      return()
    endif()
    string(REGEX MATCHALL "${value}" entries "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "(^|;)\\[==\\[" "\\1" entries "${entries}")
    string(REGEX REPLACE "\\]==\\](;|$)" "\\1" entries "${entries}")
    set(ssp_recorded_${name} "${entries}" PARENT_SCOPE)
    set(${name} "${entries}")
    string(LENGTH "${line}" length)
    string(SUBSTRING "${text}" ${length} -1 text)
  endforeach()
  set(${garbled} "" PARENT_SCOPE)
  set(lists files files folders)
  set(matching hashes real_folders folder_real_paths)
  foreach(list other IN ZIP_LISTS lists matching)
    list(LENGTH ${list} count)
    list(LENGTH ${other} other_count)
    if(NOT count EQUAL other_count)
      set(${garbled} "${count} ${list} but ${other_count} ${other}" PARENT_SCOPE)
    endif()
  endforeach()
  if(home STREQUAL "" OR home_real STREQUAL "")
    set(${garbled} "it names no folder of its own" PARENT_SCOPE)
  elseif(NOT text STREQUAL "")
    set(${garbled} "something follows its last list" PARENT_SCOPE)
  endif()
endfunction()

# Writes the record at `path`: DESTDIR and the prefix, then the lists the other arguments name.
# A ninth argument is the path the record will have, where its folder is renamed into place once
# it is written.
function(ssp_write_record path destdir prefix files hashes real_folders folders
    folder_real_paths)
  set(final "${path}")
  if(ARGC GREATER 8)
    set(final "${ARGV8}")
  endif()
  get_filename_component(home "${final}" DIRECTORY)
  ssp_real_paths(home_real home)
  set(text "")
  foreach(name IN LISTS ssp_record_scalars)
    string(APPEND text "set(ssp_recorded_${name} [==[${${name}}]==])\n")
  endforeach()
  foreach(name IN LISTS ssp_record_lists)
    string(APPEND text "set(ssp_recorded_${name}\n")
    foreach(entry IN LISTS ${${name}})
      string(APPEND text "  [==[${entry}]==]\n")
    endforeach()
    string(APPEND text ")\n")
  endforeach()
  ssp_write_file("${path}" "${text}" 644 FALSE)
endfunction()

# Makes the folder `path` private (0700 whatever the umask; a default ACL above it then grants no
# one else anything) and checks it is the runner's; `why` is "" or why not. A folder there
# already, even an empty one, is a failure: someone else may have made it.
function(ssp_make_private why path)
  # In the C locale, so that its message has the ASCII quotes stripped below.
  execute_process(COMMAND env LC_ALL=C mkdir -m 700 -- "${path}" RESULT_VARIABLE failed
    ERROR_VARIABLE reason ERROR_STRIP_TRAILING_WHITESPACE)
  if(failed EQUAL 0)
    ssp_check_own("${path}" reason owner 700)
  else()
    string(REGEX REPLACE "^mkdir: cannot create directory '.*': " "" reason "${reason}")
  endif()
  set(${why} "${reason}" PARENT_SCOPE)
endfunction()

# Writes `text` to `path`, of mode 644 or 600 (`mode`): into a private folder beside it (a default
# ACL could let others write a new file in `path`'s folder until its mode is set), read back
# (file(WRITE) says nothing of a full disk), then renamed over `path` (where `keep` is false; else
# only where no `path` is), which a failure leaves as it was; its message ends with the ARGN.
function(ssp_write_file path text mode keep)
  get_filename_component(folder "${path}" DIRECTORY)
  get_filename_component(name "${path}" NAME)
  string(TIMESTAMP now "%s%f" UTC)  # to the microsecond: string(RANDOM) is seeded by the second
  string(RANDOM LENGTH 8 ALPHABET "0123456789abcdefghijklmnopqrstuvwxyz" RANDOM_SEED "${now}" own)
  set(private "${folder}/.new-${now}-${own}")
  ssp_make_private(why "${private}")
  if(NOT why STREQUAL "")
    message(FATAL_ERROR "Could not write ${path}: ${private} ${why}" ${ARGN})
  endif()
  file(WRITE "${private}/${name}" "${text}")
  file(READ "${private}/${name}" written)
  if(NOT written STREQUAL text)
    file(REMOVE_RECURSE "${private}")
    message(FATAL_ERROR "Could not write ${path}: what was written is not whole (is the disk "
      "full?), so it was left as it was" ${ARGN})
  endif()
  set(readable "")
  if(mode STREQUAL "644")
    set(readable GROUP_READ WORLD_READ)
  endif()
  file(CHMOD "${private}/${name}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE ${readable})
  if(keep)
    file(RENAME "${private}/${name}" "${path}" NO_REPLACE RESULT ignored)
  else()
    file(RENAME "${private}/${name}" "${path}")
  endif()
  file(REMOVE_RECURSE "${private}")
endfunction()

# The nearest part of the absolute `path` that is there (itself, or a folder above it), into
# `there`, and the names below it that are not, as "/a/b", into `rest`.
function(ssp_nearest_there there rest path)
  set(at "${path}")
  set(missing "")
  while(NOT EXISTS "${at}" AND NOT IS_SYMLINK "${at}")
    get_filename_component(parent "${at}" DIRECTORY)
    if(parent STREQUAL "" OR parent STREQUAL at)
      break()
    endif()
    get_filename_component(name "${at}" NAME)
    set(missing "/${name}${missing}")
    set(at "${parent}")
  endwhile()
  set(${there} "${at}" PARENT_SCOPE)
  set(${rest} "${missing}" PARENT_SCOPE)
endfunction()

# The real paths of the folders named by `folders`, into `out`. A folder not made yet is taken as
# the real path of the nearest folder above it that is there, and the rest of its name: where it
# will be once made.
function(ssp_real_paths out folders)
  set(real "")
  foreach(folder IN LISTS ${folders})
    ssp_nearest_there(at rest "${folder}")
    file(REAL_PATH "${at}" real_folder)
    if(real_folder STREQUAL "/" AND NOT rest STREQUAL "")
      set(real_folder "")
    endif()
    list(APPEND real "${real_folder}${rest}")
  endforeach()
  set(${out} "${real}" PARENT_SCOPE)
endfunction()

# What stat says of each of the PATHs (following links where `follow` is true), into `out`: an
# entry "uid|owner|mode|group|kind" each, in the C locale (kinds are translated in others); empty
# where it could not read them all. ssp_stat_fields() takes an entry apart.
function(ssp_stat out follow)
  set(dereference "")
  if(follow)
    set(dereference -L)
  endif()
  execute_process(COMMAND env LC_ALL=C stat ${dereference} -c "%u|%U|%a|%G|%F" -- ${ARGN}
    OUTPUT_VARIABLE about RESULT_VARIABLE unknown ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REPLACE "\n" ";" lines "${about}")
  list(LENGTH lines line_count)
  list(LENGTH ARGN path_count)
  if(NOT unknown EQUAL 0 OR NOT line_count EQUAL path_count)
    set(lines "")
  endif()
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# One entry of ssp_stat() into the caller's uid, owner, mode, group and kind, and the mode's
# digits into special, group_rights and other_rights (2, 3, 6 and 7 can write).
macro(ssp_stat_fields entry)
  string(REPLACE "|" ";" ssp_fields "${entry}")
  list(GET ssp_fields 0 uid)
  list(GET ssp_fields 1 owner)
  list(GET ssp_fields 2 mode)
  list(GET ssp_fields 3 group)
  list(GET ssp_fields 4 kind)
  string(REGEX MATCH "([0-7])([0-7])([0-7])([0-7])$" ssp_fields "000${mode}")
  set(special "${CMAKE_MATCH_1}")
  set(group_rights "${CMAKE_MATCH_3}")
  set(other_rights "${CMAKE_MATCH_4}")
endmacro()

# Whether `path` (a record, its folder, a lock, a folder just made) is the runner's: theirs, no
# link, writable by no one else, and of the mode a fourth argument names, if any. `out` is "" or
# why not; `installer` is its owner's name where that is another user, else "".
function(ssp_check_own path out installer)
  ssp_stat(about FALSE "${path}")
  set(${installer} "" PARENT_SCOPE)
  set(${out} "" PARENT_SCOPE)
  if(NOT about)
    set(${out} "${path} cannot be read" PARENT_SCOPE)
    return()
  endif()
  ssp_stat_fields("${about}")
  if(NOT uid STREQUAL ssp_me)
    set(${out} "${path} belongs to ${owner}" PARENT_SCOPE)
    set(${installer} "${owner}" PARENT_SCOPE)
  elseif(kind STREQUAL "symbolic link")
    set(${out} "${path} is a link" PARENT_SCOPE)
  elseif("${group_rights}${other_rights}" MATCHES "[2367]")
    set(${out} "${path} may be written by others (mode ${mode})" PARENT_SCOPE)
  elseif(ARGC GREATER 3 AND NOT mode STREQUAL ARGV3)
    set(${out} "${path} has mode ${mode}, not the ${ARGV3} it was made with" PARENT_SCOPE)
  endif()
endfunction()

# Asks dpkg-query (`dpkg_query`, if found) once which packages own those FILEs that are there, by
# path and by folder's real path (/bin/x is /usr/bin/x where /usr is merged). Its answer is taken
# where it has status 0 or 1; with any other, each path is asked alone, so that a doubt is its own
# (as is a path with a newline, which dpkg's lines would garble). ssp_package_owning() tells.
function(ssp_ask_dpkg dpkg_query)
  set(all "")
  set(alone "")
  foreach(file IN LISTS ARGN)
    if(NOT EXISTS "${file}" AND NOT IS_SYMLINK "${file}")
      continue()
    endif()
    get_filename_component(folder "${file}" DIRECTORY)
    get_filename_component(name "${file}" NAME)
    file(REAL_PATH "${folder}" real_folder)
    set(paths "${file}" "${real_folder}/${name}")
    list(REMOVE_DUPLICATES paths)
    set_property(GLOBAL PROPERTY "SSP_DPKG_PATHS ${file}" "${paths}")
    foreach(path IN LISTS paths)
      set_property(GLOBAL PROPERTY "SSP_DPKG_OWNER ${path}" "")
      set_property(GLOBAL PROPERTY "SSP_DPKG_DOUBT ${path}" "")
      if(path MATCHES "\n")
        list(APPEND alone "${path}")
      else()
        list(APPEND all "${path}")
      endif()
    endforeach()
  endforeach()
  if(NOT dpkg_query OR (NOT all AND NOT alone))
    return()
  endif()
  if(all)
    execute_process(COMMAND "${dpkg_query}" -S ${all} RESULT_VARIABLE status
      OUTPUT_VARIABLE answer ERROR_QUIET)
    if(status STREQUAL "0" OR status STREQUAL "1")
      ssp_take_dpkg_answer("${answer}" "${all}")
    else()
      list(APPEND alone ${all})
    endif()
  endif()
  foreach(path IN LISTS alone)
    execute_process(COMMAND "${dpkg_query}" -S "${path}" RESULT_VARIABLE status
      OUTPUT_VARIABLE answer ERROR_VARIABLE complaint ERROR_STRIP_TRAILING_WHITESPACE)
    if(status STREQUAL "0")
      ssp_take_dpkg_answer("${answer}" "${path}")
    elseif(NOT status STREQUAL "1")
      string(REGEX REPLACE "\n.*" "" complaint "${complaint}")
      set_property(GLOBAL PROPERTY "SSP_DPKG_DOUBT ${path}"
        "dpkg-query -S ${path} gave status ${status}: ${complaint}")
    endif()
  endforeach()
endfunction()

# dpkg-query's lines, "PACKAGES: PATH", for the PATHs asked, into the owners ssp_ask_dpkg() keeps.
function(ssp_take_dpkg_answer answer asked)
  string(REPLACE "\n" ";" lines "${answer}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^:, ]+)[^/]*: (/.*)$")
      if(CMAKE_MATCH_2 IN_LIST asked)
        set_property(GLOBAL PROPERTY "SSP_DPKG_OWNER ${CMAKE_MATCH_2}" "${CMAKE_MATCH_1}")
      endif()
    endif()
  endforeach()
endfunction()

# What ssp_ask_dpkg() found of `file`: `owner`, its package or ""; `doubt`, what dpkg-query
# answered where it could not say and found no package, or "" (a doubt is never "none").
function(ssp_package_owning owner doubt file)
  set(${owner} "" PARENT_SCOPE)
  set(unsure "")
  get_property(paths GLOBAL PROPERTY "SSP_DPKG_PATHS ${file}")
  foreach(path IN LISTS paths)
    get_property(found GLOBAL PROPERTY "SSP_DPKG_OWNER ${path}")
    get_property(path_doubt GLOBAL PROPERTY "SSP_DPKG_DOUBT ${path}")
    if(found)
      set(${owner} "${found}" PARENT_SCOPE)
      set(unsure "")
      break()
    elseif(path_doubt AND NOT unsure)
      set(unsure "${path_doubt}")
    endif()
  endforeach()
  set(${doubt} "${unsure}" PARENT_SCOPE)
endfunction()

# The rule, as OpenSSH's StrictModes: every folder from / down to each of the PATHs (to the part
# that is there), by the path as named and by its real path, is root's or the runner's and
# writable by no one else, but for a sticky folder of root's, as /tmp, where no one may rename
# what another made (and the install fails where someone else made what it makes). Else another
# user could swap what lies below between a check and the act. `distrust` is "" or the fault.
function(ssp_check_folders_on_the_way distrust)
  set(folders "")
  foreach(path IN LISTS ARGN)
    ssp_nearest_there(at rest "${path}")
    file(REAL_PATH "${at}" real)
    # Up from the path as named, and from its real path; links left out (their own mode says
    # nothing, and where they lead is on the real path).
    foreach(folder IN ITEMS "${at}" "${real}")
      while(TRUE)
        if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
          list(APPEND folders "${folder}")
        endif()
        get_filename_component(parent "${folder}" DIRECTORY)
        if(parent STREQUAL folder OR parent STREQUAL "")
          break()
        endif()
        set(folder "${parent}")
      endwhile()
    endforeach()
  endforeach()
  # Sorted, a folder comes before every folder below it: the one named is the highest at fault.
  list(REMOVE_DUPLICATES folders)
  list(SORT folders)
  set(${distrust} "" PARENT_SCOPE)
  ssp_stat(entries TRUE ${folders})
  if(NOT entries)
    set(${distrust} "the folders on the way to ${ARGV1} could not all be read" PARENT_SCOPE)
    return()
  endif()
  foreach(folder entry IN ZIP_LISTS folders entries)
    ssp_stat_fields("${entry}")
    if(NOT uid STREQUAL "0" AND NOT uid STREQUAL ssp_me)
      set(${distrust} "${folder} belongs to ${owner} (mode ${mode})" PARENT_SCOPE)
      return()
    elseif(uid STREQUAL "0" AND special MATCHES "[1357]")
      continue()  # root's and sticky: /tmp
    elseif(other_rights MATCHES "[2367]")
      set(${distrust} "${folder} may be written by every user (mode ${mode})" PARENT_SCOPE)
      return()
    elseif(group_rights MATCHES "[2367]")
      # Where the folder has an ACL, its group's digit is the ACL's mask: the most that any
      # user or group the ACL names may do, not only its group.
      execute_process(COMMAND env LC_ALL=C ls -ld -- "${folder}" OUTPUT_VARIABLE listed
        ERROR_QUIET)
      set(by "its group, ${group}")
      if(listed MATCHES "^[^ ]+\\+ ")
        set(by "its group, ${group}, or a user or group its ACL names")
      endif()
      set(${distrust} "${folder} may be written by ${by} (mode ${mode})" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# Takes the lock of the install's folder `home`, its cmake.lock (0600, so that no other user can
# hold it), for the rest of this process, waiting a minute at most for another install or
# uninstall there. Stops where that still runs, or where the lock cannot be made or opened (a
# read-only folder): `what` names this run and the words after it what that leaves.
function(ssp_lock_place home what)
  string(JOIN "" then ${ARGN})
  set(lock "${home}/cmake.lock")
  if(IS_SYMLINK "${lock}" OR IS_DIRECTORY "${lock}")
    message(FATAL_ERROR "Cannot ${what}: ${lock} is not the lock file it should be; ${then}")
  endif()
  # One not 0600 (an older version's) is made anew, privately: whoever opened it may hold it.
  if(EXISTS "${lock}")
    ssp_check_own("${lock}" loose installer 600)
    if(loose)
      file(REMOVE "${lock}")
    endif()
  endif()
  if(NOT EXISTS "${lock}")
    ssp_write_file("${lock}" "" 600 TRUE "; ${then}")
  endif()
  # CMake's lock stops the run with its own words where it cannot open the lock for writing.
  execute_process(COMMAND test -w "${lock}" RESULT_VARIABLE unwritable)
  if(NOT unwritable EQUAL 0)
    message(FATAL_ERROR "Cannot ${what}: its lock ${lock} cannot be opened for writing; ${then}")
  endif()
  file(LOCK "${home}" DIRECTORY GUARD PROCESS TIMEOUT 60 RESULT_VARIABLE busy)
  if(busy)
    message(FATAL_ERROR "Cannot ${what}: another install or uninstall there has held "
      "${lock} for a minute (${busy}); nothing was changed. Try again once it ends")
  endif()
endfunction()
