# Installation: `cmake --install <build> [--prefix <dir>]` puts the public header, the shared
# library (SONAME libtessorin.so, the name the device's software loads), a pkg-config file
# and a CMake package under the prefix, all in the component "library":
#
#   include/tessorin.h
#   <libdir>/libtessorin.so
#   <libdir>/pkgconfig/tessorin.pc
#   <libdir>/cmake/tessorin/tessorin-config.cmake, tessorin-config-version.cmake
#   <docdir>/LICENSE, README.md, CHANGELOG.md, docs/ (the guides), <docdir> share/doc/tessorin
#
# A native build with the tool adds <bindir>/tessorin-tool in the component "tools", with the
# host stand-in that the tool needs (tools/CMakeLists.txt), its manual page
# share/man/man1/tessorin-tool.1 and its bash completion
# share/bash-completion/completions/tessorin-tool, so that
# `cmake --install <build> --component library` installs what a device needs and nothing else.
#
# libtessorin.so needs a libmardel.so wherever it runs. The device brings its own; a
# development machine has none, so a native build installs the host stand-in by default,
# beside the library, in the component "platform_standin". A cross build never installs it:
# on the device it would stand in place of the real one.
#
# libtessorin.so names libmardel.so as NEEDED, and the linker looks for it whenever a
# program is linked against libtessorin.so. Both package files therefore tell the linker
# to look in the library folder as well (-rpath-link), which is where the stand-in goes;
# that changes nothing in the program itself. The device's own libmardel.so, in a target
# root, is found there by the linker as usual.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

if(CMAKE_CROSSCOMPILING OR TESSORIN_PLATFORM_LIBRARY)
  set(_tessorin_standin_install_default OFF)
else()
  set(_tessorin_standin_install_default ON)
endif()
option(TESSORIN_INSTALL_PLATFORM_STANDIN
       "Install the host stand-in libmardel.so with the library (native builds)"
       ${_tessorin_standin_install_default})

set(TESSORIN_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/tessorin)
set(TESSORIN_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES ${PROJECT_SOURCE_DIR}/include/tessorin.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT library)
# No RUNPATH is installed: on the device, libmardel.so is in the loader's own folders.
install(TARGETS tessorin
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        COMPONENT library)

if(TESSORIN_INSTALL_PLATFORM_STANDIN AND CMAKE_CROSSCOMPILING)
  message(FATAL_ERROR "TESSORIN_INSTALL_PLATFORM_STANDIN: a cross build never installs the "
                      "host stand-in libmardel.so; the device has its own")
elseif(TESSORIN_INSTALL_PLATFORM_STANDIN AND TESSORIN_PLATFORM_LIBRARY)
  message(FATAL_ERROR "TESSORIN_INSTALL_PLATFORM_STANDIN installs the host stand-in, which "
                      "is not built when TESSORIN_PLATFORM_LIBRARY names the device's library")
elseif(NOT TESSORIN_PLATFORM_LIBRARY AND NOT CMAKE_CROSSCOMPILING)
  # Without the option, the stand-in can still be installed alone, as a component.
  if(TESSORIN_INSTALL_PLATFORM_STANDIN)
    set(_tessorin_standin_default "")
  else()
    set(_tessorin_standin_default EXCLUDE_FROM_ALL)
  endif()
  install(TARGETS mardel
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          COMPONENT platform_standin ${_tessorin_standin_default})
endif()

# The licence goes wherever the library goes, and the change log and the guides with it. They
# keep their places relative to one another, so that the links between them hold.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT library)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        COMPONENT library
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png")
if(TESSORIN_BUILD_TOOLS)
  install(FILES ${PROJECT_SOURCE_DIR}/tools/tessorin-tool.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT tools)
  install(FILES ${PROJECT_SOURCE_DIR}/tools/tessorin-tool.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME tessorin-tool
          COMPONENT tools)
endif()

# The CMake package; its paths are relative to its own folder, so the installed tree can
# be moved.
configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/tessorin-config.cmake.in
  ${PROJECT_BINARY_DIR}/package/tessorin-config.cmake
  INSTALL_DESTINATION ${TESSORIN_INSTALL_CMAKEDIR}
  PATH_VARS CMAKE_INSTALL_LIBDIR CMAKE_INSTALL_INCLUDEDIR)
# Same major version; the version file also refuses a package built for another pointer
# size, such as the 32-bit device build found by a 64-bit host project.
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/package/tessorin-config-version.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/tessorin-config.cmake
              ${PROJECT_BINARY_DIR}/package/tessorin-config-version.cmake
        DESTINATION ${TESSORIN_INSTALL_CMAKEDIR}
        COMPONENT library)

# The pkg-config file finds the prefix from its own folder (${pcfiledir}), for the same
# reason; folders given as absolute paths are used as they are.
function(_tessorin_pc_dir var dir)
  if(IS_ABSOLUTE "${dir}")
    set(${var} "${dir}" PARENT_SCOPE)
  else()
    set(${var} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(TESSORIN_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH _tessorin_pc_up "/${TESSORIN_INSTALL_PKGCONFIGDIR}" "/")
  string(REGEX REPLACE "/$" "" _tessorin_pc_up "${_tessorin_pc_up}")
  set(TESSORIN_PC_PREFIX "\${pcfiledir}/${_tessorin_pc_up}")
endif()
_tessorin_pc_dir(TESSORIN_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
_tessorin_pc_dir(TESSORIN_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/tessorin.pc.in ${PROJECT_BINARY_DIR}/package/tessorin.pc
               @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/tessorin.pc
        DESTINATION ${TESSORIN_INSTALL_PKGCONFIGDIR}
        COMPONENT library)
