# Warnings for the project's own targets, linked privately so they never
# reach a parent project.
add_library(tincta_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(tincta_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    $<$<BOOL:${TINCTA_WERROR}>:-Werror>)
endif()
# GCC 12's libstdc++ in C++20 (the seasons from 2023) makes std::string's
# copies constexpr, and GCC then warns falsely that they overlap (-Wrestrict,
# GCC bug 105651, fixed in 13).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13
   AND TINCTA_SEASON_CXX_STANDARD GREATER_EQUAL 20)
  target_compile_options(tincta_warnings INTERFACE -Wno-restrict)
endif()

# Results are compared bit for bit across platforms, so no target may fuse
# a*b + c into one rounding.
add_library(tincta_strict_fp INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(tincta_strict_fp INTERFACE -ffp-contract=off)
endif()
