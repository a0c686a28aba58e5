# SPDX-License-Identifier: MIT
# Every install rule of the project goes through ssp_install(), which takes install()'s own
# arguments and records the files they will write. Around the rules, two steps of the install:
# first (cmake/install_begin.cmake) the checks, the record of what the install is about to make
# and write, and its folders, made private; last (cmake/install_end.cmake) the record of what it
# wrote, each file with its hash, and the folders opened. A rule written with install() itself
# would escape both: the configuration stops if one is found.
if(NOT SSP_INSTALL)
  function(ssp_install)
  endfunction()
  return()
endif()

set_property(GLOBAL PROPERTY SSP_INSTALL_PLANNED "")

function(ssp_install)
  cmake_parse_arguments(PARSE_ARGV 0 rule "" "DESTINATION" "TARGETS;FILES")
  if(NOT rule_DESTINATION)
    message(FATAL_ERROR "ssp_install(${ARGV}) names no DESTINATION")
  endif()
  # The files it will write, so that the install's first step can record them before it copies.
  list(REMOVE_ITEM rule_TARGETS RUNTIME)
  foreach(target IN LISTS rule_TARGETS)
    set_property(GLOBAL APPEND PROPERTY SSP_INSTALL_PLANNED
      "${rule_DESTINATION}/$<TARGET_FILE_NAME:${target}>")
  endforeach()
  foreach(file IN LISTS rule_FILES)
    get_filename_component(name "${file}" NAME)
    set_property(GLOBAL APPEND PROPERTY SSP_INSTALL_PLANNED "${rule_DESTINATION}/${name}")
  endforeach()
  install(${ARGV})
endfunction()

# The steps are copied into the build folder, so that an install needs nothing outside it (a user
# installing from a build folder of their own may not be able to read the source folder).
set(ssp_install_steps "${CMAKE_CURRENT_BINARY_DIR}/install_steps")
foreach(step IN ITEMS install_begin.cmake install_end.cmake record_tools.cmake uninstall.cmake)
  configure_file("${CMAKE_CURRENT_LIST_DIR}/${step}" "${ssp_install_steps}/${step}" COPYONLY)
endforeach()

# The first step. It reads the files planned from a file written once the configuration has named
# them all.
install(CODE "include([==[${CMAKE_CURRENT_BINARY_DIR}/install_folders.cmake]==])
  include([==[${CMAKE_CURRENT_BINARY_DIR}/install_planned.cmake]==])
  include([==[${ssp_install_steps}/install_begin.cmake]==])")

# Called after every other command of the top folder: the last step, and the check that no rule
# escaped ssp_install() in `files` (relative to the top folder).
function(ssp_finish_install_rules)
  file(CONFIGURE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/install_folders.cmake" CONTENT
    "set(ssp_build_folder [==[@CMAKE_CURRENT_BINARY_DIR@]==])\nset(ssp_data_folder [==[@CMAKE_INSTALL_DATADIR@]==])\n"
    @ONLY)
  get_property(planned GLOBAL PROPERTY SSP_INSTALL_PLANNED)
  file(GENERATE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/install_planned.cmake" CONTENT
    "set(ssp_install_planned [==[${planned}]==])\n")
  install(CODE "include([==[${ssp_install_steps}/install_end.cmake]==])")
  foreach(file IN LISTS ARGN)
    file(READ "${PROJECT_SOURCE_DIR}/${file}" text)
    string(REGEX REPLACE "#[^\n]*" "" text "${text}")
    if(text MATCHES "(^|[^_a-zA-Z])install\\(")
      message(FATAL_ERROR "${file}: an install() rule: write it as ssp_install(), so that the "
        "install makes its folders readable and the uninstall finds what it wrote")
    endif()
  endforeach()
endfunction()
cmake_language(DEFER CALL ssp_finish_install_rules
  CMakeLists.txt cmake/packaging.cmake cmake/test_tools.cmake cmake/hardening.cmake)
