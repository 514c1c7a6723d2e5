# Cross build for 32-bit MIPS little-endian Linux devices with the Zig toolchain, for the
# cores and C libraries that Debian's cross compiler cannot serve: release-1 cores, cores
# without an FPU (soft float), musl, and glibc older than Debian's. Install the toolchain
# with `bash scripts/zig_toolchain.sh` (it prints the folder to pass as TESSORIN_ZIG_DIR
# when it is not the default), then for example:
#
#   cmake -S . -B build/r1-soft-musl -DCMAKE_TOOLCHAIN_FILE=cmake/zig-mipsel.cmake \
#         -DTESSORIN_MIPS_ISA=r1 -DTESSORIN_MIPS_FLOAT=soft -DTESSORIN_MIPS_LIBC=musl
#
# The choices, as cache variables (docs/device-builds.md tells which build suits which core):
#   TESSORIN_MIPS_ISA     r1 (MIPS32 release 1: runs on every MIPS32 core) or r2
#   TESSORIN_MIPS_FLOAT   hard (floats in FPU registers) or soft (integer registers, no FPU)
#   TESSORIN_MIPS_LIBC    glibc or musl
#   TESSORIN_GLIBC_MIN    the oldest glibc the build may ask for (glibc builds), 2.17
#   TESSORIN_QEMU_CPU     the emulator's CPU model for running the tests; by default the
#                         smallest model that has what the build needs
#
# Programs are linked statically for musl, so the tests run under the emulator without a
# target root; that is TESSORIN_STATIC_TESTS, which a musl build turns on. glibc builds are
# for building and checking the library: Zig links them against glibc stubs of the chosen
# version, and no glibc of that build is here to run them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips) # as uname -m reports it on the device

set(TESSORIN_ZIG_DIR "$ENV{HOME}/.cache/tessorin/zig-0.11.0" CACHE PATH
    "The folder of the Zig toolchain that scripts/zig_toolchain.sh installed")
set(TESSORIN_MIPS_ISA r2 CACHE STRING "MIPS32 release: r1 or r2")
set(TESSORIN_MIPS_FLOAT hard CACHE STRING "Float ABI: hard or soft")
set(TESSORIN_MIPS_LIBC glibc CACHE STRING "C library: glibc or musl")
set(TESSORIN_GLIBC_MIN 2.17 CACHE STRING "The oldest glibc a glibc build runs on")
set_property(CACHE TESSORIN_MIPS_ISA PROPERTY STRINGS r1 r2)
set_property(CACHE TESSORIN_MIPS_FLOAT PROPERTY STRINGS hard soft)
set_property(CACHE TESSORIN_MIPS_LIBC PROPERTY STRINGS glibc musl)

if(TESSORIN_MIPS_ISA STREQUAL "r1")
  set(_tessorin_cpu mips32)
elseif(TESSORIN_MIPS_ISA STREQUAL "r2")
  set(_tessorin_cpu mips32r2)
else()
  message(FATAL_ERROR "TESSORIN_MIPS_ISA must be r1 or r2")
endif()
if(TESSORIN_MIPS_FLOAT STREQUAL "soft")
  string(APPEND _tessorin_cpu +soft_float)
  set(_tessorin_gnu_abi gnueabi)
elseif(TESSORIN_MIPS_FLOAT STREQUAL "hard")
  set(_tessorin_gnu_abi gnueabihf)
else()
  message(FATAL_ERROR "TESSORIN_MIPS_FLOAT must be hard or soft")
endif()
if(TESSORIN_MIPS_LIBC STREQUAL "musl")
  set(_tessorin_target mipsel-linux-musl)
  set(_tessorin_static_default ON)
elseif(TESSORIN_MIPS_LIBC STREQUAL "glibc")
  set(_tessorin_target mipsel-linux-${_tessorin_gnu_abi}.${TESSORIN_GLIBC_MIN})
  set(_tessorin_static_default OFF)
else()
  message(FATAL_ERROR "TESSORIN_MIPS_LIBC must be glibc or musl")
endif()
set(TESSORIN_STATIC_TESTS ${_tessorin_static_default} CACHE BOOL
    "Link the test programs statically, with a static platform stand-in")

# The target and the core go to every compile and link, so that Zig builds its C library,
# libc++ and compiler-rt for the same core and float ABI. They are built into a compiler
# of the build's own, as a cross compiler's name carries them, so that whatever runs the
# compiler alone (a consumer built against the installed library) builds for the device
# too. Calls through the GOT carry no relaxation hints (R_MIPS_JALR): the test programs'
# links relink objects one by one (scripts/zig_toolchain.sh), which would point a hint at
# its section's start; the call is the same lw and jalr, one instruction each, either way.
set(_tessorin_compilers ${TESSORIN_ZIG_DIR}/targets/${_tessorin_target}-${_tessorin_cpu})
foreach(_tessorin_tool cc c++)
  set(_tessorin_wrapper ${_tessorin_compilers}/${_tessorin_tool})
  set(_tessorin_text "#!/bin/sh\nexec '${TESSORIN_ZIG_DIR}/zig-${_tessorin_tool}' "
                     "-target ${_tessorin_target} -mcpu=${_tessorin_cpu} -mno-relax-pic-calls \"$@\"\n")
  string(CONCAT _tessorin_text ${_tessorin_text})
  set(_tessorin_old "")
  if(EXISTS ${_tessorin_wrapper})
    file(READ ${_tessorin_wrapper} _tessorin_old)
  endif()
  if(NOT _tessorin_old STREQUAL _tessorin_text)
    # Written aside and renamed, as configures of try_compile projects may run at once.
    string(RANDOM LENGTH 8 _tessorin_suffix)
    file(WRITE ${_tessorin_wrapper}.${_tessorin_suffix} "${_tessorin_text}")
    file(CHMOD ${_tessorin_wrapper}.${_tessorin_suffix} PERMISSIONS OWNER_READ OWNER_WRITE
         OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    file(RENAME ${_tessorin_wrapper}.${_tessorin_suffix} ${_tessorin_wrapper})
  endif()
endforeach()
set(CMAKE_C_COMPILER ${_tessorin_compilers}/cc)
set(CMAKE_CXX_COMPILER ${_tessorin_compilers}/c++)
set(CMAKE_AR ${TESSORIN_ZIG_DIR}/zig-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${TESSORIN_ZIG_DIR}/zig-ranlib CACHE FILEPATH "")
# The GCC-only warnings of the project's strict set are unknown to clang, which is told not
# to mind.
set(CMAKE_C_FLAGS_INIT -Wno-unknown-warning-option)
set(CMAKE_CXX_FLAGS_INIT -Wno-unknown-warning-option)

include(${CMAKE_CURRENT_LIST_DIR}/MipselBinaryTools.cmake)

# The smallest emulated core with what the build needs: 4Kc is release 1 without an FPU,
# 24Kc release 2 without one, 74Kf release 2 with one.
if(TESSORIN_MIPS_FLOAT STREQUAL "hard")
  set(_tessorin_qemu_cpu 74Kf)
elseif(TESSORIN_MIPS_ISA STREQUAL "r1")
  set(_tessorin_qemu_cpu 4Kc)
else()
  set(_tessorin_qemu_cpu 24Kc)
endif()
set(TESSORIN_QEMU_CPU ${_tessorin_qemu_cpu} CACHE STRING "qemu-mipsel's CPU model for the tests")
# A dynamic glibc program runs on Debian's mipsel glibc (g++-mipsel-linux-gnu brings it), which
# is release 2, hard float: glibc builds for the core of the library; see zig_toolchain.sh.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-mipsel -cpu ${TESSORIN_QEMU_CPU})
if(TESSORIN_MIPS_LIBC STREQUAL "glibc")
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -L /usr/mipsel-linux-gnu -E LD_LIBRARY_PATH=/lib)
endif()
