# SPDX-License-Identifier: MIT
# Read by cpack, for every package it makes: the Debian package's tools, all named at once where
# any is missing (without `file` CPack stops with a message that names no package; without
# dpkg-shlibdeps it would quietly make a package that depends on nothing), and the umask every
# generator must run under. A source package (`package_source`, CPack's own target) is refused:
# it would pack whatever lies in the source folder, build folders and packages included.
cmake_policy(VERSION 3.25)  # a script has no project to set its policies

# Stops CPack with its arguments, joined, as message() joins them. CPack then adds a line of its
# own (that it cannot initialize the generator), which no script it reads can keep back: the
# message says where it comes from.
function(ssp_refuse_package)
  string(CONCAT text ${ARGV})
  message(FATAL_ERROR "${text}. (CPack's own error after this line, that it cannot initialize "
    "the generator, is this refusal.)")
endfunction()
if(CPACK_INSTALLED_DIRECTORIES)
  ssp_refuse_package("A source package would pack the whole source folder, build folders "
    "included: make one of the files git tracks with `git archive --format=tar.gz HEAD`")
endif()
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
    ssp_refuse_package("The Debian package needs tools that are missing: "
      "apt-get install ${missing_packages}")
  endif()
  if(DEFINED ENV{SOURCE_DATE_EPOCH} AND NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    # Most often the output of `git log -1 --format=%ct`, which is empty without git or without a
    # history to read (a copy of the files, not a clone).
    find_program(SSP_TOOL_git git)
    if(NOT SSP_TOOL_git)
      set(cause "git is not installed: apt-get install git")
    else()
      set(cause "git is installed, so this copy may have no git history: make the package from a "
        "clone, or set SOURCE_DATE_EPOCH to a time in seconds")
    endif()
    ssp_refuse_package("SOURCE_DATE_EPOCH is set but is not a number of seconds: "
      "\"$ENV{SOURCE_DATE_EPOCH}\" (${cause})")
  endif()
endif()
# The modes of a package's folders (and of the members of a .deb's outer archive) come from the
# umask of the process that makes them. The deb target runs CPack under umask 022; any other
# route and any other generator (`cpack -G TGZ`, say) must run under it too, or the package would
# differ from that one, and under 077 be unreadable to others.
execute_process(COMMAND sh -c umask OUTPUT_VARIABLE umask OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT umask MATCHES "^0*22$")
  ssp_refuse_package("CPack under umask ${umask} would make a package with other modes: "
    "build it with `cmake --build <build folder> --target deb`, or run cpack under umask 022")
endif()
# The install CPack runs to stage the package keeps no install record and no uninstall: removing
# a package is its package manager's work (see install_begin.cmake).
set(ENV{SSP_STAGING_A_PACKAGE} 1)
