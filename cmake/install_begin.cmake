# SPDX-License-Identifier: MIT
# The first step of every install (see install_rules.cmake). Paths are taken as file(INSTALL)
# takes them: a relative prefix or DESTDIR from the current folder, DESTDIR put before the prefix.
cmake_policy(VERSION 3.25)  # a script has no project to set its policies

# A path that CMake's lists would split (a ';'), its globs read as a pattern ('[', ']'), or its
# macros and the record's own text read as a variable or an escape ('$', '{', '}', '\') is
# refused before anything is copied: the folders made and the record of the install would not be
# the paths the files land in. So is a '..' after a link, which the kernel resolves from where the
# link leads and CMake from its name, so that the folders made would not be the folders the files
# land in.
foreach(ssp_path_and_name IN ITEMS "${CMAKE_INSTALL_PREFIX}|the prefix" "$ENV{DESTDIR}|DESTDIR"
    "${ssp_build_folder}|the build folder's path")
  string(REGEX REPLACE "\\|[^|]*$" "" ssp_path "${ssp_path_and_name}")
  string(REGEX REPLACE "^.*\\|" "" ssp_name "${ssp_path_and_name}")
  foreach(ssp_character IN ITEMS ";" "[" "]" "$" "{" "}" "\\")
    string(FIND "${ssp_path}" "${ssp_character}" ssp_at)
    if(ssp_at GREATER_EQUAL 0)
      message(FATAL_ERROR "Cannot install to \"${ssp_path}\": a '${ssp_character}' in ${ssp_name} "
        "would split or garble the paths of the install's record; nothing was copied")
    endif()
  endforeach()
  if(ssp_path MATCHES "^(.*(^|/)\\.\\.)(/|$)")
    set(ssp_up_to_dots "${CMAKE_MATCH_1}")
    get_filename_component(ssp_by_name "${ssp_up_to_dots}" ABSOLUTE)
    file(REAL_PATH "${ssp_by_name}" ssp_by_name)
    execute_process(COMMAND realpath -e -- "${ssp_up_to_dots}" OUTPUT_VARIABLE ssp_by_kernel
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # Where the part before the '..' is not there yet, the kernel cannot take it anywhere else.
    if(NOT ssp_by_kernel STREQUAL "" AND NOT ssp_by_kernel STREQUAL ssp_by_name)
      message(FATAL_ERROR "Cannot install to \"${ssp_path}\": its '..' comes after a link, so the "
        "kernel takes it to ${ssp_by_kernel}, not to ${ssp_by_name}; name the folder without it. "
        "Nothing was copied")
    endif()
  endif()
endforeach()

# The prefix "/" reaches this step as an empty one.
set(ssp_prefix_given "${CMAKE_INSTALL_PREFIX}")
if(ssp_prefix_given STREQUAL "")
  set(ssp_prefix_given "/")
endif()
get_filename_component(ssp_prefix "${ssp_prefix_given}" ABSOLUTE)
string(REGEX REPLACE "/$" "" ssp_base "${ssp_prefix}")  # what a relative folder follows
set(ssp_destdir "")
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  get_filename_component(ssp_destdir "$ENV{DESTDIR}" ABSOLUTE)
endif()

# Where each rule's folder and each file the rules plan lands: absolute, DESTDIR before it; the
# files also as the install's manifest names them, without DESTDIR.
set(ssp_rule_folders "")
foreach(ssp_folder IN LISTS ssp_install_folders)
  if(NOT IS_ABSOLUTE "${ssp_folder}")
    set(ssp_folder "${ssp_base}/${ssp_folder}")
  endif()
  list(APPEND ssp_rule_folders "${ssp_destdir}${ssp_folder}")
endforeach()
set(ssp_planned_paths "")
set(ssp_planned_files "")
foreach(ssp_planned IN LISTS ssp_install_planned)
  if(NOT IS_ABSOLUTE "${ssp_planned}")
    set(ssp_planned "${ssp_base}/${ssp_planned}")
  endif()
  list(APPEND ssp_planned_paths "${ssp_planned}")
  list(APPEND ssp_planned_files "${ssp_destdir}${ssp_planned}")
endforeach()

# A package's staging (CPack, which runs this install into a folder of its own) keeps no record:
# removing a package is its package manager's work.
set(ssp_keeps_record TRUE)
if(DEFINED ENV{SSP_STAGING_A_PACKAGE})
  set(ssp_keeps_record FALSE)
endif()

include("${CMAKE_CURRENT_LIST_DIR}/record_tools.cmake")

# A path the system could not open is refused before anything is made, not found out half way
# with folders made and nothing copied: Linux takes paths of up to 4095 bytes, each name up to
# 255. The longest is the record's temporary file beside it, or a planned file.
ssp_record_folder(ssp_longest_home "${ssp_destdir}" "${ssp_prefix}" "${ssp_data_folder}")
foreach(ssp_path IN LISTS ssp_planned_files ITEMS
    "${ssp_longest_home}/install-record.cmake.new-0000000000000000-00000000")
  string(LENGTH "${ssp_path}" ssp_length)
  if(ssp_length GREATER 4095)
    message(FATAL_ERROR "Cannot install to \"${ssp_prefix}\": the path ${ssp_path} would be "
      "${ssp_length} bytes long, more than the system takes (4095); nothing was made or copied")
  endif()
  string(REPLACE "/" ";" ssp_names "${ssp_path}")
  foreach(ssp_name IN LISTS ssp_names)
    string(LENGTH "${ssp_name}" ssp_length)
    if(ssp_length GREATER 255)
      message(FATAL_ERROR "Cannot install to \"${ssp_prefix}\": the name ${ssp_name} in it is "
        "${ssp_length} bytes long, more than the system takes (255); nothing was made or copied")
    endif()
  endforeach()
endforeach()

# A file this install would write over that a Debian package owns is the package's, as dpkg
# itself would say: the install stops before anything is made or copied, naming the package; and
# where dpkg-query cannot say, naming its answer.
if(ssp_keeps_record)
  find_program(ssp_dpkg_query dpkg-query)
  set(ssp_present_files "")
  foreach(ssp_planned IN LISTS ssp_planned_files)
    if(EXISTS "${ssp_planned}")
      list(APPEND ssp_present_files "${ssp_planned}")
    endif()
  endforeach()
  ssp_ask_dpkg_once("${ssp_dpkg_query}" ${ssp_present_files})
  foreach(ssp_planned IN LISTS ssp_planned_files)
    if(NOT EXISTS "${ssp_planned}")
      continue()
    endif()
    ssp_package_owning(ssp_owner ssp_doubt "${ssp_dpkg_query}" "${ssp_planned}")
    if(ssp_owner)
      message(FATAL_ERROR "Cannot install ${ssp_planned}: the package ${ssp_owner} owns it, and "
        "this install would write over it. Nothing was copied; remove the package first "
        "(apt-get remove ${ssp_owner}) or install into another prefix")
    elseif(ssp_doubt)
      message(FATAL_ERROR "Cannot install ${ssp_planned}: ${ssp_doubt}, so it may be a "
        "package's, which this install would write over. Nothing was copied")
    endif()
  endforeach()
endif()

ssp_record_folder(ssp_home "${ssp_destdir}" "${ssp_prefix}" "${ssp_data_folder}")
set(ssp_record "${ssp_home}/install-record.cmake")

# Every folder on the way to where this install writes is root's or this user's, and no one
# else's to write (record_tools.cmake), or nothing is made or copied.
if(ssp_keeps_record)
  ssp_check_folders_on_the_way(ssp_distrust "${ssp_home}" ${ssp_rule_folders})
  set(ssp_where "${ssp_destdir}${ssp_base}")
  if(ssp_where STREQUAL "")
    set(ssp_where "/")
  endif()
  if(ssp_distrust)
    message(FATAL_ERROR "Cannot install into ${ssp_where}: ${ssp_distrust}, so "
      "another user could change where this install's files land. Nothing was made or copied. "
      "Make it root's or yours and writable by its owner alone (chmod go-w), or install "
      "elsewhere")
  endif()
endif()

# ssp_missing_folders(OUT FOLDER...): the folders missing on the way to each FOLDER (absolute,
# with DESTDIR), top down from the nearest one that is there, into OUT.
function(ssp_missing_folders out)
  set(all "")
  foreach(folder IN LISTS ARGN)
    ssp_nearest_there(there rest "${folder}")
    string(REGEX REPLACE "/$" "" path "${there}")
    string(REGEX MATCHALL "[^/]+" names "${rest}")
    foreach(name IN LISTS names)
      set(path "${path}/${name}")
      list(APPEND all "${path}")
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES all)
  set(${out} "${all}" PARENT_SCOPE)
endfunction()

# ssp_make_folders(FOLDER...): makes each folder missing on the way to each FOLDER, top down, each
# 0755; appends what it made to ssp_folders_made, and sets ssp_not_made to "FOLDER: why" at the
# first it cannot make. Where the folder above the missing ones is there and may be written, they
# are made in this process, all at once, so that an install killed while it makes them has almost
# no time in which it has made a folder it has not yet recorded; elsewhere each is made by mkdir,
# whose message says why it cannot be.
macro(ssp_make_folders)
  set(ssp_not_made "")
  foreach(ssp_folder IN ITEMS ${ARGN})
    ssp_missing_folders(ssp_missing "${ssp_folder}")
    if(NOT ssp_missing)
      continue()
    endif()
    list(GET ssp_missing 0 ssp_top)
    get_filename_component(ssp_above "${ssp_top}" DIRECTORY)
    execute_process(COMMAND test -d "${ssp_above}" -a -w "${ssp_above}" -a -x "${ssp_above}"
      RESULT_VARIABLE ssp_unwritable)
    if(ssp_unwritable EQUAL 0 AND NOT EXISTS "${ssp_top}" AND NOT IS_SYMLINK "${ssp_top}")
      list(GET ssp_missing -1 ssp_bottom)
      file(MAKE_DIRECTORY "${ssp_bottom}")
      foreach(ssp_path IN LISTS ssp_missing)
        file(CHMOD "${ssp_path}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
          GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
      endforeach()
      list(APPEND ssp_folders_made ${ssp_missing})
      continue()
    endif()
    foreach(ssp_path IN LISTS ssp_missing)
      # In the C locale, so that its message has the ASCII quotes stripped below.
      execute_process(COMMAND env LC_ALL=C mkdir -- "${ssp_path}" RESULT_VARIABLE ssp_failed
        ERROR_VARIABLE ssp_why ERROR_STRIP_TRAILING_WHITESPACE)
      # Made meanwhile by another install into the same place (no other user may write the
      # folder above it): recorded as this one's too, since whichever record is written last
      # must name every folder the installs made.
      if(NOT ssp_failed EQUAL 0 AND IS_DIRECTORY "${ssp_path}" AND NOT IS_SYMLINK "${ssp_path}")
        list(APPEND ssp_folders_made "${ssp_path}")
        continue()
      endif()
      if(NOT ssp_failed EQUAL 0)
        string(REGEX REPLACE "^mkdir: cannot create directory '.*': " "" ssp_why "${ssp_why}")
        set(ssp_not_made "${ssp_path}: ${ssp_why}")
        break()
      endif()
      file(CHMOD "${ssp_path}" DIRECTORY_PERMISSIONS
        OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
      list(APPEND ssp_folders_made "${ssp_path}")
    endforeach()
    if(ssp_not_made)
      break()
    endif()
  endforeach()
endmacro()

set(ssp_folders_made "")
if(ssp_keeps_record)
  # The install's own folder first: an install that could not keep its record would leave no
  # way to undo it, so it takes back the folders it made and stops before anything is copied.
  ssp_make_folders("${ssp_home}")
  if(ssp_not_made)
    list(REVERSE ssp_folders_made)
    foreach(ssp_folder IN LISTS ssp_folders_made)
      execute_process(COMMAND rmdir -- "${ssp_folder}" ERROR_QUIET)  # empty: made just now
    endforeach()
    message(FATAL_ERROR "Cannot make the folder ${ssp_not_made}; nothing was copied, and the "
      "folders made for it were removed again")
  endif()
  # A folder that was there, and a record in it, must be this user's own; one that another user
  # could have written, or one of an install by another user, is not taken over. (A folder just
  # made is: it is recorded before any other command runs, so that a kill leaves nothing
  # unrecorded.)
  if(NOT ssp_folders_made)
    foreach(ssp_path IN ITEMS "${ssp_home}" "${ssp_record}")
      if(EXISTS "${ssp_path}" OR IS_SYMLINK "${ssp_path}")
        ssp_check_own("${ssp_path}" ssp_distrust ssp_owner)
        if(ssp_distrust AND ssp_owner)
          message(FATAL_ERROR "Cannot install into ${ssp_prefix}: ${ssp_distrust}, and this "
            "install would have to keep its record there. Nothing was copied. Where "
            "${ssp_owner} installed there, their uninstall removes it: "
            "`cmake -P ${ssp_home}/uninstall.cmake`")
        elseif(ssp_distrust)
          message(FATAL_ERROR "Cannot install into ${ssp_prefix}: ${ssp_distrust}, and this "
            "install would have to keep its record there, where another user could change it. "
            "Nothing was copied")
        endif()
      endif()
    endforeach()
  endif()
  # One install or uninstall into a place at a time: the lock (cmake.lock in the install's own
  # folder) is held until this install's process ends, and another waits for it.
  ssp_lock_place("${ssp_home}" "install into ${ssp_prefix}")
  # The folders just made for it are recorded at once, so that an install stopped from here on
  # leaves a record from which the uninstall removes them.
  if(ssp_folders_made AND NOT EXISTS "${ssp_record}" AND NOT IS_SYMLINK "${ssp_record}")
    ssp_real_paths(ssp_folder_real_paths ssp_folders_made)
    set(ssp_none "")
    ssp_write_record("${ssp_record}" "${ssp_destdir}" "${ssp_prefix}" ssp_none ssp_none ssp_none
      ssp_folders_made ssp_folder_real_paths)
  elseif(ssp_folders_made)
    # A record in a folder this install has just made is another install's into the same place,
    # which must be this user's own too, or one someone else put there while the folder was being
    # made: it is not read.
    ssp_check_own("${ssp_record}" ssp_distrust ssp_owner)
    if(ssp_distrust)
      message(FATAL_ERROR "Cannot install into ${ssp_prefix}: ${ssp_distrust}, and it appeared "
        "in a folder this install had just made; it is not read. Nothing was copied; the "
        "folders made are left as they are, for you to look at: ${ssp_folders_made}")
    endif()
  endif()
  ssp_read_record("${ssp_record}")
endif()

# CMake's own manifest of an install made by another user (root, say) from this build folder
# cannot be written over; it is removed, which the owner of the folder may do.
file(REMOVE "${ssp_build_folder}/install_manifest.txt")

if(NOT ssp_keeps_record)
  ssp_make_folders(${ssp_rule_folders})
  if(ssp_not_made)
    message(FATAL_ERROR "Cannot make the folder ${ssp_not_made}; nothing was copied")
  endif()
  return()
endif()

# The record as it stands before anything more is made or copied: every folder this install is
# about to make (each one missing on the way to a folder of a rule), and every file it is about
# to write, its hash "pending", where nothing is yet or where an earlier install recorded it (a
# re-install, perhaps from another build, writes other bytes there). So an install that stops at
# any point (Ctrl-C, a kill, a full disk, a folder it may not write) can be undone by the
# uninstall, which is put beside the record next; the last step replaces this with the record of
# what was written. A file of someone else's in the way is recorded only once this install has
# written over it.
ssp_missing_folders(ssp_to_make ${ssp_rule_folders})
set(ssp_folders_so_far ${ssp_folders} ${ssp_folders_made} ${ssp_to_make})
list(REMOVE_DUPLICATES ssp_folders_so_far)
foreach(ssp_planned IN LISTS ssp_planned_files)
  list(FIND ssp_files "${ssp_planned}" ssp_at)
  if(ssp_at GREATER_EQUAL 0)
    list(REMOVE_AT ssp_hashes ${ssp_at})
    list(INSERT ssp_hashes ${ssp_at} pending)
  elseif(NOT EXISTS "${ssp_planned}" AND NOT IS_SYMLINK "${ssp_planned}")
    get_filename_component(ssp_folder "${ssp_planned}" DIRECTORY)
    ssp_real_paths(ssp_real_folder ssp_folder)
    list(APPEND ssp_files "${ssp_planned}")
    list(APPEND ssp_hashes pending)
    list(APPEND ssp_real_folders "${ssp_real_folder}")
  endif()
endforeach()
ssp_real_paths(ssp_folder_real_paths ssp_folders_so_far)
ssp_write_record("${ssp_record}" "${ssp_destdir}" "${ssp_prefix}" ssp_files ssp_hashes
  ssp_real_folders ssp_folders_so_far ssp_folder_real_paths)
# After the record, so that an install that cannot even write these is undone by the build
# folder's uninstall, which the message names. Each is written beside itself, read back and
# renamed over the one before, as the record is, so that a full disk leaves that one whole.
set(ssp_build_uninstall "cmake -DPREFIX=${ssp_prefix} -P ${ssp_build_folder}/uninstall.cmake")
if(ssp_destdir)
  string(PREPEND ssp_build_uninstall "DESTDIR=${ssp_destdir} ")
endif()
# CMake's own write stops the install on a full disk with its own message: said first.
message(STATUS "Should this install stop before its uninstall is in place, "
  "`${ssp_build_uninstall}` removes what it wrote")
foreach(ssp_tool IN ITEMS uninstall.cmake record_tools.cmake)
  file(READ "${CMAKE_CURRENT_LIST_DIR}/${ssp_tool}" ssp_tool_text)
  ssp_write_readable("${ssp_home}/${ssp_tool}" "${ssp_tool_text}"
    "; nothing more was copied. `${ssp_build_uninstall}` removes what this install wrote")
endforeach()

# The uninstall named as the runner types it: through sudo where this install came through sudo.
execute_process(COMMAND id -u OUTPUT_VARIABLE ssp_runner_id OUTPUT_STRIP_TRAILING_WHITESPACE)
set(ssp_uninstall_command "cmake -P ${ssp_home}/uninstall.cmake")
if(ssp_runner_id STREQUAL "0" AND NOT "$ENV{SUDO_USER}" STREQUAL "")
  string(PREPEND ssp_uninstall_command "sudo ")
endif()
set(ssp_undo "`${ssp_uninstall_command}` removes what it wrote")
ssp_make_folders(${ssp_rule_folders})
if(ssp_not_made)
  message(FATAL_ERROR "Cannot make the folder ${ssp_not_made}; nothing was copied. ${ssp_undo}.")
endif()
message(STATUS "Should this install stop before its end, ${ssp_undo}")
