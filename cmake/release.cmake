# What a release needs of the build: one version, and the same bytes from
# any checkout at any time.
#
# The version (cmake/release_version.cmake) is worked out again at every
# build, into release_version.h of the build folder; xp_use_release_version
# gives it to the targets that show it: xphost's --version and the DLL's
# version resource.
set(XP_RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
set(XP_RELEASE_HEADER ${XP_RELEASE_DIR}/release_version.h)
add_custom_target(xp_release_version
  COMMAND ${CMAKE_COMMAND} -E make_directory ${XP_RELEASE_DIR}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUT=${XP_RELEASE_HEADER}
          -P ${CMAKE_SOURCE_DIR}/cmake/release_version.cmake
  BYPRODUCTS ${XP_RELEASE_HEADER}
  VERBATIM)
# The resource compiler leaves no list of the headers it read.
set_source_files_properties(dialogs/ncxp.rc PROPERTIES OBJECT_DEPENDS ${XP_RELEASE_HEADER})

function(xp_use_release_version)
  foreach(target ${ARGN})
    add_dependencies(${target} xp_release_version)
    target_include_directories(${target} PRIVATE ${XP_RELEASE_DIR})
  endforeach()
endfunction()

# Paths of the tree's own (host/base/file.cpp, build/linux/...) in the debug
# information and in __FILE__, not those of the checkout's folder.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)
# No time of the link in the Windows images' headers.
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
endif()

# What the packages carry besides the converter, its manual page and its
# completion: the documents for its users.
if(NOT WIN32)
  include(GNUInstallDirs)
  set(XP_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/xphost)
  install(FILES README.md CHANGELOG.md DESTINATION ${XP_DOC_DIR})
  install(FILES docs/drawings.md docs/limits.md docs/sessions.md DESTINATION ${XP_DOC_DIR}/docs)
endif()
