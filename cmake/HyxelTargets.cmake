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

# hyxel_expose(<target> <path>...) lets <target>, and whatever links it, include the given
# folders or files of the source tree by their project paths ("utilities/text_utils.h") and
# nothing else: each target gets an include root in the build tree that holds only links to
# its own paths, so including a layer one does not link fails to compile.
function(hyxel_expose target)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  foreach(path IN LISTS ARGN)
    get_filename_component(parent ${root}/${path} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(NOT EXISTS ${root}/${path})
      file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${root}/${path} SYMBOLIC)
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  elseif(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# hyxel_add_layer(<target> <folder> LIBS <libs>...) builds a folder's *.cpp files into a static
# library (an interface library while the folder holds headers only) that links <libs> and
# exposes the folder.
function(hyxel_add_layer target folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_link_libraries(${target} PUBLIC ${ARG_LIBS})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${ARG_LIBS})
  endif()
  hyxel_expose(${target} ${folder})
endfunction()
