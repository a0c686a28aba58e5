# SPDX-License-Identifier: MIT
# The last step of every install (see install_rules.cmake): the record of what it wrote, each
# file with its SHA-256 and its folder's real path now, so that the uninstall removes a file only
# where it is still the one written, reached through the same folders; added to what an earlier
# install into the same place recorded.
cmake_policy(VERSION 3.25)  # a script has no project to set its policies
if(NOT ssp_keeps_record)
  return()
endif()
ssp_read_record("${ssp_record}")
list(PREPEND ssp_folders_made ${ssp_recorded_folders})
list(REMOVE_DUPLICATES ssp_folders_made)
# Only the files this project's own rules wrote: taken into another project, the same install
# run writes the parent's files too, which are not this install's to remove.
foreach(file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  list(FIND ssp_planned_paths "${file}" planned_at)
  if(planned_at LESS 0)
    continue()
  endif()
  set(file "${ssp_destdir}${file}")
  file(SHA256 "${file}" hash)
  get_filename_component(folder "${file}" DIRECTORY)
  file(REAL_PATH "${folder}" real_folder)
  list(FIND ssp_recorded_files "${file}" at)
  if(at GREATER_EQUAL 0)
    list(REMOVE_AT ssp_recorded_files ${at})
    list(REMOVE_AT ssp_recorded_hashes ${at})
    list(REMOVE_AT ssp_recorded_real_folders ${at})
  endif()
  list(APPEND ssp_recorded_files "${file}")
  list(APPEND ssp_recorded_hashes "${hash}")
  list(APPEND ssp_recorded_real_folders "${real_folder}")
endforeach()
ssp_real_paths(ssp_folder_real_paths ssp_folders_made)
ssp_write_record("${ssp_record}" "${ssp_destdir}" "${ssp_prefix}" ssp_recorded_files
  ssp_recorded_hashes ssp_recorded_real_folders ssp_folders_made ssp_folder_real_paths)
# The folders made, private while the install wrote into them, opened to everyone's reading:
# those this install made and those an install stopped before its end left private.
foreach(folder IN LISTS ssp_folders_made)
  if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
    file(CHMOD "${folder}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
      GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
message(STATUS "To uninstall, even without this build folder: ${ssp_uninstall_command}")
