# What the Linux cross toolchains share: Debian's cross compilers for LINUX_CROSS_TRIPLET, the
# target's libraries from Debian's multiarch packages, and LINUX_CROSS_QEMU (qemu-user) to run
# the programs, with the cross C library as its root for the dynamic loader.
# SPDX-License-Identifier: MIT
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${LINUX_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${LINUX_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${LINUX_CROSS_TRIPLET})

find_program(QEMU_PROGRAM NAMES ${LINUX_CROSS_QEMU}-static ${LINUX_CROSS_QEMU})
if(QEMU_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_PROGRAM} -L /usr/${LINUX_CROSS_TRIPLET})
endif()
