// SPDX-License-Identifier: MIT
// What the running x86-64 CPU offers the vector scan, as the C library found it before main.
#ifndef CPU_FEATURES_H_
#define CPU_FEATURES_H_

#if defined(__x86_64__)
// Each is true when the CPU has the instruction set and the kernel saves its registers.
bool cpuHasSse41();
bool cpuHasAvx2();
bool cpuHasAvx512();  // AVX-512F, all that the AVX-512 scan uses
#endif

#endif  // CPU_FEATURES_H_
