# SPDX-License-Identifier: MIT
# GoogleTest and Google Benchmark, from the system's packages. A plain build needs neither: what
# is missing is left out with a line that says which package brings it. The presets set
# CMAKE_REQUIRE_FIND_PACKAGE_GTest and CMAKE_REQUIRE_FIND_PACKAGE_benchmark, so that a build
# meant to test can never pass by testing nothing: there a missing one stops the configuration,
# with the same package named.
option(BUILD_TESTING "Build the tests" ON)
option(SSP_BUILD_BENCHMARKS "Build the benchmark" ON)

set(left_out "")

# Sets `have` to whether `package` is wanted and found; names `debian_package` when it is wanted
# but missing. Looked for as optional even where it is required, since CMake's own message for a
# required package names only the paths it could not find. A function, so that nothing but
# `have` and `left_out` reaches the caller; the imported targets are the directory's.
function(ssp_find_test_tool wanted package have what debian_package)
  # Read whether wanted or not, so that a preset that sets it is never told it went unused.
  set(required "${CMAKE_REQUIRE_FIND_PACKAGE_${package}}")
  set(${have} OFF PARENT_SCOPE)
  if(NOT ${wanted})
    return()
  endif()
  set(CMAKE_REQUIRE_FIND_PACKAGE_${package} OFF)
  find_package(${package} QUIET)
  if(${package}_FOUND)
    set(${have} ON PARENT_SCOPE)
  elseif(required)
    message(FATAL_ERROR "${what} need ${debian_package}: apt-get install ${debian_package}")
  else()
    list(APPEND left_out "${what} (needs ${debian_package})")
    set(left_out "${left_out}" PARENT_SCOPE)
  endif()
endfunction()

ssp_find_test_tool(BUILD_TESTING GTest SSP_HAVE_GTEST "the tests" libgtest-dev)
ssp_find_test_tool(SSP_BUILD_BENCHMARKS benchmark SSP_HAVE_BENCHMARK "the benchmark"
  libbenchmark-dev)
if(left_out)
  list(JOIN left_out " and " left_out)
  message(STATUS "Left out ${left_out}")
endif()
