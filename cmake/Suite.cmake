# Helpers shared by the folders' CMakeLists.

# disc_library(NAME [DIRS ...] [DEPS ...]): a static library of every .cpp
# in the calling folder and in the named subfolders of it (a backend's
# folder, say).
function(disc_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(dir ${ARG_DIRS})
    file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# disc_test_suites(LIBS ... [RUNS ...]): one GoogleTest program per
# test_*.cpp in the calling folder, each test case registered with CTest,
# linked with the shared test support (tests/common). RUNS names the targets
# whose programs the tests start (or whose output they read), so that
# building a test builds them too.
function(disc_test_suites)
  cmake_parse_arguments(ARG "" "" "LIBS;RUNS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support_*.cpp)
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    get_filename_component(area ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(target ${area}_${stem})
    add_executable(${target} ${src} ${support})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} test_common GTest::gtest_main GTest::gmock)
    foreach(program ${ARG_RUNS})
      if(TARGET ${program})
        add_dependencies(${target} ${program})
      endif()
    endforeach()
    target_compile_definitions(${target} PRIVATE
      DISC_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
      DISC_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      DISC_BUILD_DIR="${CMAKE_BINARY_DIR}")
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 300)
  endforeach()
endfunction()
