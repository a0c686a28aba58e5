# SPDX-License-Identifier: MIT
# Cross build for 32-bit ARM Linux (Debian's armhf: ARMv7 with VFPv3, NEON not promised) with
# g++-arm-linux-gnueabihf, against the armhf libraries of a multiarch system
# (dpkg --add-architecture armhf), run under qemu-user, which finds them there.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/qemu-arm)
