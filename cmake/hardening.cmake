# SPDX-License-Identifier: MIT
# The hardening Debian 13's dpkg-buildflags gives every package it builds with hardening=+all:
# stack protector, stack-clash protection, control-flow protection (-fcf-protection on x86-64,
# -mbranch-protection=standard on aarch64), _FORTIFY_SOURCE, format-string checks, PIE and full
# RELRO (-z relro -z now), plus its -ffile-prefix-map, so that the binary does not depend on where
# the tree was checked out. Every flag is tried first and used only where the compiler and linker
# take it. Off under the sanitizers: their run-time library intercepts the standard functions that
# _FORTIFY_SOURCE would replace with its checked versions.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

option(SSP_HARDENING "Build with the hardening flags of Debian's packages" ON)

# Every target links this, as it links ssp_warnings.
add_library(ssp_hardening INTERFACE)
if(NOT SSP_HARDENING OR SSP_SANITIZE)
  return()
endif()

check_pie_supported(LANGUAGES CXX)
if(CMAKE_CXX_LINK_PIE_SUPPORTED)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()

# Each entry is tried as a whole: -Werror=format-security means nothing without -Wformat.
set(hardening_flags -fstack-protector-strong -fstack-clash-protection
  "-Wformat -Werror=format-security" "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.")
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  list(APPEND hardening_flags -fcf-protection)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  list(APPEND hardening_flags -mbranch-protection=standard)
endif()
foreach(flags IN LISTS hardening_flags)
  string(MAKE_C_IDENTIFIER "SSP_CXX_TAKES ${flags}" takes)
  check_cxx_compiler_flag("${flags}" ${takes})
  if(${takes})
    separate_arguments(flags)
    target_compile_options(ssp_hardening INTERFACE ${flags})
  endif()
endforeach()

# The fortified functions need the optimiser; without it glibc warns, and CI makes warnings errors.
# A level the user's flags set (-D_FORTIFY_SOURCE=3, say) is theirs: it is neither lowered nor
# undone.
set(user_flags "${CMAKE_CXX_FLAGS}")
foreach(config IN ITEMS DEBUG RELEASE RELWITHDEBINFO MINSIZEREL ${CMAKE_CONFIGURATION_TYPES})
  string(TOUPPER "${config}" config)
  string(APPEND user_flags " ${CMAKE_CXX_FLAGS_${config}}")
endforeach()
check_cxx_compiler_flag("-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2" SSP_CXX_TAKES_FORTIFY_SOURCE)
if(SSP_CXX_TAKES_FORTIFY_SOURCE AND NOT user_flags MATCHES "_FORTIFY_SOURCE")
  target_compile_options(ssp_hardening INTERFACE
    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()

check_linker_flag(CXX "LINKER:-z,relro,-z,now" SSP_LINKER_TAKES_RELRO_NOW)
if(SSP_LINKER_TAKES_RELRO_NOW)
  target_link_options(ssp_hardening INTERFACE "LINKER:-z,relro,-z,now")
endif()
