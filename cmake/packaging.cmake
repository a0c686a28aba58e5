# A Debian package of the program and its manual page: `cmake --build <build> --target package`.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_CONTACT "selection-sort-practice developers <selection-sort-practice@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
# The summary above becomes the first line; this is the rest.
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "A program for learners: it asks for a list size N, fills a list with N\n"
  "pseudo-random numbers from 1 to N, sorts it into descending order with a\n"
  "selection sort that counts every comparison and exchange, prints both lists,\n"
  "sets the counts beside the usual cost formulas and checks the order.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
