# SPDX-License-Identifier: MIT
# Read by cpack: the tools that making the Debian package needs. Without `file` CPack stops with a
# message that names no package; without dpkg-shlibdeps it would quietly make a package that
# depends on nothing.
if(CPACK_GENERATOR STREQUAL "DEB")
  foreach(tool_and_package "file;file" "dpkg-shlibdeps;dpkg-dev")
    list(GET tool_and_package 0 tool)
    list(GET tool_and_package 1 package)
    find_program(SSP_TOOL_${tool} ${tool})
    if(NOT SSP_TOOL_${tool})
      message(FATAL_ERROR "The Debian package needs ${tool}: apt-get install ${package}")
    endif()
  endforeach()
endif()
