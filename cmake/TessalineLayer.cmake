# tessaline_layer(NAME FOLDER [DEPENDENCIES...])
# Declares the object library of one layer of the core from every .cpp file in src/FOLDER.
function(tessaline_layer name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp)
  if(NOT sources)
    # A layer whose first module is still to come: an empty unit keeps the build whole.
    set(sources ${PROJECT_BINARY_DIR}/empty_${name}.cpp)
    file(WRITE ${sources} "")
  endif()
  add_library(${name} OBJECT ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(ARGN)
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
  # What tessaline_check_layers holds the folder's includes to: its own layer and those named.
  set(used "")
  foreach(dependency ${ARGN})
    if(dependency MATCHES "^tess_(.+)$")
      list(APPEND used ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(JOIN used "," used)
  set_property(GLOBAL APPEND PROPERTY TESSALINE_LAYERS "${folder}=${used}")
endfunction()

# tessaline_check_layers(FOLDER=USED,USED...)
# A step of every build that fails when a file includes a header of a layer its folder does not
# declare (the layers of tessaline_layer, plus the fronts given here), or when a file outside
# src/gui includes Qt.
function(tessaline_check_layers)
  get_property(layers GLOBAL PROPERTY TESSALINE_LAYERS)
  list(APPEND layers ${ARGN})
  list(JOIN layers "|" layers)
  file(GLOB_RECURSE watched CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.h
    ${PROJECT_SOURCE_DIR}/src/*.cpp)
  set(stamp ${PROJECT_BINARY_DIR}/layers.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} "-DLAYERS=${layers}"
      -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    DEPENDS ${watched} ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
    COMMENT "Checking the includes against the layers"
    VERBATIM)
  add_custom_target(check_layers ALL DEPENDS ${stamp})
endfunction()

# tessaline_layer_tests(NAME FOLDER LAYERS...)
# One GoogleTest executable from tests/FOLDER/*_test.cpp, linked with the objects of the
# given layers, each test registered with CTest under a pinned locale and time zone.
function(tessaline_layer_tests name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${PROJECT_SOURCE_DIR}/tests/support/test_support.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TESSALINE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TESSALINE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "LC_ALL=C.UTF-8;TZ=UTC")
endfunction()
