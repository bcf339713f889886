# Cross build for 32-bit ARM Linux (armhf, where char is unsigned) with Debian's
# g++-arm-linux-gnueabihf, run under qemu-user; the target's ncurses comes from
# libncurses-dev:armhf.
# SPDX-License-Identifier: MIT
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(LINUX_CROSS_TRIPLET arm-linux-gnueabihf)
set(LINUX_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
