# SPDX-License-Identifier: MIT
# The first step of every install (see install_rules.cmake). Paths are taken as file(INSTALL)
# takes them: a relative prefix or DESTDIR from the current folder, DESTDIR put before the prefix.
foreach(ssp_path_and_name IN ITEMS "${CMAKE_INSTALL_PREFIX}|the prefix" "$ENV{DESTDIR}|DESTDIR")
  if(ssp_path_and_name MATCHES ";")
    string(REGEX REPLACE "\\|[^|]*$" "" ssp_path "${ssp_path_and_name}")
    string(REGEX REPLACE "^.*\\|" "" ssp_name "${ssp_path_and_name}")
    message(FATAL_ERROR "Cannot install to \"${ssp_path}\": a ';' in ${ssp_name} would split the "
      "paths of the install; nothing was copied")
  endif()
endforeach()

get_filename_component(ssp_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(ssp_destdir "")
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  get_filename_component(ssp_destdir "$ENV{DESTDIR}" ABSOLUTE)
endif()

# The folders this install makes, top down: each one missing on the way to a folder of a rule,
# from the nearest one that is there.
set(ssp_folders_made "")
foreach(folder IN LISTS ssp_install_folders)
  if(NOT IS_ABSOLUTE "${folder}")
    set(folder "${ssp_prefix}/${folder}")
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
    file(MAKE_DIRECTORY "${path}")
    file(CHMOD "${path}" DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    list(APPEND ssp_folders_made "${path}")
  endforeach()
endforeach()

# CMake's own manifest of an install made by another user (root, say) from this build folder
# cannot be written over; it is removed, which the owner of the folder may do. The records of
# each install are this project's own (install_end.cmake).
file(REMOVE "${ssp_build_folder}/install_manifest.txt")
