# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu; the programs run under
# qemu-user, with the target's libraries from Debian's multiarch packages (libncurses-dev:arm64).
# SPDX-License-Identifier: MIT
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

find_program(QEMU_PROGRAM NAMES qemu-aarch64-static qemu-aarch64)
if(QEMU_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_PROGRAM} -L /usr/aarch64-linux-gnu)
endif()
