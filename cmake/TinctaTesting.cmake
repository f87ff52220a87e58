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

# From 2027 test code reaches the platform's renamed classes by their
# 2020-2026 names (tests/season-names/SeasonNames.h), in every file.
function(tincta_test_season_names target)
  if(TINCTA_SEASON_ABI_GROUP GREATER_EQUAL 2027)
    target_include_directories(${target} PRIVATE
      "${PROJECT_SOURCE_DIR}/tests/season-names" "${TINCTA_PLATFORM_INCLUDE_DIR}")
    target_compile_options(${target} PRIVATE
      "SHELL:-include \"${PROJECT_SOURCE_DIR}/tests/season-names/SeasonNames.h\"")
  endif()
endfunction()

# What every test program's code is compiled with. Compiling test code at
# -O3 was most of an optimised build's time and buys nothing; the code under
# test keeps its own flags.
function(tincta_test_code_settings target)
  target_link_libraries(${target} PRIVATE GTest::gmock GTest::gtest_main tincta_warnings)
  tincta_test_season_names(${target})
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE $<$<CONFIG:Release,RelWithDebInfo>:-O1>)
  endif()
endfunction()

# GoogleTest's headers, parsed once for all test programs: one precompiled
# header that every program reuses, built with the same settings (a
# precompiled header is only taken with the flags it was made with).
file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/tincta_test_pch.cpp" CONTENT "// Holds the test programs' precompiled header.\n")
add_library(tincta_test_pch OBJECT "${PROJECT_BINARY_DIR}/tincta_test_pch.cpp")
tincta_test_code_settings(tincta_test_pch)
target_precompile_headers(tincta_test_pch PRIVATE <gmock/gmock.h> <gtest/gtest.h>)

# tincta_add_test_suite(<name> SOURCES <files...> [LIBRARIES <targets...>])
# One GoogleTest program. Natively each test case is its own CTest entry;
# under a cross-compiling emulator (qemu, wine), where starting a process is
# slow, the program runs once as a whole.
function(tincta_add_test_suite name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  tincta_test_code_settings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  target_precompile_headers(${name} REUSE_FROM tincta_test_pch)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
