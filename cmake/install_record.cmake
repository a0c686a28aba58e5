# SPDX-License-Identifier: MIT
# The record of one install, as the install's first and last steps and the uninstall write it:
# for each file the install wrote (or, while it runs, is about to write where nothing was), its
# SHA-256 ("pending" until the install's end) and the real path of its folder; for each folder
# the install made, its real path. In the build folder, one record for each DESTDIR and prefix.

# The record's path for the install into `prefix` under `destdir`.
function(ssp_record_path out build_folder destdir prefix)
  string(MD5 place "${destdir}|${prefix}")
  set(${out} "${build_folder}/install-record-${place}.cmake" PARENT_SCOPE)
endfunction()

# Reads the record of the install into `prefix` under `destdir`, if there is one, into
# ssp_record (its path), ssp_files, ssp_hashes, ssp_real_folders and ssp_folders (empty where
# there is none). A macro, so that they are the caller's.
macro(ssp_read_record build_folder destdir prefix)
  ssp_record_path(ssp_record "${build_folder}" "${destdir}" "${prefix}")
  set(ssp_files "")
  set(ssp_hashes "")
  set(ssp_real_folders "")
  set(ssp_folders "")
  if(EXISTS "${ssp_record}")
    include("${ssp_record}")
    set(ssp_files ${ssp_recorded_files})
    set(ssp_hashes ${ssp_recorded_hashes})
    set(ssp_real_folders ${ssp_recorded_real_folders})
    set(ssp_folders ${ssp_recorded_folders})
  endif()
endmacro()

# Writes the record at `path` from the lists named by the other arguments, anew rather than
# over: a record another user left here may not be writable.
function(ssp_write_record path destdir prefix files hashes real_folders folders
    folder_real_paths)
  set(text "set(ssp_recorded_destdir [==[${destdir}]==])\n")
  string(APPEND text "set(ssp_recorded_prefix [==[${prefix}]==])\n")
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
  file(REMOVE "${path}")
  file(WRITE "${path}" "${text}")
endfunction()

# The real paths of the folders named by `folders`, into `out`.
function(ssp_real_paths out folders)
  set(real "")
  foreach(folder IN LISTS ${folders})
    file(REAL_PATH "${folder}" real_folder)
    list(APPEND real "${real_folder}")
  endforeach()
  set(${out} "${real}" PARENT_SCOPE)
endfunction()
