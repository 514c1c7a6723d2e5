# Cross build for 32-bit MIPS little-endian Linux devices with a hard-float musl userland,
# with Debian's cross GCC (gcc-mipsel-linux-gnu) and Debian's musl for mipsel
# (musl-dev:mipsel, which brings the loader /lib/ld-musl-mipsel.so.1): a shared
# libtessorin.so built as the default build is, against musl instead of glibc.
#
#   cmake -S . -B build/musl -DCMAKE_TOOLCHAIN_FILE=cmake/mipsel-linux-musl.cmake
#
# The library's code is C++ without exceptions and RTTI, linked by the C driver: it needs
# only the header-only parts of a C++ library, and takes them from the cross g++'s own
# libstdc++. Debian has no libstdc++ built for musl, so the test programs use Zig's libc++
# for mipsel-linux-musl (scripts/zig_toolchain.sh; TESSORIN_ZIG_DIR, found by that script
# when empty), linked statically into programs that load musl's libc.so and the project's
# shared libraries dynamically. Without the tests (-DTESSORIN_BUILD_TESTS=OFF) Zig is not used.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips) # as uname -m reports it on the device

# Debian's mipsel-linux-musl-gcc is the cross gcc driven by musl's own driver settings:
# musl's headers, start files and loader instead of glibc's. It compiles C and C++ alike (by
# the file's name) and links both, so that whatever runs the compiler alone (a consumer
# built against the installed library) builds for musl too, and no C++ program gets glibc's
# libstdc++, which g++ would add.
set(CMAKE_C_COMPILER mipsel-linux-musl-gcc)
set(CMAKE_CXX_COMPILER mipsel-linux-musl-gcc)
# musl's driver settings replace GCC's link line, and with it --eh-frame-hdr, without which
# the unwinder finds no frame of a dynamic program and every C++ exception terminates.
# musl's start files define _init and _fini as global symbols, which a shared object would
# export beside its own functions; a version script that names only them keeps them local.
set(_tessorin_start_file_symbols ${CMAKE_BINARY_DIR}/CMakeFiles/start-file-symbols.map)
file(WRITE ${_tessorin_start_file_symbols} "{ local: _init; _fini; };\n")
set(CMAKE_EXE_LINKER_FLAGS_INIT -Wl,--eh-frame-hdr)
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-Wl,--eh-frame-hdr -Wl,--version-script=${_tessorin_start_file_symbols}")

# The C++ headers, apart for the library's own code and for the rest (TessorinFlags.cmake
# applies them). musl's driver settings drop the compiler's C++ folders; libstdc++'s go back in
# front of musl's C headers, which its wrappers reach with #include_next. Their
# configuration is glibc's and asks __GLIBC_PREREQ for the glibc version: false here, as
# on any C library but glibc.
set(_tessorin_libstdcxx /usr/mipsel-linux-gnu/include/c++/12)
set(TESSORIN_LIBRARY_CXX_OPTIONS -isystem${_tessorin_libstdcxx}
    -isystem${_tessorin_libstdcxx}/mipsel-linux-gnu "-D__GLIBC_PREREQ(...)=0")

set(TESSORIN_ZIG_DIR "" CACHE PATH
    "The folder of the Zig toolchain for the tests' libc++ (empty: scripts/zig_toolchain.sh finds it)")
get_property(_tessorin_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT _tessorin_in_try_compile AND (NOT DEFINED TESSORIN_BUILD_TESTS OR TESSORIN_BUILD_TESTS))
  include(${CMAKE_CURRENT_LIST_DIR}/ZigMuslCxxRuntime.cmake)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/MipselBinaryTools.cmake)

# The programs run under the emulator with a root of their own that holds musl's loader
# alone, the interpreter their headers name; they find the project's libraries through
# their build-tree RUNPATH, a consumer through LD_LIBRARY_PATH. musl's libc.so is its
# loader, so nothing else of the target is needed.
set(TESSORIN_QEMU_CPU 74Kf CACHE STRING "qemu-mipsel's CPU model for the tests")
set(_tessorin_musl_root ${CMAKE_BINARY_DIR}/musl-root)
file(MAKE_DIRECTORY ${_tessorin_musl_root}/lib)
file(CREATE_LINK /usr/lib/mipsel-linux-musl/libc.so ${_tessorin_musl_root}/lib/ld-musl-mipsel.so.1
     SYMBOLIC)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-mipsel -cpu ${TESSORIN_QEMU_CPU} -L ${_tessorin_musl_root})
