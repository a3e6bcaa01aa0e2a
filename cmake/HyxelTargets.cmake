# Helpers that keep each folder's CMakeLists short: a folder's sources are globbed,
# so adding a file to a layer needs no edit here.

# hyxel_glob_sources(<out-var> <dir>...) collects *.cpp under the given folders (not recursive).
function(hyxel_glob_sources out)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND result ${found})
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# hyxel_add_test_suite(<name> <dir> LIBS <libs>...) builds one GoogleTest program from the
# *.cpp files of a test folder and registers every test it holds with CTest.
include(GoogleTest)
function(hyxel_add_test_suite name dir)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} hyxel_test_support GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120
    # One variable per property: the discovery splits a list value into separate arguments.
    PROPERTIES ENVIRONMENT "HYXEL_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
               ENVIRONMENT_MODIFICATION "HYXEL_BINARY_DIR=set:${PROJECT_BINARY_DIR}")
endfunction()
