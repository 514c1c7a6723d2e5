# Cross build for the device, 32-bit MIPS little-endian Linux, with Debian's cross
# toolchain (g++-mipsel-linux-gnu) and user-mode emulator (qemu-user):
#
#   cmake -S . -B build/mips -DCMAKE_TOOLCHAIN_FILE=cmake/mipsel-linux-gnu.cmake \
#         -DTESSORIN_BUILD_TOOLS=OFF
#
# The test executables run through the emulator, so CTest runs the same suite on the
# target.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips) # as uname -m reports it on the device

set(CMAKE_C_COMPILER mipsel-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER mipsel-linux-gnu-g++)

# The target's C library and its headers live here. Debian's
# cross compilers already look there by themselves (they are built with the sysroot "/"
# and a target directory of their own), so this is not passed as --sysroot: that would
# move every path in the C library's linker scripts under it a second time.
set(TESSORIN_TARGET_ROOT /usr/mipsel-linux-gnu)

# Packages and libraries for the target are looked for under the target root only (and
# under any root given with -DCMAKE_FIND_ROOT_PATH, such as a staged install prefix);
# programs such as the emulator and pkg-config are the build machine's.
list(APPEND CMAKE_FIND_ROOT_PATH ${TESSORIN_TARGET_ROOT})
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Target programs run through the emulator, which resolves the dynamic loader and the
# target's libraries under the target root; the test executables find the project's own
# shared libraries through their build-tree RUNPATH, which the emulator leaves alone.
#
# LD_LIBRARY_PATH=/lib (the target root's lib/ as the guest sees it under -L) makes the
# loader take the C library that was built with it. Without it, a machine that also has
# Debian's multiarch libc6:mipsel finds that other build first, through the host's loader
# cache and /lib/mipsel-linux-gnu, and the mixed pair crashes threaded programs. Other
# libraries, such as multiarch mipsel packages, are still found after it.
#
# TESSORIN_QEMU_CPU names the emulated core (qemu-mipsel -cpu help lists them; empty: the
# emulator's default). Debian's C library and loader need release 2 and an FPU, as 74Kf has.
set(TESSORIN_QEMU_CPU "" CACHE STRING "qemu-mipsel's CPU model for the tests (empty: its default)")
set(_tessorin_qemu_cpu "")
if(TESSORIN_QEMU_CPU)
  set(_tessorin_qemu_cpu -cpu ${TESSORIN_QEMU_CPU})
endif()

# TESSORIN_QEMU_LAUNCHER names a host program that runs the emulator with the arguments after
# it, such as tests/device/linux_3_10.c, which makes the kernel answer as Linux 3.10 would
# (empty: the emulator runs by itself).
set(TESSORIN_QEMU_LAUNCHER "" CACHE FILEPATH "A host program put in front of qemu-mipsel (empty: none)")
set(CMAKE_CROSSCOMPILING_EMULATOR ${TESSORIN_QEMU_LAUNCHER} qemu-mipsel ${_tessorin_qemu_cpu}
                                  -L ${TESSORIN_TARGET_ROOT} -E LD_LIBRARY_PATH=/lib)
