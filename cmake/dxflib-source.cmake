# dxflib compiled from its source, for the Windows runner (the Linux host
# links the system's library). XP_DXFLIB_SOURCE names the source tree that
# tools/setup.sh fetches; the target dxflib_source exists only when the tree
# is there. The headers are laid out as <dxflib/...>, as the system has them.
set(XP_DXFLIB_SOURCE /usr/local/src/dxflib CACHE PATH
    "dxflib's source tree, compiled into the Windows runner")
if(EXISTS ${XP_DXFLIB_SOURCE}/src/dl_dxf.cpp)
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
else()
  message(STATUS "dxflib's source is not in ${XP_DXFLIB_SOURCE} (tools/setup.sh "
                 "fetches it): the Windows runner refuses DXF drawings")
endif()
