# dxflib compiled from its source, for the Windows runner and the Linux
# host, with the flags of the rest (64-bit file offsets on Linux): the
# target dxflib_source. XP_DXFLIB_SOURCE
# names the source tree that tools/setup.sh fetches (by default the one the
# environment's XP_DXFLIB_SOURCE names, as for the setup); without the tree
# the configure fails. The headers are laid out as <dxflib/...>, as the
# system has them.
if(DEFINED ENV{XP_DXFLIB_SOURCE} AND NOT "$ENV{XP_DXFLIB_SOURCE}" STREQUAL "")
  set(dxflib_source_default $ENV{XP_DXFLIB_SOURCE})
else()
  set(dxflib_source_default /usr/local/src/dxflib)
endif()
set(XP_DXFLIB_SOURCE ${dxflib_source_default} CACHE PATH
    "dxflib's source tree, compiled into the Windows runner and the Linux host")
if(NOT EXISTS ${XP_DXFLIB_SOURCE}/src/dl_dxf.cpp)
  message(FATAL_ERROR "dxflib's source is not in ${XP_DXFLIB_SOURCE} (no src/dl_dxf.cpp): "
                      "run `make setup` as root, which fetches it there, or point "
                      "XP_DXFLIB_SOURCE at a dxflib source tree")
endif()
set(dxflib_include ${CMAKE_BINARY_DIR}/dxflib/include)
file(GLOB dxflib_headers ${XP_DXFLIB_SOURCE}/src/*.h)
foreach(header ${dxflib_headers})
  get_filename_component(name ${header} NAME)
  configure_file(${header} ${dxflib_include}/dxflib/${name} COPYONLY)
endforeach()
add_library(dxflib_source STATIC
  ${XP_DXFLIB_SOURCE}/src/dl_dxf.cpp ${XP_DXFLIB_SOURCE}/src/dl_writer_ascii.cpp)
target_include_directories(dxflib_source SYSTEM PUBLIC ${dxflib_include})
target_compile_options(dxflib_source PRIVATE -w)
# dxflib is not ours to change: the sanitizer and fuzz builds compile it
# without their checks and coverage, as the system's library was built
# (it copies uninitialised flags of its records, which UBSan reports).
if(XP_SANITIZE OR XP_FUZZ)
  target_compile_options(dxflib_source PRIVATE -fno-sanitize=all)
endif()
