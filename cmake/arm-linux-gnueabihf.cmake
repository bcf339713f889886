# Cross build for 32-bit ARM Linux (armhf, where char is unsigned) with Debian's
# g++-arm-linux-gnueabihf; the programs run under qemu-user, with the target's libraries from
# Debian's multiarch packages (libncurses-dev:armhf).
# SPDX-License-Identifier: MIT
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

find_program(QEMU_PROGRAM NAMES qemu-arm-static qemu-arm)
if(QEMU_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_PROGRAM} -L /usr/arm-linux-gnueabihf)
endif()
