# OpenVDB (Debian: libopenvdb-dev, with the Boost headers it includes from libboost-dev)
# gives `hyxel convert` its .vdb output. Without it that one output is left out of the build,
# and configuring says so.
option(HYXEL_WITH_OPENVDB "Build the .vdb output of hyxel convert when OpenVDB is installed" ON)
if(HYXEL_WITH_OPENVDB)
  find_path(HYXEL_OPENVDB_INCLUDE_DIR openvdb/openvdb.h)
  find_path(HYXEL_BOOST_INCLUDE_DIR boost/numeric/conversion/conversion_traits.hpp)
  find_library(HYXEL_OPENVDB_LIBRARY openvdb)
  find_library(HYXEL_TBB_LIBRARY tbb)
endif()
if(HYXEL_WITH_OPENVDB AND HYXEL_OPENVDB_INCLUDE_DIR AND HYXEL_BOOST_INCLUDE_DIR
   AND HYXEL_OPENVDB_LIBRARY AND HYXEL_TBB_LIBRARY)
  add_library(hyxel_openvdb INTERFACE)
  target_include_directories(hyxel_openvdb SYSTEM INTERFACE ${HYXEL_OPENVDB_INCLUDE_DIR}
                             ${HYXEL_BOOST_INCLUDE_DIR})
  target_link_libraries(hyxel_openvdb INTERFACE ${HYXEL_OPENVDB_LIBRARY} ${HYXEL_TBB_LIBRARY})
  message(STATUS "OpenVDB found: hyxel convert writes .vdb points grids")
elseif(HYXEL_WITH_OPENVDB)
  message(WARNING "OpenVDB not found: hyxel convert is built without its .vdb output. "
                  "Install it with: sudo apt-get install libopenvdb-dev libboost-dev")
else()
  message(STATUS "HYXEL_WITH_OPENVDB is off: hyxel convert is built without its .vdb output")
endif()
