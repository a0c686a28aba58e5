# SPDX-License-Identifier: MIT
# Removes one install of selection-sort-practice, as its record says: its files, then the
# folders it made, deepest first, each only if empty; no file changed since, reached through a
# folder swapped since, or a package's, and no folder that was there before. A file it cannot
# remove fails it (status 1) and stays in the record, for the uninstall run again. Every install
# puts it beside its record: cmake -P PREFIX/share/selection-sort-practice/uninstall.cmake (and
# `cmake -P <build folder>/uninstall.cmake` runs it). Only the installer may run it.
cmake_policy(VERSION 3.25)  # a script has no project to set its policies
if(NOT DEFINED ssp_record)
  set(ssp_record "${CMAKE_CURRENT_LIST_DIR}/install-record.cmake")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/record_tools.cmake")
get_filename_component(home "${ssp_record}" DIRECTORY)
if(NOT EXISTS "${ssp_record}")
  message(FATAL_ERROR "Nothing to uninstall: no install record in ${home}")
endif()

# Sets `reason` to why `file` must be left, or to "" where it is still the one the install wrote:
# reached through the same real folder, unchanged (`hash`; "pending" where an install stopped),
# and no package's as far as dpkg-query is sure. `unsure` is TRUE where dpkg-query could not say:
# such a file is left, and the uninstall fails for it.
function(ssp_reason_to_leave reason unsure file hash real_folder)
  set(left "")
  set(${unsure} FALSE PARENT_SCOPE)
  get_filename_component(folder "${file}" DIRECTORY)
  file(REAL_PATH "${folder}" real_folder_now)
  if(NOT real_folder_now STREQUAL real_folder)
    set(left "its folder now leads to ${real_folder_now}, not where the install wrote it")
  elseif(IS_SYMLINK "${file}" OR IS_DIRECTORY "${file}")
    set(left "it is no longer the file the install wrote")
  elseif(NOT hash STREQUAL "pending")
    file(SHA256 "${file}" hash_now)
    if(NOT hash_now STREQUAL hash)
      set(left "it has changed since the install")
    endif()
  endif()
  if(left STREQUAL "")
    ssp_package_owning(owner doubt "${file}")
    if(owner)
      set(left "the package ${owner} now owns it")
    elseif(doubt)
      set(left "${doubt}, so it may be a package's")
      set(${unsure} TRUE PARENT_SCOPE)
    endif()
  endif()
  set(${reason} "${left}" PARENT_SCOPE)
endfunction()

# Removes `file`; `why` is "" where it is gone, else rm's reason (busy, a read-only file system).
function(ssp_remove_file why file)
  message(STATUS "Removing ${file}")
  # In the C locale, so that its message has the ASCII quotes stripped below.
  execute_process(COMMAND env LC_ALL=C rm -f -- "${file}" ERROR_VARIABLE reason
    ERROR_STRIP_TRAILING_WHITESPACE)
  string(REGEX REPLACE "^rm: cannot remove '.*': " "" reason "${reason}")
  if(reason STREQUAL "" AND (EXISTS "${file}" OR IS_SYMLINK "${file}"))
    set(reason "still there after rm")
  endif()
  set(${why} "${reason}" PARENT_SCOPE)
endfunction()

# Every folder on the way to each PATH is root's or this user's alone (record_tools.cmake), else
# another user could swap what the uninstall reads or removes between its checks and its acts.
function(ssp_refuse_folders_others_may_change what)
  ssp_check_folders_on_the_way(distrust ${ARGN})
  if(distrust)
    message(FATAL_ERROR "Nothing was removed: ${distrust}, so another user could change ${what} "
      "while the uninstall runs. Make it root's or yours and writable by its owner alone "
      "(chmod go-w), and run the uninstall again")
  endif()
endfunction()

# The record is read only where this user wrote it and no one else could have: one another user
# could change could name any file this user may remove. Whose it is comes first: run by root on
# a user's install, the uninstall is to be run as that user.
ssp_check_own("${ssp_record}" distrust installer)
if(distrust AND installer STREQUAL "root")
  message(FATAL_ERROR "Nothing was removed: ${distrust}. Run the uninstall as the user who "
    "installed (with sudo): sudo cmake -P ${home}/uninstall.cmake")
elseif(distrust AND installer)
  message(FATAL_ERROR "Nothing was removed: ${distrust}. Run the uninstall as the user who "
    "installed (${installer}): cmake -P ${home}/uninstall.cmake")
elseif(distrust)
  message(FATAL_ERROR "Nothing was removed: ${distrust}, so another user could have changed "
    "what it lists; the uninstall reads only a record that no one else could have written")
endif()
ssp_refuse_folders_others_may_change("the record" "${ssp_record}")
# Where the lock cannot be made or opened (a read-only mount), neither can the files be removed.
ssp_read_record("${ssp_record}")
list(JOIN ssp_recorded_files "\n  " recorded)
ssp_lock_place("${home}" "uninstall from ${home}" "nothing was removed. Could not remove, since "
  "the install's folder may not be written (a read-only file system?):\n  ${recorded}")
ssp_read_record("${ssp_record}")
# The record must be the one written here, not another install's moved or linked here.
file(REAL_PATH "${home}" home_real)
if(NOT ssp_recorded_home STREQUAL home OR NOT ssp_recorded_home_real STREQUAL home_real)
  message(FATAL_ERROR "Nothing was removed: ${ssp_record} is the record of the install whose "
    "record was written in ${ssp_recorded_home} (${ssp_recorded_home_real}), not here "
    "(${home_real})")
endif()
ssp_refuse_folders_others_may_change("what it removes" ${ssp_recorded_files}
  ${ssp_recorded_folders})

# Each file goes only where it is still the one the install wrote. What is left on purpose is
# named; what cannot be removed fails the uninstall and stays in the record.
find_program(dpkg_query dpkg-query)
ssp_ask_dpkg("${dpkg_query}" ${ssp_recorded_files})
foreach(list IN ITEMS failed_files failed_hashes failed_real_folders failures)
  set(${list} "")
endforeach()
foreach(file hash real_folder IN ZIP_LISTS ssp_recorded_files ssp_recorded_hashes
    ssp_recorded_real_folders)
  if(NOT EXISTS "${file}" AND NOT IS_SYMLINK "${file}")
    continue()
  endif()
  ssp_reason_to_leave(reason unsure "${file}" "${hash}" "${real_folder}")
  set(why "")
  if(reason)
    message(STATUS "Left ${file}: ${reason}")
    if(unsure)
      set(why "${reason}")
    endif()
  else()
    ssp_remove_file(why "${file}")
  endif()
  if(NOT why STREQUAL "")
    list(APPEND failures "${file}: ${why}")
    list(APPEND failed_files "${file}")
    list(APPEND failed_hashes "${hash}")
    list(APPEND failed_real_folders "${real_folder}")
  endif()
endforeach()

# With every file gone, the record goes, and the uninstall with it (CMake has read this whole
# script before running it), with what a write that failed left; the lock last, so that an
# install that waits for it finds no record and starts anew.
if(NOT failures)
  file(GLOB unfinished LIST_DIRECTORIES true "${home}/.new-*")
  file(REMOVE_RECURSE "${ssp_record}" ${unfinished})
  file(REMOVE "${home}/uninstall.cmake" "${home}/record_tools.cmake" "${home}/cmake.lock")
endif()

# The folders, deepest first whatever the record's order (sorted, a folder comes before those
# below it), each only where it still resolves to the folder made, and only if empty.
set(folders ${ssp_recorded_folders})
list(SORT folders)
list(REVERSE folders)
foreach(folder IN LISTS folders)
  list(FIND ssp_recorded_folders "${folder}" index)
  list(GET ssp_recorded_folder_real_paths ${index} real_path)
  if(NOT IS_DIRECTORY "${folder}" OR IS_SYMLINK "${folder}")
    continue()
  endif()
  file(REAL_PATH "${folder}" real_path_now)
  if(NOT real_path_now STREQUAL real_path)
    message(STATUS "Left ${folder}: it now leads to ${real_path_now}, not to the folder the "
      "install made")
    continue()
  endif()
  execute_process(COMMAND rmdir -- "${folder}" RESULT_VARIABLE kept ERROR_QUIET)
  if(kept EQUAL 0)
    message(STATUS "Removed ${folder}")
  endif()
endforeach()

if(NOT failures)
  return()
endif()
# The record keeps what is still there, left as it was where nothing could be removed. What
# could not be removed is said first, so that a rewrite that fails too (a full disk) leaves it
# on the screen.
foreach(failure IN LISTS failures)
  message(STATUS "Could not remove ${failure}")
endforeach()
if(NOT failed_files STREQUAL ssp_recorded_files)
  ssp_write_record("${ssp_record}" "${ssp_recorded_destdir}" "${ssp_recorded_prefix}"
    failed_files failed_hashes failed_real_folders ssp_recorded_folders
    ssp_recorded_folder_real_paths)
endif()
list(JOIN failures "\n  " failures)
message(FATAL_ERROR "Could not remove:\n  ${failures}\nThe record of what is left stays in "
  "${ssp_record}: run the uninstall again once these may be removed: "
  "cmake -P ${home}/uninstall.cmake")
