# What a release needs of the build: one version, and the same bytes from
# any checkout at any time.
#
# The version (cmake/release_version.cmake) is worked out again at every
# build, into release_version.h and release_version.cpp of the build
# folder; xp_use_release_version gives it to the targets that show it:
# xphost's --version and the DLL's version resource.
set(XP_RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
set(XP_RELEASE_HEADER ${XP_RELEASE_DIR}/release_version.h)
set(XP_RELEASE_SOURCE ${XP_RELEASE_DIR}/release_version.cpp)
add_custom_target(xp_release_version
  COMMAND ${CMAKE_COMMAND} -E make_directory ${XP_RELEASE_DIR}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUT_DIR=${XP_RELEASE_DIR}
          -P ${CMAKE_SOURCE_DIR}/cmake/release_version.cmake
  BYPRODUCTS ${XP_RELEASE_HEADER} ${XP_RELEASE_SOURCE}
  VERBATIM)
# The resource compiler leaves no list of the headers it read.
set_source_files_properties(dialogs/ncxp.rc PROPERTIES OBJECT_DEPENDS ${XP_RELEASE_HEADER})

# xphost PROGRAM: the version text for --version. MODULE: the header for
# the module's resources.
function(xp_use_release_version program module)
  add_dependencies(${program} xp_release_version)
  target_sources(${program} PRIVATE ${XP_RELEASE_SOURCE})
  add_dependencies(${module} xp_release_version)
  target_include_directories(${module} PRIVATE ${XP_RELEASE_DIR})
endfunction()

# Paths of the tree's own (host/base/file.cpp, build/linux/...) in the debug
# information and in __FILE__, not those of the checkout's folder; at the
# link too, where the module's code is compiled across its files.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_link_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)
endif()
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
