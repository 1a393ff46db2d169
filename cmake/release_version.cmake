# cmake -DSOURCE_DIR=DIR [-DOUT_DIR=OUT] -P release_version.cmake
# The release version: the first line of DIR/VERSION (MAJOR.MINOR.PATCH),
# the version of the last release. A commit that is not the one tagged
# vMAJOR.MINOR.PATCH comes after it and adds itself: 1.0.0+g1234abc. A tree
# without its history is taken for the release. With OUT_DIR, writes there
# release_version.h, for the DLL's version resource, and
# release_version.cpp, the text xphost --version shows, each only when its
# text changes (so that a new commit compiles no more than these); without,
# prints the version.
file(STRINGS ${SOURCE_DIR}/VERSION version LIMIT_COUNT 1)
if(NOT version MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "${SOURCE_DIR}/VERSION: \"${version}\" is no MAJOR.MINOR.PATCH")
endif()
set(numbers "${CMAKE_MATCH_1},${CMAKE_MATCH_2},${CMAKE_MATCH_3},0")
set(release ${version})
find_program(git git)
if(git AND EXISTS ${SOURCE_DIR}/.git)
  execute_process(COMMAND ${git} -C ${SOURCE_DIR} describe --tags --exact-match --match v${version} HEAD
                  RESULT_VARIABLE untagged OUTPUT_QUIET ERROR_QUIET)
  if(untagged)
    execute_process(COMMAND ${git} -C ${SOURCE_DIR} rev-parse --short=7 HEAD
                    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed)
      set(release "${version}+g${commit}")
    endif()
  endif()
endif()
if(NOT DEFINED OUT_DIR)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${release}")
  return()
endif()

function(write_if_changed file text)
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${file} "${text}")
endfunction()

set(made "// Made by cmake/release_version.cmake from VERSION and the commit.")
write_if_changed(${OUT_DIR}/release_version.h "${made}
#define XP_RELEASE_VERSION \"${release}\"
#define XP_RELEASE_NUMBERS ${numbers}
")
write_if_changed(${OUT_DIR}/release_version.cpp "${made}
extern const char kReleaseVersion[] = \"${release}\";
")
