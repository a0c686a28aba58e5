# SPDX-License-Identifier: MIT
# Prints the package version CMake configured: cmake -Dconfig=<build>/CPackConfig.cmake -P <this>
cmake_policy(VERSION 3.25)  # a script has no project to set its policies
include("${config}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${CPACK_PACKAGE_VERSION}")
