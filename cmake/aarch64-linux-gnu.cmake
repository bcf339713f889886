# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu, run under qemu-user;
# the target's ncurses comes from libncurses-dev:arm64.
# SPDX-License-Identifier: MIT
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(LINUX_CROSS_TRIPLET aarch64-linux-gnu)
set(LINUX_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
