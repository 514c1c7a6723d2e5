# Flags for every target of the project. Results must be bit-identical on every target,
# so floating-point contraction is off everywhere: GCC contracts a * b + c into a fused
# operation for C++ even in a strict -std= mode, and MIPS has fused multiply-add.
add_compile_options(-Wall -Wextra -ffp-contract=off)
if(TESSORIN_WERROR)
  add_compile_options(-Werror)
endif()

# 64-bit file offsets and inode numbers on 32-bit targets too: without them stat, lstat and
# readdir fail with EOVERFLOW on file systems with large inode numbers or directory offsets.
add_compile_definitions(_FILE_OFFSET_BITS=64)

if(TESSORIN_SANITIZER STREQUAL "address")
  set(_tessorin_sanitize -fsanitize=address,undefined,float-cast-overflow
                         -fno-sanitize-recover=all -fno-omit-frame-pointer)
elseif(TESSORIN_SANITIZER STREQUAL "thread")
  set(_tessorin_sanitize -fsanitize=thread -fno-omit-frame-pointer)
elseif(NOT TESSORIN_SANITIZER STREQUAL "")
  message(FATAL_ERROR "TESSORIN_SANITIZER must be empty, address or thread")
endif()
if(_tessorin_sanitize)
  add_compile_options(${_tessorin_sanitize})
  add_link_options(${_tessorin_sanitize})
endif()

# Stricter warnings for the code that ships (the library, the platform stand-in and the
# tool): they pass today on every target and are kept on so that they keep passing.
# -Wcast-align and -Wuseless-cast are left out: they depend on the target (strict alignment,
# a size_t that is uint32_t on the device) and would flag portable code there.
set(TESSORIN_STRICT_WARNINGS
  -Wshadow -Wconversion -Wsign-conversion -Wcast-qual
  -Wdouble-promotion -Wformat=2 -Wundef -Wpedantic -Wimplicit-fallthrough
  -Wmissing-declarations
  $<$<COMPILE_LANGUAGE:CXX>:-Wold-style-cast>)
# GCC's own; the fuzz build uses clang.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND TESSORIN_STRICT_WARNINGS -Wduplicated-cond -Wlogical-op)
endif()

# A toolchain whose compiler has no C++ library of its own for the target gives C++ options
# apart for the library's own code, marked by the TESSORIN_LIBRARY_CODE property of its
# targets, and for the rest (cmake/mipsel-linux-musl.cmake: libstdc++'s headers alone for
# the library, which needs no C++ run time; libc++ for the test programs).
if(TESSORIN_LIBRARY_CXX_OPTIONS OR TESSORIN_PROGRAM_CXX_OPTIONS)
  set(_tessorin_library_code $<BOOL:$<TARGET_PROPERTY:TESSORIN_LIBRARY_CODE>>)
  add_compile_options(
    "$<$<COMPILE_LANGUAGE:CXX>:$<IF:${_tessorin_library_code},${TESSORIN_LIBRARY_CXX_OPTIONS},${TESSORIN_PROGRAM_CXX_OPTIONS}>>")
endif()
