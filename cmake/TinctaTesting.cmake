if(CMAKE_CROSSCOMPILING)
  # Debian's GoogleTest libraries are built for the build machine; a cross
  # build compiles GoogleTest's sources (package googletest, pulled in by
  # libgtest-dev) with the cross toolchain instead.
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    set(TINCTA_GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH
        "GoogleTest sources to build for a cross target")
    if(NOT EXISTS "${TINCTA_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
      message(FATAL_ERROR "GoogleTest sources not found in ${TINCTA_GOOGLETEST_SOURCE_DIR} "
                          "(Debian: apt-get install googletest)")
    endif()
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory("${TINCTA_GOOGLETEST_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/_googletest" EXCLUDE_FROM_ALL)
    foreach(_lib IN ITEMS gtest gtest_main gmock gmock_main)
      if(NOT TARGET GTest::${_lib})
        add_library(GTest::${_lib} ALIAS ${_lib})
      endif()
    endforeach()
  endif()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# tincta_add_test_suite(<name> SOURCES <files...> [LIBRARIES <targets...>])
# One GoogleTest program. Natively each test case is its own CTest entry;
# under a cross-compiling emulator (qemu, wine), where starting a process is
# slow, the program runs once as a whole.
function(tincta_add_test_suite name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gmock GTest::gtest_main tincta_warnings)
  # Compiling test code at -O3 was most of an optimised build's time and buys
  # nothing; the code under test keeps its own flags.
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${name} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O1>)
  endif()
  # GoogleTest's headers parsed once per program instead of once per file.
  target_precompile_headers(${name} PRIVATE <gmock/gmock.h> <gtest/gtest.h>)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
