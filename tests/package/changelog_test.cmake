# The change log's newest released section is the project's version, and every released
# section is dated, newest first:
# cmake -DCHANGELOG=<CHANGELOG.md> -DVERSION=<project version> -P changelog_test.cmake
#
# The sections are "## Unreleased", first and possibly empty, then one "## X.Y.Z (YYYY-MM-DD)"
# a version. The project's version is TESSORIN_VERSION_* of include/tessorin.h, which the
# package files and the tool's --version take (the install test and the tool's tests check
# those); so a release that changes the one and not the other fails here.
cmake_minimum_required(VERSION 3.25)

file(STRINGS ${CHANGELOG} headings REGEX "^## ")
set(release "^## ([0-9]+\\.[0-9]+\\.[0-9]+) \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)$")
set(how "docs/developing.md says how a release is cut")
set(newest "")
set(position 0)
foreach(heading IN LISTS headings)
  math(EXPR position "${position} + 1")
  if(heading STREQUAL "## Unreleased" AND position EQUAL 1)
    continue()
  endif()
  if(NOT heading MATCHES "${release}")
    message(FATAL_ERROR "CHANGELOG.md: \"${heading}\" is not \"## X.Y.Z (YYYY-MM-DD)\" "
                        "(only the first section may be \"## Unreleased\"); ${how}")
  endif()
  set(version ${CMAKE_MATCH_1})
  set(date ${CMAKE_MATCH_2})
  if(newest STREQUAL "")
    set(newest ${version})
  elseif(NOT version VERSION_LESS previous_version OR date STRGREATER previous_date)
    message(FATAL_ERROR "CHANGELOG.md: ${version} (${date}) stands below ${previous_version} "
                        "(${previous_date}): the sections go newest first")
  endif()
  set(previous_version ${version})
  set(previous_date ${date})
endforeach()

if(newest STREQUAL "")
  message(FATAL_ERROR "CHANGELOG.md has no released section \"## X.Y.Z (YYYY-MM-DD)\"")
endif()
if(NOT newest STREQUAL VERSION)
  message(FATAL_ERROR "CHANGELOG.md's newest release is ${newest}, the project's version "
                      "${VERSION}: TESSORIN_VERSION_MAJOR, _MINOR and _PATCH in "
                      "include/tessorin.h and the change log's newest \"## X.Y.Z (date)\" "
                      "section name the same version; ${how}")
endif()
message("CHANGELOG.md's newest release is ${newest}, the project's version")
