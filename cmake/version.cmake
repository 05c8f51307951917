# The release's version text, from the commit and never the clock:
#   1.6.0                on a tag v1.6.0 (tags of three numbers count)
#   1.6.0+5.g1234abc     five commits after that tag
#   1.6.0+312.g1234abc   with no tag: the project() version, all commits counted
#   1.6.0                without git (a source tarball): the project() version
# cmake -DVORK_SOURCE_DIR=<tree> -P version.cmake prints it; with
# -DVORK_VERSION_HEADER=<file> it writes the header that defines
# VORK_VERSION_TEXT instead, and only when the text changes, so that the build
# runs it every time and recompiles nothing on the same commit.
if(NOT VORK_SOURCE_DIR)
  message(FATAL_ERROR "version.cmake: set VORK_SOURCE_DIR to the source tree")
endif()

file(STRINGS "${VORK_SOURCE_DIR}/CMakeLists.txt" project_line REGEX "^project\\(VORK VERSION [0-9.]+ ")
if(NOT project_line MATCHES "VERSION ([0-9]+)\\.([0-9]+)(\\.([0-9]+))?")
  message(FATAL_ERROR "version.cmake: no version in the project() line of ${VORK_SOURCE_DIR}/CMakeLists.txt")
endif()
set(patch "${CMAKE_MATCH_4}")
if(patch STREQUAL "")
  set(patch 0)
endif()
set(version "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${patch}")

find_package(Git QUIET)
if(GIT_FOUND)
  # Only the tree's own repository counts, not one that a tarball was unpacked into.
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${VORK_SOURCE_DIR}" rev-parse --show-toplevel
                  OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(NOT failed)
    get_filename_component(top "${top}" REALPATH)
    get_filename_component(source "${VORK_SOURCE_DIR}" REALPATH)
    if(NOT top STREQUAL source)
      set(failed 1)
    endif()
  endif()
  if(NOT failed)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${VORK_SOURCE_DIR}" describe --tags --long --abbrev=7
                            --match "v[0-9]*.[0-9]*.[0-9]*"
                    OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE untagged)
    if(NOT untagged AND described MATCHES "^v([0-9]+\\.[0-9]+\\.[0-9]+)-([0-9]+)-g([0-9a-f]+)$")
      set(version "${CMAKE_MATCH_1}")
      set(count "${CMAKE_MATCH_2}")
      set(hash "${CMAKE_MATCH_3}")
    else()
      execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${VORK_SOURCE_DIR}" rev-list --count HEAD
                      OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${VORK_SOURCE_DIR}" rev-parse --short=7 HEAD
                      OUTPUT_VARIABLE hash OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    if(count MATCHES "^[0-9]+$" AND NOT count EQUAL 0 AND hash MATCHES "^[0-9a-f]+$")
      string(APPEND version "+${count}.g${hash}")
    endif()
  endif()
endif()

if(NOT VORK_VERSION_HEADER)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${version}")
  return()
endif()
set(text "// Written by cmake/version.cmake at each build.\n#pragma once\n#define VORK_VERSION_TEXT \"${version}\"\n")
if(EXISTS "${VORK_VERSION_HEADER}")
  file(READ "${VORK_VERSION_HEADER}" old)
  if(old STREQUAL text)
    return()
  endif()
endif()
file(WRITE "${VORK_VERSION_HEADER}" "${text}")
