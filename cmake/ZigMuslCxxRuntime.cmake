# Zig's libc++ for hard-float MIPS32 release 2 with musl, for the test programs of
# cmake/mipsel-linux-musl.cmake: the C++ options of every C++ target but the library's own
# code (TESSORIN_PROGRAM_CXX_OPTIONS) and the static libraries of C++ programs. Zig builds
# them on first use into its cache; linking a small program with its linker's command shown
# names them. Without link-time optimization, so that they hold machine code GNU ld reads.
if(NOT TESSORIN_ZIG_DIR)
  execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../scripts/zig_toolchain.sh
                  OUTPUT_VARIABLE _tessorin_zig_dir OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE _tessorin_rc)
  if(NOT _tessorin_rc EQUAL 0)
    message(FATAL_ERROR "scripts/zig_toolchain.sh failed; the tests need Zig's libc++")
  endif()
  set_property(CACHE TESSORIN_ZIG_DIR PROPERTY VALUE ${_tessorin_zig_dir})
endif()

set(_tessorin_probe ${CMAKE_BINARY_DIR}/CMakeFiles/zig-libcxx-probe)
file(MAKE_DIRECTORY ${_tessorin_probe})
file(WRITE ${_tessorin_probe}/probe.cpp "#include <string>\nint main() { return std::string().size(); }\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env ZIG_VERBOSE_LINK=1
                        ${TESSORIN_ZIG_DIR}/zig c++ -target mipsel-linux-musl -mcpu=mips32r2
                        -O2 -fno-lto probe.cpp -o probe
                WORKING_DIRECTORY ${_tessorin_probe}
                OUTPUT_VARIABLE _tessorin_link ERROR_VARIABLE _tessorin_link
                RESULT_VARIABLE _tessorin_rc)
set(_tessorin_cxx_runtime "")
foreach(_tessorin_archive libc++ libc++abi libunwind)
  string(REPLACE "+" "\\+" _tessorin_pattern "[^ \n]*/${_tessorin_archive}\\.a")
  string(REGEX MATCH "${_tessorin_pattern}" _tessorin_path "${_tessorin_link}")
  if(NOT _tessorin_rc EQUAL 0 OR NOT _tessorin_path)
    message(FATAL_ERROR "Zig did not build ${_tessorin_archive} for mipsel-linux-musl:\n"
                        "${_tessorin_link}")
  endif()
  string(APPEND _tessorin_cxx_runtime " ${_tessorin_path}")
endforeach()
set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "${_tessorin_cxx_runtime}")

# The headers and the configuration that Zig builds libc++ with; GCC reads them as clang does.
set(TESSORIN_PROGRAM_CXX_OPTIONS
    -isystem${TESSORIN_ZIG_DIR}/lib/libcxx/include -isystem${TESSORIN_ZIG_DIR}/lib/libcxxabi/include
    -D_LIBCPP_HAS_MUSL_LIBC -D_LIBCPP_DISABLE_VISIBILITY_ANNOTATIONS
    -D_LIBCXXABI_DISABLE_VISIBILITY_ANNOTATIONS -D_LIBCPP_HAS_NO_VENDOR_AVAILABILITY_ANNOTATIONS
    -D_LIBCPP_ABI_VERSION=1 -D_LIBCPP_ABI_NAMESPACE=__1
    # GCC's warnings that follow values through inlined code misread libc++'s short strings
    # (a pointer into the string object taken for an overflow of it) in the tests' code.
    -Wno-array-bounds -Wno-stringop-overflow -Wno-alloc-size-larger-than)
