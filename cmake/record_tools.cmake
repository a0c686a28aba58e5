# SPDX-License-Identifier: MIT
# The record of an install, as the install's first and last steps and the uninstall read and
# write it. It lives where the install is, in the install's own folder under its prefix
# (share/selection-sort-practice, with DESTDIR before it), beside the uninstall and this file,
# so that it outlives the build folder and every build folder that installs into one prefix
# shares it. It holds, for each file the install wrote (or, while it runs, is about to write
# where nothing was), its SHA-256 ("pending" until the install's end) and the real path of its
# folder; for each folder the install made, its real path; and its own folder, by name and real
# path, so that a record moved or reached through a link is known for one.
cmake_policy(VERSION 3.25)  # a script has no project to set its policies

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

# Reads the record at `record`, if there is one, into ssp_files, ssp_hashes, ssp_real_folders,
# ssp_folders, and ssp_recorded_home and ssp_recorded_home_real (the folder it was written in;
# empty where there is no record). The record is read as data, line by line in the form
# ssp_write_record() gives it, never run: whatever it holds can make the uninstall refuse, never
# do anything else. One that is not in that form (cut short, garbled, written by someone else),
# whose lists do not match, or that names no folder, is refused, since it cannot say what the
# install wrote. A macro, so that they are the caller's.
macro(ssp_read_record record)
  set(ssp_files "")
  set(ssp_hashes "")
  set(ssp_real_folders "")
  set(ssp_folders "")
  set(ssp_recorded_home "")
  set(ssp_recorded_home_real "")
  foreach(ssp_list IN ITEMS files hashes real_folders folders folder_real_paths)
    set(ssp_recorded_${ssp_list} "")
  endforeach()
  if(EXISTS "${record}")
    file(READ "${record}" ssp_text)
    ssp_parse_record("${ssp_text}" ssp_garbled)
    if(NOT ssp_garbled)
      ssp_check_record_lists(ssp_garbled)
    endif()
    set(ssp_files ${ssp_recorded_files})
    set(ssp_hashes ${ssp_recorded_hashes})
    set(ssp_real_folders ${ssp_recorded_real_folders})
    set(ssp_folders ${ssp_recorded_folders})
    if(ssp_garbled)
      message(FATAL_ERROR "The install record ${record} is cut short or garbled "
        "(${ssp_garbled}), so it cannot say what the install wrote; nothing was changed. "
        "Remove the install's files by hand, then the record")
    endif()
  endif()
endmacro()

# Takes the next value of `text` (the variable's name), a bracketed "[==[VALUE]==]" followed by
# `after`, into `value`, and removes both from the text; sets `value` to the sentinel
# "<garbled>" where the text does not go on so. A value holds no "]": the install refuses a path
# with one.
function(ssp_take_value text_name value after)
  set(rest "${${text_name}}")
  string(LENGTH "[==[" opening)
  string(SUBSTRING "${rest}" 0 ${opening} start)
  string(FIND "${rest}" "]==]${after}" end)
  if(NOT start STREQUAL "[==[" OR end EQUAL -1)
    set(${value} "<garbled>" PARENT_SCOPE)
    return()
  endif()
  math(EXPR length "${end} - ${opening}")
  string(SUBSTRING "${rest}" ${opening} ${length} found)
  if(found MATCHES "\\]")
    set(${value} "<garbled>" PARENT_SCOPE)
    return()
  endif()
  string(LENGTH "]==]${after}" closing)
  math(EXPR next "${end} + ${closing}")
  string(SUBSTRING "${rest}" ${next} -1 rest)
  set(${text_name} "${rest}" PARENT_SCOPE)
  set(${value} "${found}" PARENT_SCOPE)
endfunction()

# Removes `start` from the front of `text` (the variable's name) where it is there, setting
# `found` to whether it was.
function(ssp_take_start text_name start found)
  string(LENGTH "${start}" length)
  string(SUBSTRING "${${text_name}}" 0 ${length} front)
  if(front STREQUAL start)
    string(SUBSTRING "${${text_name}}" ${length} -1 rest)
    set(${text_name} "${rest}" PARENT_SCOPE)
    set(${found} TRUE PARENT_SCOPE)
  else()
    set(${found} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The record's text, in the form ssp_write_record() gives it, into the ssp_recorded_* variables
# of the caller; `garbled` to where it leaves that form, or "".
function(ssp_parse_record record_text garbled)
  set(${garbled} "" PARENT_SCOPE)
  foreach(name IN ITEMS destdir prefix home home_real)
    ssp_take_start(record_text "set(ssp_recorded_${name} " found)
    if(found)
      ssp_take_value(record_text value ")\n")
    endif()
    if(NOT found OR value STREQUAL "<garbled>")
      set(${garbled} "it is not in the form of a record at its ${name}" PARENT_SCOPE)
      return()
    endif()
    set(ssp_recorded_${name} "${value}" PARENT_SCOPE)
  endforeach()
  foreach(name IN ITEMS files hashes real_folders folders folder_real_paths)
    ssp_take_start(record_text "set(ssp_recorded_${name}\n" found)
    if(NOT found)
      if(record_text STREQUAL "")
        set(${garbled} "it ends before its last list" PARENT_SCOPE)
      else()
        set(${garbled} "it is not in the form of a record at its ${name}" PARENT_SCOPE)
      endif()
      return()
    endif()
    set(entries "")
    while(TRUE)
      ssp_take_start(record_text ")\n" ended)
      if(ended)
        break()
      endif()
      ssp_take_start(record_text "  " found)
      if(found)
        ssp_take_value(record_text value "\n")
      endif()
      if(NOT found OR value STREQUAL "<garbled>")
        if(record_text STREQUAL "" OR NOT found)
          set(${garbled} "it ends before its last list" PARENT_SCOPE)
        else()
          set(${garbled} "it is not in the form of a record in its ${name}" PARENT_SCOPE)
        endif()
        return()
      endif()
      list(APPEND entries "${value}")
    endwhile()
    set(ssp_recorded_${name} "${entries}" PARENT_SCOPE)
  endforeach()
  if(NOT record_text STREQUAL "")
    set(${garbled} "something follows its last list" PARENT_SCOPE)
  endif()
endfunction()

# Sets `out` to what does not match in the lists of the record just read, or to "".
function(ssp_check_record_lists out)
  list(LENGTH ssp_recorded_files files)
  list(LENGTH ssp_recorded_hashes hashes)
  list(LENGTH ssp_recorded_real_folders real_folders)
  list(LENGTH ssp_recorded_folders folders)
  list(LENGTH ssp_recorded_folder_real_paths folder_real_paths)
  if(ssp_recorded_home STREQUAL "" OR ssp_recorded_home_real STREQUAL "")
    set(${out} "it names no folder of its own" PARENT_SCOPE)
  elseif(NOT files EQUAL hashes OR NOT files EQUAL real_folders)
    set(${out} "${files} files, ${hashes} hashes, ${real_folders} folders of files" PARENT_SCOPE)
  elseif(NOT folders EQUAL folder_real_paths)
    set(${out} "${folders} folders, ${folder_real_paths} real paths of folders" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# Writes the record at `path` from the lists named by the other arguments, readable by everyone
# (it names files anyone may list).
function(ssp_write_record path destdir prefix files hashes real_folders folders
    folder_real_paths)
  get_filename_component(home "${path}" DIRECTORY)
  file(REAL_PATH "${home}" home_real)
  set(text "set(ssp_recorded_destdir [==[${destdir}]==])\n")
  string(APPEND text "set(ssp_recorded_prefix [==[${prefix}]==])\n")
  string(APPEND text "set(ssp_recorded_home [==[${home}]==])\n")
  string(APPEND text "set(ssp_recorded_home_real [==[${home_real}]==])\n")
  foreach(pair IN ITEMS files|files hashes|hashes real_folders|real_folders folders|folders
      folder_real_paths|folder_real_paths)
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 argument)
    list(GET pair 1 shown)
    string(APPEND text "set(ssp_recorded_${shown}\n")
    foreach(entry IN LISTS ${${argument}})
      string(APPEND text "  [==[${entry}]==]\n")
    endforeach()
    string(APPEND text ")\n")
  endforeach()
  ssp_write_readable("${path}" "${text}")
endfunction()

# Writes `text` to `path`, 0644 whatever the umask (002 would let the group write it, and then it
# would not be trusted): beside it first, under a name of this run's own (another install may be
# writing the same record), then renamed over it, so that it is never half written. file(WRITE)
# says nothing of a full disk (it leaves the file empty or short), so the file is read back first;
# where it is not whole, `path` is left as it was and this stops, saying so, and saying what comes
# after `text` (what undoes the work so far, say) where there is more.
function(ssp_write_readable path text)
  string(TIMESTAMP now "%s%f" UTC)  # to the microsecond: string(RANDOM) is seeded by the second
  string(RANDOM LENGTH 8 ALPHABET "0123456789abcdefghijklmnopqrstuvwxyz" RANDOM_SEED "${now}" own)
  set(beside "${path}.new-${now}-${own}")
  file(WRITE "${beside}" "${text}")
  file(READ "${beside}" written)
  if(NOT written STREQUAL text)
    file(REMOVE "${beside}")
    message(FATAL_ERROR "Could not write ${path}: what was written is not whole (is the disk "
      "full?), so it was left as it was" ${ARGN})
  endif()
  file(CHMOD "${beside}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  file(RENAME "${beside}" "${path}")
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

# The absolute `path` and every folder above it, up to /, into `out`.
function(ssp_path_and_above out path)
  set(all "")
  while(NOT path STREQUAL "")
    list(APPEND all "${path}")
    get_filename_component(parent "${path}" DIRECTORY)
    if(parent STREQUAL path)
      break()
    endif()
    set(path "${parent}")
  endwhile()
  set(${out} "${all}" PARENT_SCOPE)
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

# What stat says of each of the PATHs, following links where `follow` is true: into `out`, one
# entry a path, in order, each "uid|owner|mode|group|kind" (no name is in it, so none can break
# it), in the C locale, since a file's kind is translated in others; empty where stat could not
# read them all.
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

# Whether `path` (a record, or the folder that holds one) may be trusted by the user running this:
# it is theirs, it is not a link, and no one else may write it (the folders above it are
# ssp_check_folders_on_the_way's).
# Into `out`, empty where it may, else why not; into `owner`, the name of its owner where that is
# another user, else empty. Another user who could write the record could make this user remove
# files that user chose.
function(ssp_check_own path out owner)
  execute_process(COMMAND id -u OUTPUT_VARIABLE me OUTPUT_STRIP_TRAILING_WHITESPACE)
  ssp_stat(about FALSE "${path}")
  set(${owner} "" PARENT_SCOPE)
  if(NOT about)
    set(${out} "${path} cannot be read" PARENT_SCOPE)
    return()
  endif()
  string(REPLACE "|" ";" about "${about}")
  list(GET about 0 uid)
  list(GET about 1 name)
  list(GET about 2 mode)
  list(GET about 4 kind)
  # The last two octal digits: the group's and everyone's rights; 2, 3, 6 and 7 can write.
  string(REGEX MATCH "[0-7]?[0-7]$" others "${mode}")
  if(NOT uid STREQUAL me)
    set(${out} "${path} belongs to ${name}" PARENT_SCOPE)
    set(${owner} "${name}" PARENT_SCOPE)
  elseif(kind STREQUAL "symbolic link")
    set(${out} "${path} is a link" PARENT_SCOPE)
  elseif(others MATCHES "[2367]")
    set(${out} "${path} may be written by others (mode ${mode})" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

# The paths by which dpkg may know `file`: as written, and by its folder's real path where that
# differs (the same file is /bin/x and /usr/bin/x where /usr is merged).
function(ssp_paths_to_ask out file)
  get_filename_component(folder "${file}" DIRECTORY)
  get_filename_component(name "${file}" NAME)
  file(REAL_PATH "${folder}" real_folder)
  set(paths "${file}")
  if(NOT "${real_folder}/${name}" STREQUAL "${file}")
    list(APPEND paths "${real_folder}/${name}")
  endif()
  set(${out} "${paths}" PARENT_SCOPE)
endfunction()

# Asks dpkg-query (`dpkg_query`, where there is one) once about all the files after it (each by
# both its paths), instead of once or twice for each: one call costs about as much as one for a
# single file. Where it answers for all (status 0, or 1 where some belong to no package), each
# path it names is that package's and every other one is no package's, and ssp_package_owning()
# takes that answer. Any other answer is not taken: each file is then asked alone, so that the
# doubt it reports is its own. A path with a newline is asked alone too, since dpkg's lines
# could not tell it apart.
function(ssp_ask_dpkg_once dpkg_query)
  set_property(GLOBAL PROPERTY SSP_DPKG_ASKED "")
  set_property(GLOBAL PROPERTY SSP_DPKG_OWNERS "")
  if(NOT dpkg_query)
    return()
  endif()
  set(all "")
  foreach(file IN LISTS ARGN)
    ssp_paths_to_ask(paths "${file}")
    foreach(path IN LISTS paths)
      if(NOT path MATCHES "\n")
        list(APPEND all "${path}")
      endif()
    endforeach()
  endforeach()
  if(NOT all)
    return()
  endif()
  execute_process(COMMAND "${dpkg_query}" -S ${all} RESULT_VARIABLE status
    OUTPUT_VARIABLE answer ERROR_QUIET)
  if(NOT status STREQUAL "0" AND NOT status STREQUAL "1")
    return()
  endif()
  # Each line: the packages, ": ", the path as asked.
  set(owners "")
  foreach(path IN LISTS all)
    list(APPEND owners "-")
  endforeach()
  string(REPLACE "\n" ";" lines "${answer}")
  foreach(line IN LISTS lines)
    string(FIND "${line}" ": /" at)
    if(at EQUAL -1)
      continue()
    endif()
    string(SUBSTRING "${line}" 0 ${at} packages)
    math(EXPR after "${at} + 2")
    string(SUBSTRING "${line}" ${after} -1 path)
    list(FIND all "${path}" index)
    if(NOT index EQUAL -1)
      string(REGEX REPLACE ":.*" "" package "${packages}")
      list(REMOVE_AT owners ${index})
      list(INSERT owners ${index} "${package}")
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY SSP_DPKG_ASKED "${all}")
  set_property(GLOBAL PROPERTY SSP_DPKG_OWNERS "${owners}")
endfunction()

# Asks dpkg-query (`dpkg_query`, where there is one) which package owns `file`, for the path as
# written and for its real path (the same file is /bin/x and /usr/bin/x where /usr is merged, and
# dpkg knows it by one of them). Sets `owner` to the package it names, or to "" where it says of
# both that no package owns them (its status 1); and `doubt` to what it answered where it could
# not say (any other status), or to "". An answer it is not sure of is never taken for "none".
function(ssp_package_owning owner doubt dpkg_query file)
  set(found "")
  set(unsure "")
  if(dpkg_query)
    ssp_paths_to_ask(paths "${file}")
    # Where ssp_ask_dpkg_once() had a sure answer for both paths, that answer.
    get_property(asked GLOBAL PROPERTY SSP_DPKG_ASKED)
    get_property(owners GLOBAL PROPERTY SSP_DPKG_OWNERS)
    set(known TRUE)
    foreach(path IN LISTS paths)
      list(FIND asked "${path}" at)
      if(at EQUAL -1)
        set(known FALSE)
      endif()
    endforeach()
    if(known)
      foreach(path IN LISTS paths)
        list(FIND asked "${path}" at)
        list(GET owners ${at} owner_of_path)
        if(NOT owner_of_path STREQUAL "-")
          set(found "${owner_of_path}")
          break()
        endif()
      endforeach()
      set(paths "")
    endif()
    foreach(path IN LISTS paths)
      execute_process(COMMAND "${dpkg_query}" -S "${path}" RESULT_VARIABLE status
        OUTPUT_VARIABLE answer ERROR_VARIABLE complaint OUTPUT_STRIP_TRAILING_WHITESPACE
        ERROR_STRIP_TRAILING_WHITESPACE)
      if(status STREQUAL "0")
        string(REGEX REPLACE ":.*" "" found "${answer}")
        break()
      elseif(NOT status STREQUAL "1")
        string(REGEX REPLACE "\n.*" "" complaint "${complaint}")
        set(unsure "dpkg-query -S ${path} gave status ${status}: ${complaint}")
      endif()
    endforeach()
  endif()
  set(${owner} "${found}" PARENT_SCOPE)
  if(found)
    set(unsure "")
  endif()
  set(${doubt} "${unsure}" PARENT_SCOPE)
endfunction()

# The rule every install and uninstall holds to, as OpenSSH's StrictModes does: every folder on
# the way from / down to each of the PATHs (to the nearest part of it that is there, where the
# rest is still to be made), by the path as named and by its real path, belongs to root or to the
# user running this and may be written by no one else; a root-owned folder with the sticky bit,
# as /tmp is, excepted, since there no one may rename or remove what another made. Where one is
# not so, another user could swap what lies below it between a check and the act. Sets
# `distrust` to what is wrong with the first such folder, or to "" where every one is trusted.
function(ssp_check_folders_on_the_way distrust)
  execute_process(COMMAND id -u OUTPUT_VARIABLE me OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(folders "")
  foreach(path IN LISTS ARGN)
    ssp_nearest_there(at rest "${path}")
    # The folders of the path as named, but for links (whose own mode says nothing; where they
    # lead is on the real path).
    ssp_path_and_above(named "${at}")
    foreach(folder IN LISTS named)
      if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
        list(APPEND folders "${folder}")
      endif()
    endforeach()
    file(REAL_PATH "${at}" real)
    if(NOT IS_DIRECTORY "${real}")
      get_filename_component(real "${real}" DIRECTORY)
    endif()
    ssp_path_and_above(above "${real}")
    list(APPEND folders ${above})
  endforeach()
  # Sorted, a folder comes before every folder below it: the one named is the highest at fault.
  list(REMOVE_DUPLICATES folders)
  list(SORT folders)
  set(${distrust} "" PARENT_SCOPE)
  if(NOT folders)
    return()
  endif()
  ssp_stat(lines TRUE ${folders})
  if(NOT lines)
    set(${distrust} "the folders on the way to ${ARGV1} could not all be read" PARENT_SCOPE)
    return()
  endif()
  set(index 0)
  foreach(line IN LISTS lines)
    list(GET folders ${index} folder)
    math(EXPR index "${index} + 1")
    string(REPLACE "|" ";" fields "${line}")
    list(GET fields 0 uid)
    list(GET fields 1 owner)
    list(GET fields 2 mode)
    list(GET fields 3 group)
    string(REGEX MATCH "([0-7])([0-7])([0-7])([0-7])$" digits "000${mode}")
    set(special "${CMAKE_MATCH_1}")
    set(group_rights "${CMAKE_MATCH_3}")
    set(other_rights "${CMAKE_MATCH_4}")
    if(NOT uid STREQUAL "0" AND NOT uid STREQUAL me)
      set(${distrust} "${folder} belongs to ${owner} (mode ${mode})" PARENT_SCOPE)
      return()
    endif()
    if(uid STREQUAL "0" AND special MATCHES "[1357]")
      continue()  # root's and sticky: /tmp
    endif()
    if(other_rights MATCHES "[2367]")
      set(${distrust} "${folder} may be written by every user (mode ${mode})" PARENT_SCOPE)
      return()
    elseif(group_rights MATCHES "[2367]")
      set(${distrust} "${folder} may be written by its group, ${group} (mode ${mode})"
        PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# Takes the lock of the install's folder `home` (its cmake.lock) for the rest of this process,
# waiting a minute at most for another install or uninstall into the same place; stops, saying
# so, where that one is still running then. `what` names what this run is, for the message.
function(ssp_lock_place home what)
  set(lock "${home}/cmake.lock")
  if(IS_SYMLINK "${lock}" OR (EXISTS "${lock}" AND IS_DIRECTORY "${lock}"))
    message(FATAL_ERROR "Cannot ${what}: ${lock} is not the lock file it should be; "
      "nothing was changed")
  endif()
  # The lock is the runner's alone (0600), so that no other user can open it, and so none can
  # lock it and keep an install or uninstall waiting for as long as they like. One an older
  # version left readable is made anew, since whoever opened it then may lock it still. (Only
  # where a lock is there already does this run a command: between making the install's folder
  # and recording it, an install runs none, so that a kill there leaves nothing unrecorded.)
  if(EXISTS "${lock}")
    ssp_stat(about FALSE "${lock}")
    if(about MATCHES "^[^|]*\\|[^|]*\\|([0-7]*)\\|" AND NOT CMAKE_MATCH_1 STREQUAL "600")
      file(REMOVE "${lock}")
    endif()
  endif()
  file(LOCK "${home}" DIRECTORY GUARD PROCESS TIMEOUT 60 RESULT_VARIABLE failed)
  if(failed AND NOT EXISTS "${lock}")
    message(FATAL_ERROR "Cannot ${what}: its lock ${lock} cannot be made (${failed}); "
      "nothing was changed")
  elseif(failed)
    message(FATAL_ERROR "Cannot ${what}: another install or uninstall there has held "
      "${lock} for a minute (${failed}); nothing was changed. Try again once it ends")
  endif()
  file(CHMOD "${lock}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
endfunction()
