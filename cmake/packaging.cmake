# SPDX-License-Identifier: MIT
# A Debian package of the program and its two classroom examples, their manual pages, the
# copyright file and the changelog:
# `cmake --workflow --preset package`, or `cmake --build <build> --target deb`.
set(SSP_PACKAGE_MAINTAINER
  "The selection-sort-practice developers <selection-sort-practice@localhost>"
  CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_CONTACT "${SSP_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SSP_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
# The summary above becomes the first line; this is the rest.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "A program for learners: it asks for a list size N, fills a list with N\n"
  "pseudo-random numbers from 1 to N, sorts it into descending order with a\n"
  "selection sort that counts every comparison and exchange, prints both lists,\n"
  "sets the counts beside the usual cost formulas and checks the order.\n"
  "Two commands for a class come with it: selection-sort-practice-show-passes\n"
  "marks every pass of a list of one's own, and\n"
  "selection-sort-practice-doubling-table times the sort beside a merge sort\n"
  "as N doubles and predicts the next sizes.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Run by cpack before it packs: stops with the package to install where a tool is missing,
# instead of CPack's message that names none, or a package without its dependencies.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/package_tools.cmake)
include(CPack)

# CPack under a fixed umask, so that the package's bytes do not depend on who built it.
add_custom_target(deb
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/run_cpack.sh ${CMAKE_CPACK_COMMAND}
    ${CMAKE_BINARY_DIR}/CPackConfig.cmake
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  USES_TERMINAL VERBATIM)
# Every program and manual page the top folder installs (`manual_pages` names them all), and
# the changelog.
foreach(page IN LISTS manual_pages)
  add_dependencies(deb ${page})
  if(TARGET ssp_manual_page_${page})
    add_dependencies(deb ssp_manual_page_${page})
  endif()
endforeach()
if(TARGET ssp_changelog)
  add_dependencies(deb ssp_changelog)
endif()
