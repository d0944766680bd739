# SPDX-License-Identifier: MIT
# Cross-compiling for 64-bit ARM Linux (a Raspberry Pi 3, 4 or 5, or another
# arm64 board) on a Debian machine with crossbuild-essential-arm64 and the
# arm64 -dev packages installed through multiarch. Programs the build runs
# itself (the data generators) and the tests run under qemu's user-mode
# emulator, which CMake puts in front of every arm64 program it starts.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Debian multiarch: headers in /usr/include, arm64 libraries in
# /usr/lib/aarch64-linux-gnu, their pkg-config files beside them.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

find_program(TINSEL_QEMU_AARCH64 qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${TINSEL_QEMU_AARCH64}")
