# SPDX-License-Identifier: MIT
# The first step of every install (see install_rules.cmake). Paths are taken as file(INSTALL)
# takes them: a relative prefix or DESTDIR from the current folder, DESTDIR put before the prefix.

# A path that CMake's lists would split (a ';') or its globs read as a pattern ('[', ']') is
# refused before anything is copied: the record of the install could not be read back. So is a
# '..' after a link, which the kernel resolves from where the link leads and CMake from its name,
# so that the folders made would not be the folders the files land in.
foreach(ssp_path_and_name IN ITEMS "${CMAKE_INSTALL_PREFIX}|the prefix" "$ENV{DESTDIR}|DESTDIR"
    "${ssp_build_folder}|the build folder's path")
  string(REGEX REPLACE "\\|[^|]*$" "" ssp_path "${ssp_path_and_name}")
  string(REGEX REPLACE "^.*\\|" "" ssp_name "${ssp_path_and_name}")
  foreach(ssp_character IN ITEMS ";" "[" "]")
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

# The folders this install makes, top down: each one missing on the way to a folder of a rule,
# from the nearest one that is there.
set(ssp_folders_made "")
set(ssp_not_made "")
foreach(folder IN LISTS ssp_install_folders)
  if(NOT IS_ABSOLUTE "${folder}")
    set(folder "${ssp_base}/${folder}")
  endif()
  set(path "${ssp_destdir}${folder}")
  set(missing "")
  # Climbs an absolute path, so it ends at the root at the latest.
  while(NOT EXISTS "${path}" AND NOT IS_SYMLINK "${path}")
    list(PREPEND missing "${path}")
    get_filename_component(parent "${path}" DIRECTORY)
    if(parent STREQUAL path)
      break()
    endif()
    set(path "${parent}")
  endwhile()
  foreach(path IN LISTS missing)
    execute_process(COMMAND mkdir -- "${path}" RESULT_VARIABLE ssp_failed ERROR_VARIABLE ssp_why
      ERROR_STRIP_TRAILING_WHITESPACE)
    if(NOT ssp_failed EQUAL 0)
      string(REGEX REPLACE "^mkdir: cannot create directory '.*': " "" ssp_why "${ssp_why}")
      set(ssp_not_made "${path}: ${ssp_why}")
      break()
    endif()
    file(CHMOD "${path}" DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    list(APPEND ssp_folders_made "${path}")
  endforeach()
  if(ssp_not_made)
    break()
  endif()
endforeach()

# CMake's own manifest of an install made by another user (root, say) from this build folder
# cannot be written over; it is removed, which the owner of the folder may do. The records of
# each install are this project's own (install_end.cmake).
file(REMOVE "${ssp_build_folder}/install_manifest.txt")

# The record as it stands before anything is copied: the folders made, and every file this
# install is about to write where nothing is yet, its hash "pending". So an install that stops
# half way (a full disk, a folder it may not write) can be undone by the uninstall; the last
# step replaces this with the record of what was written.
include("${CMAKE_CURRENT_LIST_DIR}/install_record.cmake")
ssp_read_record("${ssp_build_folder}" "${ssp_destdir}" "${ssp_prefix}")
set(ssp_folders_so_far ${ssp_folders} ${ssp_folders_made})
list(REMOVE_DUPLICATES ssp_folders_so_far)
foreach(planned IN LISTS ssp_install_planned)
  if(NOT IS_ABSOLUTE "${planned}")
    set(planned "${ssp_base}/${planned}")
  endif()
  set(planned "${ssp_destdir}${planned}")
  list(FIND ssp_files "${planned}" ssp_at)
  if(ssp_at LESS 0 AND NOT EXISTS "${planned}" AND NOT IS_SYMLINK "${planned}")
    get_filename_component(folder "${planned}" DIRECTORY)
    file(REAL_PATH "${folder}" real_folder)
    list(APPEND ssp_files "${planned}")
    list(APPEND ssp_hashes pending)
    list(APPEND ssp_real_folders "${real_folder}")
  endif()
endforeach()
ssp_real_paths(ssp_folder_real_paths ssp_folders_so_far)
ssp_write_record("${ssp_record}" "${ssp_destdir}" "${ssp_prefix}" ssp_files ssp_hashes
  ssp_real_folders ssp_folders_so_far ssp_folder_real_paths)
set(ssp_undo "`cmake -P ${ssp_build_folder}/uninstall.cmake` (with the same DESTDIR, and \
-DPREFIX=${ssp_prefix}) removes what it wrote")
if(ssp_not_made)
  message(FATAL_ERROR "Cannot make the folder ${ssp_not_made}; nothing was copied. ${ssp_undo}.")
endif()
message(STATUS "Should this install stop before its end, ${ssp_undo}")
