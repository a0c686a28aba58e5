# GoogleTest and Google Benchmark, from the system's packages. A plain build needs neither: what
# is missing is left out with a line that says which package brings it. The presets set
# SSP_REQUIRE_TEST_TOOLS, so that a build meant to test can never pass by testing nothing.
option(BUILD_TESTING "Build the tests" ON)
option(SSP_BUILD_BENCHMARKS "Build the benchmark" ON)
option(SSP_REQUIRE_TEST_TOOLS "Fail when GoogleTest or Google Benchmark is missing" OFF)

set(left_out "")

# Sets `have` to whether `package` is wanted and found; notes `what` as left out when it is
# wanted but missing.
macro(ssp_find_test_tool wanted package have what)
  set(${have} OFF)
  if(${wanted})
    if(SSP_REQUIRE_TEST_TOOLS)
      find_package(${package} REQUIRED)
    else()
      find_package(${package})
    endif()
    if(${package}_FOUND)
      set(${have} ON)
    else()
      list(APPEND left_out "${what}")
    endif()
  endif()
endmacro()

ssp_find_test_tool(BUILD_TESTING GTest SSP_HAVE_GTEST "the tests (needs libgtest-dev)")
ssp_find_test_tool(SSP_BUILD_BENCHMARKS benchmark SSP_HAVE_BENCHMARK
  "the benchmark (needs libbenchmark-dev)")
if(left_out)
  list(JOIN left_out " and " left_out)
  message(STATUS "Left out ${left_out}")
endif()
