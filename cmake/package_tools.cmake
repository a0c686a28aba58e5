# SPDX-License-Identifier: MIT
# Read by cpack: the tools that making the Debian package needs, all named at once where any is
# missing. Without `file` CPack stops with a message that names no package; without
# dpkg-shlibdeps it would quietly make a package that depends on nothing.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(missing_packages "")
  foreach(tool_and_package "file;file" "dpkg-shlibdeps;dpkg-dev" "dpkg-deb;dpkg")
    list(GET tool_and_package 0 tool)
    list(GET tool_and_package 1 package)
    find_program(SSP_TOOL_${tool} ${tool})
    if(NOT SSP_TOOL_${tool})
      list(APPEND missing_packages ${package})
    endif()
  endforeach()
  if(missing_packages)
    list(JOIN missing_packages " " missing_packages)
    message(FATAL_ERROR "The Debian package needs tools that are missing: "
      "apt-get install ${missing_packages}")
  endif()
  if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is set but is not a number of seconds: "
      "\"$ENV{SOURCE_DATE_EPOCH}\" (is git installed? apt-get install git)")
  endif()
endif()
