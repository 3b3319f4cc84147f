# Helpers shared by every folder's CMakeLists.

# vxe_library(NAME [DEPS lib...]): a static library of every .cpp and .c below
# the calling folder, down to (not into) a folder with a CMakeLists.txt of its
# own, which is a library of its own. One folder, one library: sources are
# globbed, so adding a file needs no edit here.
#
# DEPS states what the library may use. The engine's libraries form a
# one-way order through their DEPS; scripts/check_layers.sh fails the tests
# when a library includes a header of a library that is not below it, or
# uses or defines a symbol of one.
function(vxe_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  # A program/ folder holds a program entry point, not library code.
  list(FILTER srcs EXCLUDE REGEX "/program/")
  file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list_file ${own_lists})
    get_filename_component(dir ${list_file} DIRECTORY)
    foreach(src ${srcs})
      string(FIND ${src} ${dir}/ at)
      if(at EQUAL 0)
        list(REMOVE_ITEM srcs ${src})
      endif()
    endforeach()
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
  endif()
  set_property(GLOBAL APPEND PROPERTY VXE_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY VXE_DEPS_${name} ${ARG_DEPS})
  set_property(GLOBAL PROPERTY VXE_DIR_${name} ${CMAKE_CURRENT_SOURCE_DIR})
endfunction()

# Writes <build>/layers.txt for scripts/check_layers.sh: one line per library
# made by vxe_library, "name<TAB>folder<TAB>file<TAB>dep dep...", with its
# folder (from the source root), its archive ("-" for one without sources;
# its path may hold blanks) and its direct DEPS.
function(vxe_write_layers)
  get_property(libs GLOBAL PROPERTY VXE_LIBRARIES)
  set(content "")
  foreach(lib ${libs})
    get_target_property(type ${lib} TYPE)
    get_property(deps GLOBAL PROPERTY VXE_DEPS_${lib})
    get_property(dir GLOBAL PROPERTY VXE_DIR_${lib})
    file(RELATIVE_PATH dir ${CMAKE_SOURCE_DIR} ${dir})
    list(JOIN deps " " deps)
    if(type STREQUAL "STATIC_LIBRARY")
      string(APPEND content "${lib}\t${dir}\t$<TARGET_FILE:${lib}>\t${deps}\n")
    else()
      string(APPEND content "${lib}\t${dir}\t-\t${deps}\n")
    endif()
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layers.txt CONTENT "${content}")
endfunction()

# vxe_test(NAME DIR): one GoogleTest executable of every .cpp in tests/DIR.
function(vxe_test name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} test_support GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 120
                       WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()
