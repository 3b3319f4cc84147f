# Helpers shared by every folder's CMakeLists.

# vxe_library(NAME [DEPS lib...]): a static library of every .cpp below the
# calling folder. Sources are globbed so that adding a file needs no edit here.
function(vxe_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  # platform/sdl is the real back end (only the program links it); a
  # program/ folder holds a program entry point, not library code.
  list(FILTER srcs EXCLUDE REGEX "/(sdl|program)/")
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
  endif()
endfunction()

# The engine folders call each other both ways (engine start fills the draw
# tables of the renderer; the rasterizers call back into the renderer), so
# every engine library links every other; CMake repeats the cycle at link time.
function(vxe_link_engine_cycle)
  set(engine_libs engine_core engine_scene engine_worldfile engine_render
                  engine_collision engine_raster)
  set(static_libs "")
  foreach(lib ${engine_libs})
    if(TARGET ${lib})
      get_target_property(type ${lib} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        list(APPEND static_libs ${lib})
      endif()
    endif()
  endforeach()
  foreach(a ${static_libs})
    foreach(b ${static_libs})
      if(NOT a STREQUAL b)
        target_link_libraries(${a} PUBLIC ${b})
      endif()
    endforeach()
    set_target_properties(${a} PROPERTIES LINK_INTERFACE_MULTIPLICITY 8)
  endforeach()
  add_library(engine INTERFACE)
  target_link_libraries(engine INTERFACE ${static_libs} platform)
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
