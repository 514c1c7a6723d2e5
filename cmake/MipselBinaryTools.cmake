# For the toolchain files whose compilers' names do not lead CMake to Debian's MIPS binary
# tools (Zig's, and the musl wrapper's): the tools of the build machine that read MIPS
# objects, which the checks of the test command and the shared-object tests use. Packages
# and libraries for the target are looked for under the find roots only; programs are the
# build machine's.
find_program(CMAKE_OBJDUMP mipsel-linux-gnu-objdump)
find_program(CMAKE_READELF mipsel-linux-gnu-readelf)
find_program(CMAKE_NM mipsel-linux-gnu-nm)
find_program(CMAKE_STRIP mipsel-linux-gnu-strip)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
