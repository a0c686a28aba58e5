// SPDX-License-Identifier: MIT
// Built as GNU C++: the C library's header declares its checks with C's `_Bool`, which Clang
// takes in C++ only with the GNU extensions on.
#include "cpu_features.h"

#if defined(__x86_64__)
#if __has_include(<sys/platform/x86.h>)
#include <sys/platform/x86.h>
#endif

// The C library asked the CPU before main, and its answer also says whether the kernel saves the
// registers. Asking again is not free: the compiler's check, once linked in, runs its cpuid
// instructions at startup, and in a virtual machine each one traps to the hypervisor. That check
// serves where the C library offers no answer.
#if defined(CPU_FEATURE_ACTIVE)
#define CPU_HAS(libcName, compilerName) CPU_FEATURE_ACTIVE(libcName)
#else
#define CPU_HAS(libcName, compilerName) (__builtin_cpu_init(), __builtin_cpu_supports(compilerName))
#endif

bool cpuHasSse41() {
  return CPU_HAS(SSE4_1, "sse4.1");
}

bool cpuHasAvx2() {
  return CPU_HAS(AVX2, "avx2");
}

bool cpuHasAvx512() {
  return CPU_HAS(AVX512F, "avx512f");
}
#endif
