# SPDX-License-Identifier: MIT
# Prints the package version CMake configured: cmake -Dconfig=<build>/CPackConfig.cmake -P <this>
include("${config}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${CPACK_PACKAGE_VERSION}")
