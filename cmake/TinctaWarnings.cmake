# Warnings for the project's own targets, linked privately so they never
# reach a parent project.
add_library(tincta_warnings INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(tincta_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    $<$<BOOL:${TINCTA_WERROR}>:-Werror>)
endif()

# Results are compared bit for bit across platforms, so no target may fuse
# a*b + c into one rounding.
add_library(tincta_strict_fp INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(tincta_strict_fp INTERFACE -ffp-contract=off)
endif()
