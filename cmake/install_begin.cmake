# SPDX-License-Identifier: MIT
# The first step of every install (see install_rules.cmake), before anything is copied. Paths are
# taken as file(INSTALL) takes them: a relative prefix or DESTDIR from the current folder,
# DESTDIR put before the prefix. Every folder it makes is made private to the runner (0700),
# checked as the runner's, and opened to 0755 by the install's last step.
cmake_policy(VERSION 3.25)  # a script has no project to set its policies
include("${CMAKE_CURRENT_LIST_DIR}/record_tools.cmake")

# A path that CMake's lists would split (a ';'), its globs read as a pattern ('[', ']'), or its
# macros and the record's own text read as a variable or an escape ('$', '{', '}', '\') is
# refused: the folders made and the record of the install would not be the paths the files land
# in. So is a '..' after a link, which the kernel resolves from where the link leads and CMake
# from its name.
function(ssp_refuse_garbling_paths)
  foreach(path_and_name IN ITEMS "${CMAKE_INSTALL_PREFIX}|the prefix" "$ENV{DESTDIR}|DESTDIR"
      "${ssp_build_folder}|the build folder's path")
    string(REGEX REPLACE "\\|[^|]*$" "" path "${path_and_name}")
    string(REGEX REPLACE "^.*\\|" "" name "${path_and_name}")
    string(REGEX MATCH "[][;\${}\\]" character "${path}")
    if(NOT character STREQUAL "")
      message(FATAL_ERROR "Cannot install to \"${path}\": a '${character}' in ${name} would "
        "split or garble the paths of the install's record; nothing was copied")
    endif()
    if(path MATCHES "^(.*(^|/)\\.\\.)(/|$)")
      set(up_to_dots "${CMAKE_MATCH_1}")
      get_filename_component(by_name "${up_to_dots}" ABSOLUTE)
      file(REAL_PATH "${by_name}" by_name)
      execute_process(COMMAND realpath -e -- "${up_to_dots}" OUTPUT_VARIABLE by_kernel
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      # Where the part before the '..' is not there yet, the kernel cannot take it elsewhere.
      if(NOT by_kernel STREQUAL "" AND NOT by_kernel STREQUAL by_name)
        message(FATAL_ERROR "Cannot install to \"${path}\": its '..' comes after a link, so the "
          "kernel takes it to ${by_kernel}, not to ${by_name}; name the folder without it. "
          "Nothing was copied")
      endif()
    endif()
  endforeach()
endfunction()

# Where the install lands: ssp_prefix, ssp_base (what a relative folder follows), ssp_destdir,
# ssp_planned_paths (as the manifest names the files), ssp_planned_files and the folders that
# hold them, ssp_rule_folders (with DESTDIR), ssp_home (the install's own folder), ssp_record.
macro(ssp_find_where_it_lands)
  set(ssp_prefix "${CMAKE_INSTALL_PREFIX}")
  if(ssp_prefix STREQUAL "")
    set(ssp_prefix "/")  # the prefix "/" reaches this step as an empty one
  endif()
  get_filename_component(ssp_prefix "${ssp_prefix}" ABSOLUTE)
  string(REGEX REPLACE "/$" "" ssp_base "${ssp_prefix}")
  set(ssp_destdir "")
  if(NOT "$ENV{DESTDIR}" STREQUAL "")
    get_filename_component(ssp_destdir "$ENV{DESTDIR}" ABSOLUTE)
  endif()
  foreach(ssp_kind IN ITEMS rule_folders planned_paths planned_files)
    set(ssp_${ssp_kind} "")
  endforeach()
  foreach(ssp_planned IN LISTS ssp_install_planned)
    if(NOT IS_ABSOLUTE "${ssp_planned}")
      set(ssp_planned "${ssp_base}/${ssp_planned}")
    endif()
    list(APPEND ssp_planned_paths "${ssp_planned}")
    list(APPEND ssp_planned_files "${ssp_destdir}${ssp_planned}")
    get_filename_component(ssp_folder "${ssp_destdir}${ssp_planned}" DIRECTORY)
    list(APPEND ssp_rule_folders "${ssp_folder}")
  endforeach()
  list(REMOVE_DUPLICATES ssp_rule_folders)
  ssp_record_folder(ssp_home "${ssp_destdir}" "${ssp_prefix}" "${ssp_data_folder}")
  set(ssp_record "${ssp_home}/install-record.cmake")
endmacro()

# A path the system could not open is refused before anything is made, not found out half way:
# Linux takes paths of up to 4095 bytes, each name up to 255. The longest is a file the install
# writes for itself beside its record, or a planned file.
function(ssp_refuse_too_long_paths)
  foreach(path IN LISTS ssp_planned_files ITEMS
      "${ssp_home}/.new-0000000000000000-00000000/install-record.cmake"
      "${ssp_home}/.selection-sort-practice-new-0000000000-0000000000000000/cmake.lock")
    string(LENGTH "${path}" length)
    if(length GREATER 4095)
      message(FATAL_ERROR "Cannot install to \"${ssp_prefix}\": the path ${path} would be "
        "${length} bytes long, more than the system takes (4095); nothing was made or copied")
    endif()
    string(REPLACE "/" ";" names "${path}")
    foreach(name IN LISTS names)
      string(LENGTH "${name}" length)
      if(length GREATER 255)
        message(FATAL_ERROR "Cannot install to \"${ssp_prefix}\": the name ${name} in it is "
          "${length} bytes long, more than the system takes (255); nothing was made or copied")
      endif()
    endforeach()
  endforeach()
endfunction()

# A file this install would write over that a Debian package owns is the package's, as dpkg
# itself would say: the install stops before anything is made or copied, naming the package; and
# where dpkg-query cannot say, naming its answer.
function(ssp_refuse_packages_files)
  find_program(dpkg_query dpkg-query)
  ssp_ask_dpkg("${dpkg_query}" ${ssp_planned_files})
  foreach(planned IN LISTS ssp_planned_files)
    ssp_package_owning(owner doubt "${planned}")
    if(owner)
      message(FATAL_ERROR "Cannot install ${planned}: the package ${owner} owns it, and this "
        "install would write over it. Nothing was copied; remove the package first "
        "(apt-get remove ${owner}) or install into another prefix")
    elseif(doubt)
      message(FATAL_ERROR "Cannot install ${planned}: ${doubt}, so it may be a package's, which "
        "this install would write over. Nothing was copied")
    endif()
  endforeach()
endfunction()

# Every folder on the way to where this install writes is root's or this user's, and no one
# else's to write (record_tools.cmake), or nothing is made or copied.
function(ssp_refuse_folders_others_may_change)
  ssp_check_folders_on_the_way(distrust "${ssp_home}" ${ssp_rule_folders})
  set(where "${ssp_destdir}${ssp_base}")
  if(where STREQUAL "")
    set(where "/")
  endif()
  if(distrust)
    message(FATAL_ERROR "Cannot install into ${where}: ${distrust}, so another user could "
      "change where this install's files land. Nothing was made or copied. Make it root's or "
      "yours and writable by its owner alone (chmod go-w), or install elsewhere")
  endif()
endfunction()

# The folders missing on the way to each of the FOLDERs (absolute, with DESTDIR), top down from
# the nearest one that is there, into `out`.
function(ssp_missing_folders out)
  set(all "")
  foreach(folder IN LISTS ARGN)
    ssp_nearest_there(there rest "${folder}")
    string(REGEX MATCHALL "[^/]+" names "${rest}")
    string(REGEX REPLACE "/$" "" path "${there}")
    foreach(name IN LISTS names)
      set(path "${path}/${name}")
      list(APPEND all "${path}")
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES all)
  set(${out} "${all}" PARENT_SCOPE)
endfunction()

# Makes the install's own folder where it is not there, and every folder missing above it, each
# private, with the lock and a record naming them inside, under a name of the run's own beside the
# first of them; then renames that into place, so that a kill leaves all of them recorded or none
# (but that folder, which the next install removes). Appends them to the caller's ssp_folders_made.
function(ssp_make_home)
  # Below the folder the rule found there: one made there since is not taken.
  string(REGEX REPLACE "/$" "" above "${ssp_home_there}")
  string(REGEX MATCHALL "[^/]+" names "${ssp_home_missing}")
  if(NOT names)
    return()
  endif()
  # What a killed run left: named by its process, which is gone (or a zombie), and private.
  file(GLOB left LIST_DIRECTORIES true "${above}/.selection-sort-practice-new-*")
  foreach(folder IN LISTS left)
    get_filename_component(folder_above "${folder}" DIRECTORY)
    string(REGEX REPLACE ".*-new-([0-9]+)-[0-9]+$" "/proc/\\1/stat" state "${folder}")
    execute_process(COMMAND cat "${state}" OUTPUT_VARIABLE state ERROR_QUIET)
    ssp_check_own("${folder}" distrust installer 700)
    if(folder_above STREQUAL above AND NOT distrust AND NOT state MATCHES "\\) [^ZX] ")
      file(REMOVE_RECURSE "${folder}")
    endif()
  endforeach()
  execute_process(COMMAND sh -c "echo $PPID" OUTPUT_VARIABLE process  # this CMake's
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(TIMESTAMP now "%s%f" UTC)
  set(temporary "${above}/.selection-sort-practice-new-${process}-${now}")
  set(made "")
  set(path "${above}")
  foreach(name IN LISTS names)
    set(path "${path}/${name}")
    list(APPEND made "${path}")
  endforeach()
  list(GET made 0 top)
  string(LENGTH "${top}" top_length)
  foreach(folder IN LISTS made)
    string(SUBSTRING "${folder}" ${top_length} -1 below)
    ssp_make_private(why "${temporary}${below}")
    if(NOT why STREQUAL "")
      file(REMOVE_RECURSE "${temporary}")
      message(FATAL_ERROR "Cannot make the folder ${folder}: ${why}; nothing was copied")
    endif()
  endforeach()
  set(home "${temporary}${below}")
  file(TOUCH "${home}/cmake.lock")
  file(CHMOD "${home}/cmake.lock" FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
  ssp_real_paths(real_paths made)
  set(none "")
  ssp_write_record("${home}/install-record.cmake" "${ssp_destdir}" "${ssp_prefix}" none none none
    made real_paths "${ssp_record}")
  file(RENAME "${temporary}" "${top}" RESULT failed)
  if(failed)
    # Made meanwhile: by another install into the same place, then taken as one that was there;
    # by anyone else (in a sticky folder, another user), refused by the rule.
    file(REMOVE_RECURSE "${temporary}")
    ssp_check_folders_on_the_way(distrust "${ssp_home}")
    if(NOT distrust AND NOT IS_DIRECTORY "${ssp_home}")
      set(distrust "${failed}")
    endif()
    if(distrust)
      message(FATAL_ERROR "Cannot make the folder ${top}: it was made meanwhile, and "
        "${distrust}; nothing was copied")
    endif()
    return()
  endif()
  set(ssp_folders_made ${ssp_folders_made} ${made} PARENT_SCOPE)
endfunction()

# The install's own folder and its record, where they were there, must be this user's own, not
# another user's install, nor one that another user could have written.
function(ssp_refuse_a_home_of_another)
  foreach(path IN ITEMS "${ssp_home}" "${ssp_record}")
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
      ssp_check_own("${path}" distrust installer)
      set(then ", where another user could change it. Nothing was copied")
      if(installer)
        string(CONCAT then ". Nothing was copied. Where ${installer} installed there, their "
          "uninstall removes it: `cmake -P ${ssp_home}/uninstall.cmake`")
      endif()
      if(distrust)
        message(FATAL_ERROR "Cannot install into ${ssp_prefix}: ${distrust}, and this install "
          "would have to keep its record there${then}")
      endif()
    endif()
  endforeach()
endfunction()

# The record before anything more is made or copied, so that an install stopped at any point can
# be undone: every folder about to be made, and every file about to be written, "pending", where
# nothing is yet or an earlier install recorded it (someone else's file in the way is recorded
# once it is written over). The folders recorded go into the caller's ssp_folders_made.
function(ssp_record_before_copying)
  ssp_read_record("${ssp_record}")
  ssp_missing_folders(to_make ${ssp_rule_folders})
  set(all_folders ${ssp_recorded_folders} ${ssp_folders_made} ${to_make})
  list(REMOVE_DUPLICATES all_folders)
  foreach(planned IN LISTS ssp_planned_files)
    list(FIND ssp_recorded_files "${planned}" at)
    if(at GREATER_EQUAL 0)
      list(REMOVE_AT ssp_recorded_hashes ${at})
      list(INSERT ssp_recorded_hashes ${at} pending)
    elseif(NOT EXISTS "${planned}" AND NOT IS_SYMLINK "${planned}")
      get_filename_component(folder "${planned}" DIRECTORY)
      ssp_real_paths(real_folder folder)
      list(APPEND ssp_recorded_files "${planned}")
      list(APPEND ssp_recorded_hashes pending)
      list(APPEND ssp_recorded_real_folders "${real_folder}")
    endif()
  endforeach()
  ssp_real_paths(real_paths all_folders)
  ssp_write_record("${ssp_record}" "${ssp_destdir}" "${ssp_prefix}" ssp_recorded_files
    ssp_recorded_hashes ssp_recorded_real_folders all_folders real_paths)
  set(ssp_folders_made "${all_folders}" PARENT_SCOPE)
endfunction()

# The uninstall's steps beside the record, after it, so that an install that cannot even write
# these is undone by the build folder's uninstall, which the message names. Each is written as
# the record is, so that a full disk leaves the one before whole.
function(ssp_write_uninstall_steps)
  set(build_uninstall "cmake -DPREFIX=${ssp_prefix} -P ${ssp_build_folder}/uninstall.cmake")
  if(ssp_destdir)
    string(PREPEND build_uninstall "DESTDIR=${ssp_destdir} ")
  endif()
  # CMake's own write stops the install on a full disk with its own message: said first.
  message(STATUS "Should this install stop before its uninstall is in place, "
    "`${build_uninstall}` removes what it wrote")
  foreach(step IN ITEMS uninstall.cmake record_tools.cmake)
    file(READ "${CMAKE_CURRENT_LIST_DIR}/${step}" text)
    ssp_write_file("${ssp_home}/${step}" "${text}" 644 FALSE
      "; nothing more was copied. `${build_uninstall}` removes what this install wrote")
  endforeach()
endfunction()

# Makes each folder missing on the way to each rule's folder, top down, each private; stops at the
# first it cannot make, or that someone else made first, with `after` at the end of the message.
function(ssp_make_rule_folders after)
  ssp_missing_folders(missing ${ssp_rule_folders})
  foreach(folder IN LISTS missing)
    ssp_make_private(why "${folder}")
    if(NOT why STREQUAL "")
      message(FATAL_ERROR "Cannot make the folder ${folder}: ${why}; nothing was copied${after}")
    endif()
  endforeach()
endfunction()

ssp_refuse_garbling_paths()
ssp_find_where_it_lands()
ssp_refuse_too_long_paths()
# CMake's own manifest of an install made by another user (root, say) from this build folder
# cannot be written over; it is removed, which the owner of the folder may do.
file(REMOVE "${ssp_build_folder}/install_manifest.txt")

# A package's staging (CPack, which runs this install into a folder of its own) keeps no record:
# removing a package is its package manager's work. Its folders are made 0755.
if(DEFINED ENV{SSP_STAGING_A_PACKAGE})
  set(ssp_keeps_record FALSE)
  ssp_missing_folders(ssp_missing ${ssp_rule_folders})
  foreach(ssp_folder IN LISTS ssp_missing)
    file(MAKE_DIRECTORY "${ssp_folder}")
    file(CHMOD "${ssp_folder}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
      GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endforeach()
  return()
endif()

set(ssp_keeps_record TRUE)
ssp_refuse_packages_files()
ssp_nearest_there(ssp_home_there ssp_home_missing "${ssp_home}")
ssp_refuse_folders_others_may_change()
set(ssp_folders_made "")
ssp_make_home()
if(NOT ssp_folders_made)
  ssp_refuse_a_home_of_another()
endif()
# One install or uninstall into a place at a time: the lock is held until this process ends.
ssp_lock_place("${ssp_home}" "install into ${ssp_prefix}" "nothing was changed")
ssp_record_before_copying()
ssp_write_uninstall_steps()

# The uninstall named as the runner types it: through sudo where this install came through sudo.
set(ssp_uninstall_command "cmake -P ${ssp_home}/uninstall.cmake")
if(ssp_me STREQUAL "0" AND NOT "$ENV{SUDO_USER}" STREQUAL "")
  string(PREPEND ssp_uninstall_command "sudo ")
endif()
set(ssp_undo "`${ssp_uninstall_command}` removes what it wrote")
ssp_make_rule_folders(". ${ssp_undo}.")
message(STATUS "Should this install stop before its end, ${ssp_undo}")
