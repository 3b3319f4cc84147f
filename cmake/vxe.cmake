# Helpers shared by every folder's CMakeLists.

# vxe_place(LIB file...): compiles files (paths from the source root) into
# LIB instead of the library of their folder. Called before the folders are
# added, so that each folder's glob leaves them out.
function(vxe_place lib)
  foreach(file ${ARGN})
    set(path ${CMAKE_SOURCE_DIR}/${file})
    if(NOT EXISTS ${path})
      message(FATAL_ERROR "vxe_place: ${file} does not exist")
    endif()
    set_property(GLOBAL APPEND PROPERTY VXE_PLACED_${lib} ${path})
    set_property(GLOBAL APPEND PROPERTY VXE_PLACED ${path})
  endforeach()
endfunction()

# vxe_library(NAME [PLACED_ONLY] [DEPS lib...] [SOURCES file...]): a static
# library. Without SOURCES: every .cpp below the calling folder that no vxe_place or
# earlier SOURCES list gave to another library. Sources are globbed so that
# adding a file needs no edit here. With SOURCES: those files of the calling
# folder only (they leave the folder's glob). With PLACED_ONLY: no files of
# the calling folder. Files placed into NAME with vxe_place are added always.
#
# DEPS states what the library may use. The engine's libraries form a
# one-way order through their DEPS; scripts/check_layers.sh fails the tests
# when a library uses or defines a symbol of a library that is not below it.
function(vxe_library name)
  cmake_parse_arguments(ARG "PLACED_ONLY" "" "DEPS;SOURCES" ${ARGN})
  if(ARG_PLACED_ONLY)
    set(srcs "")
  elseif(ARG_SOURCES)
    list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE srcs)
    foreach(src ${srcs})
      if(NOT EXISTS ${src})
        message(FATAL_ERROR "vxe_library(${name}): ${src} does not exist")
      endif()
    endforeach()
    set_property(GLOBAL APPEND PROPERTY VXE_PLACED ${srcs})
  else()
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
    # platform/sdl is the real back end (only the program links it); a
    # program/ folder holds a program entry point, not library code.
    list(FILTER srcs EXCLUDE REGEX "/(sdl|program)/")
    get_property(placed GLOBAL PROPERTY VXE_PLACED)
    if(placed)
      list(REMOVE_ITEM srcs ${placed})
    endif()
  endif()
  get_property(placed_here GLOBAL PROPERTY VXE_PLACED_${name})
  list(APPEND srcs ${placed_here})
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} Threads::Threads)
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} Threads::Threads)
  endif()
  set_property(GLOBAL APPEND PROPERTY VXE_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY VXE_DEPS_${name} ${ARG_DEPS})
endfunction()

# Writes <build>/layers.txt for scripts/check_layers.sh: one line per static
# library made by vxe_library, "name file dep...", with its direct DEPS.
function(vxe_write_layers)
  get_property(libs GLOBAL PROPERTY VXE_LIBRARIES)
  set(content "")
  foreach(lib ${libs})
    get_target_property(type ${lib} TYPE)
    get_property(deps GLOBAL PROPERTY VXE_DEPS_${lib})
    list(JOIN deps " " deps)
    if(type STREQUAL "STATIC_LIBRARY")
      string(APPEND content "${lib} $<TARGET_FILE:${lib}> ${deps}\n")
    else()
      string(APPEND content "${lib} - ${deps}\n")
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
