find_package(GTest REQUIRED)
include(GoogleTest)

# tincta_add_test_suite(<name> SOURCES <files...> [LIBRARIES <targets...>])
# One GoogleTest program. Natively each test case is its own CTest entry;
# under a cross-compiling emulator (qemu, wine), where starting a process is
# slow, the program runs once as a whole.
function(tincta_add_test_suite name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gmock GTest::gtest_main tincta_warnings)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  endif()
endfunction()
