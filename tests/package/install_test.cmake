# Installs the build into a temporary prefix and builds and runs a C consumer against it:
# cmake -DSETTINGS=<install_test_settings.cmake> -DSTEP=<step> -P install_test.cmake
#
#   install       cmake --install into the prefix; the files are there (the licence, the
#                 change log, the README and the guides of docs/, each as in the source
#                 tree), the stand-in libmardel.so exactly when the build installs it (by
#                 default natively, never in a cross build), the tool with its manual page and
#                 bash completion exactly when it is built, and runs from there; the library carries no RUNPATH; the header, the CMake package and
#                 the pkg-config file (step pkg_config) state the project's version
#   component     cmake --install --component library: what a device needs, with the
#                 documents, without the tool, its manual page and completion, or the stand-in
#   tools         the authoring guide's install of the components library and tools, as
#                 written: the tool runs from there, the stand-in, the manual page and
#                 the completion with it
#   pkg_config    the consumer compiled and linked with the flags of tessorin.pc
#   find_package  the consumer built by a CMake project through find_package(tessorin)
cmake_minimum_required(VERSION 3.25)
include(${SETTINGS})

set(prefix ${WORK_DIR}/prefix)
set(libdir ${prefix}/${LIBDIR})
# What the tool brings beside itself, relative to the prefix.
set(tool_documents share/man/man1/tessorin-tool.1
                   share/bash-completion/completions/tessorin-tool)

# Where the consumers find libmardel.so: beside the library when it was installed there;
# otherwise, as a device's own library would be, outside the tree (here the build's
# stand-in, passed to the linker and the loader).
if(INSTALL_PLATFORM_STANDIN)
  set(platform_link_flags "")
  set(library_path ${libdir})
else()
  set(platform_link_flags "-Wl,-rpath-link,${STANDIN_DIR}")
  set(library_path ${libdir}:${STANDIN_DIR})
endif()
if(WERROR)
  set(werror_flags -Werror)
else()
  set(werror_flags "")
endif()

# Runs a command, echoing it; fails the test when it fails.
function(run)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "OUTPUT;WORKING_DIRECTORY" "")
  list(JOIN arg_UNPARSED_ARGUMENTS " " shown)
  message("$ ${shown}")
  set(where "")
  if(arg_WORKING_DIRECTORY)
    set(where WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
  endif()
  execute_process(COMMAND ${arg_UNPARSED_ARGUMENTS} ${where} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE out ERROR_VARIABLE out)
  message("${out}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${shown}")
  endif()
  if(arg_OUTPUT)
    set(${arg_OUTPUT} "${out}" PARENT_SCOPE)
  endif()
endfunction()

function(expect_files)
  foreach(file IN LISTS ARGN)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "not installed: ${file}")
    endif()
  endforeach()
endfunction()

# The documents that go with the library, under PREFIX: each the same as in the source tree.
function(expect_documents prefix)
  file(GLOB guides RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/docs/*.md ${SOURCE_DIR}/docs/*.png)
  foreach(document LICENSE README.md CHANGELOG.md ${guides})
    set(installed ${prefix}/${DOCDIR}/${document})
    expect_files(${installed})
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE_DIR}/${document} ${installed}
                    RESULT_VARIABLE differs)
    if(differs)
      message(FATAL_ERROR "${installed} differs from ${document} of the source tree")
    endif()
  endforeach()
endfunction()

# Runs the consumer as the device would: through the emulator on a cross build, with no
# search path in the program, finding the libraries through LD_LIBRARY_PATH. An emulator
# that sets the guest's library path itself gets these folders in front of its own.
function(run_consumer program)
  list(TRANSFORM EMULATOR REPLACE "^LD_LIBRARY_PATH=" "LD_LIBRARY_PATH=${library_path}:"
       OUTPUT_VARIABLE emulator)
  run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${library_path} ${emulator} ${program} OUTPUT out)
  if(NOT out MATCHES "consumer: ok")
    message(FATAL_ERROR "the consumer did not report success")
  endif()
endfunction()

# expect_version(FILE PATTERN...): the version that FILE states, as the three numbers that the
# pattern (its pieces joined) captures, must be the project's.
function(expect_version file)
  list(JOIN ARGN "" pattern)
  file(READ ${file} text)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${file} states no version")
  endif()
  set(stated "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
  if(NOT stated STREQUAL VERSION)
    message(FATAL_ERROR "${file} states version ${stated}, the project ${VERSION}")
  endif()
endfunction()

separate_arguments(consumer_flags UNIX_COMMAND "${CONSUMER_FLAGS}")

if(STEP STREQUAL "install")
  file(REMOVE_RECURSE ${WORK_DIR})
  run(${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${prefix})
  expect_files(${prefix}/${INCLUDEDIR}/tessorin.h
               ${libdir}/libtessorin.so
               ${libdir}/pkgconfig/tessorin.pc
               ${libdir}/cmake/tessorin/tessorin-config.cmake
               ${libdir}/cmake/tessorin/tessorin-config-version.cmake)
  expect_documents(${prefix})
  if((INSTALL_PLATFORM_STANDIN OR TOOLS_INSTALL_STANDIN) AND NOT EXISTS ${libdir}/libmardel.so)
    message(FATAL_ERROR "TESSORIN_INSTALL_PLATFORM_STANDIN is on or the tool is installed, "
                        "but libmardel.so is missing")
  elseif(NOT (INSTALL_PLATFORM_STANDIN OR TOOLS_INSTALL_STANDIN) AND EXISTS ${libdir}/libmardel.so)
    message(FATAL_ERROR "TESSORIN_INSTALL_PLATFORM_STANDIN is off and no tool is installed, "
                        "but the stand-in libmardel.so was installed")
  endif()
  foreach(file bin/tessorin-tool ${tool_documents})
    if(TOOLS AND NOT EXISTS ${prefix}/${file})
      message(FATAL_ERROR "the tool is built, but ${file} was not installed")
    elseif(NOT TOOLS AND EXISTS ${prefix}/${file})
      message(FATAL_ERROR "the tool is not built, but ${file} was installed")
    endif()
  endforeach()
  if(TOOLS AND NOT EMULATOR)
    # Without LD_LIBRARY_PATH: the installed tool finds the prefix's libraries itself.
    run(${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${prefix}/bin/tessorin-tool --help)
  endif()
  expect_version(${prefix}/${INCLUDEDIR}/tessorin.h
                 "#define TESSORIN_VERSION_MAJOR ([0-9]+)\n"
                 "#define TESSORIN_VERSION_MINOR ([0-9]+)\n"
                 "#define TESSORIN_VERSION_PATCH ([0-9]+)\n")
  expect_version(${libdir}/cmake/tessorin/tessorin-config-version.cmake
                 "set\\(PACKAGE_VERSION \"([0-9]+)\\.([0-9]+)\\.([0-9]+)\"\\)")
  run(${READELF} -d -W ${libdir}/libtessorin.so OUTPUT dynamic)
  if(NOT dynamic MATCHES "\\(SONAME\\)[^\n]*\\[libtessorin\\.so\\]")
    message(FATAL_ERROR "the installed library's SONAME is not libtessorin.so")
  endif()
  if(dynamic MATCHES "\\((RPATH|RUNPATH)\\)")
    message(FATAL_ERROR "the installed library carries a search path of the build tree")
  endif()

elseif(STEP STREQUAL "component")
  set(device_prefix ${WORK_DIR}/library-component)
  file(REMOVE_RECURSE ${device_prefix})
  run(${CMAKE_COMMAND} --install ${BINARY_DIR} --prefix ${device_prefix} --component library)
  expect_files(${device_prefix}/${INCLUDEDIR}/tessorin.h
               ${device_prefix}/${LIBDIR}/libtessorin.so
               ${device_prefix}/${LIBDIR}/pkgconfig/tessorin.pc
               ${device_prefix}/${LIBDIR}/cmake/tessorin/tessorin-config.cmake
               ${device_prefix}/${LIBDIR}/cmake/tessorin/tessorin-config-version.cmake)
  expect_documents(${device_prefix})
  foreach(extra bin ${LIBDIR}/libmardel.so ${tool_documents})
    if(EXISTS ${device_prefix}/${extra})
      message(FATAL_ERROR "the component library also installed ${extra}")
    endif()
  endforeach()

elseif(STEP STREQUAL "tools")
  if(NOT TOOLS OR EMULATOR)
    message("SKIPPED: no tool that runs here is built")
    return()
  endif()
  # The block as written, run where "build" is this build and "$PWD/out" a folder of its own.
  set(top ${WORK_DIR}/tools-component)
  file(REMOVE_RECURSE ${top})
  file(MAKE_DIRECTORY ${top})
  file(CREATE_LINK ${BINARY_DIR} ${top}/build SYMBOLIC)
  run(bash ${SOURCE_DIR}/scripts/readme_blocks.sh show "test install-tools" OUTPUT block)
  file(WRITE ${top}/install.sh "${block}")
  run(bash -euo pipefail ${top}/install.sh WORKING_DIRECTORY ${top})
  list(TRANSFORM tool_documents PREPEND ${top}/out/tools/ OUTPUT_VARIABLE installed_documents)
  expect_files(${installed_documents})
  set(tool ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${top}/out/tools/bin/tessorin-tool)
  run(${tool} sample ${top}/picture.png --size 16x8)
  run(${tool} import ${top}/picture.png ${top}/overlay --key auto)
  run(${tool} render ${top}/overlay --max 16x8 --target 8x4 OUTPUT rendered)
  if(NOT rendered MATCHES "result   0 ")
    message(FATAL_ERROR "the installed tool's request did not give 0")
  endif()

elseif(STEP STREQUAL "pkg_config")
  if(NOT PKG_CONFIG)
    message("SKIPPED: pkg-config was not found")
    return()
  endif()
  # Only the installed tree is searched.
  set(ENV{PKG_CONFIG_LIBDIR} ${libdir}/pkgconfig)
  unset(ENV{PKG_CONFIG_PATH})
  unset(ENV{PKG_CONFIG_SYSROOT_DIR})
  run(${PKG_CONFIG} --modversion tessorin OUTPUT version)
  string(STRIP "${version}" version)
  if(NOT version STREQUAL VERSION)
    message(FATAL_ERROR "tessorin.pc says version ${version}, the project ${VERSION}")
  endif()
  run(${PKG_CONFIG} --cflags tessorin OUTPUT cflags)
  run(${PKG_CONFIG} --libs tessorin OUTPUT libs)
  separate_arguments(cflags UNIX_COMMAND "${cflags}")
  separate_arguments(libs UNIX_COMMAND "${libs}")
  set(program ${WORK_DIR}/pkg_config_consumer)
  run(${C_COMPILER} -std=c99 -pedantic -Wall -Wextra ${werror_flags} ${consumer_flags} ${cflags}
      ${CONSUMER_SOURCE_DIR}/main.c -o ${program} ${libs} ${platform_link_flags})
  run_consumer(${program})

elseif(STEP STREQUAL "find_package")
  set(build ${WORK_DIR}/find_package_consumer)
  file(REMOVE_RECURSE ${build})
  # Without a build RUNPATH, which the linker would also search for libmardel.so, as for a
  # program made for the device: the package alone has to lead the linker to it.
  set(configure -S ${CONSUMER_SOURCE_DIR} -B ${build} -G ${GENERATOR}
                -DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM} -DCMAKE_BUILD_TYPE=Release
                -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_SKIP_BUILD_RPATH=ON
                -DCMAKE_COMPILE_WARNING_AS_ERROR=${WERROR}
                "-DCMAKE_C_FLAGS=${CONSUMER_FLAGS}"
                "-DCMAKE_EXE_LINKER_FLAGS=${CONSUMER_FLAGS} ${platform_link_flags}")
  if(TOOLCHAIN_FILE)
    # A cross build finds packages only under its find roots: the prefix is made one.
    list(APPEND configure -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE} -DCMAKE_FIND_ROOT_PATH=${prefix})
  else()
    list(APPEND configure -DCMAKE_C_COMPILER=${C_COMPILER})
  endif()
  run(${CMAKE_COMMAND} ${configure})
  file(STRINGS ${build}/CMakeCache.txt found REGEX "^tessorin_DIR:")
  if(NOT found STREQUAL "tessorin_DIR:PATH=${libdir}/cmake/tessorin")
    message(FATAL_ERROR "find_package found another tessorin: ${found}")
  endif()
  run(${CMAKE_COMMAND} --build ${build})
  run_consumer(${build}/consumer)

else()
  message(FATAL_ERROR "unknown STEP \"${STEP}\"")
endif()
