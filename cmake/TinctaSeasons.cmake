# The WPILib season a build is for, and that season's facts, read from
# cmake/seasons.tsv (the only place they are written down).
#
#   -DTINCTA_WPILIB_SEASON=2026
#
# sets, for the chosen season:
#   TINCTA_KNOWN_SEASONS          every season the table lists
#   TINCTA_SEASON_ABI_GROUP       first season of its binary-interface group
#   TINCTA_SEASON_CXX_STANDARD    C++ standard its headers need (17 or 20)
#   TINCTA_SEASON_COLOR_ROUNDING  midpoint or ceiling (frc::Color)
#   TINCTA_SEASON_PLATFORMS       vendor platforms it ships for (a list)
#   TINCTA_SEASON_GLIBCXX_MAX, TINCTA_SEASON_CXXABI_MAX, TINCTA_SEASON_GLIBC_MAX
#                                 newest symbol versions its robot runtime has
#   TINCTA_SEASON_JAVA_GROUP      first season whose wpilibj its jar serves

set(TINCTA_WPILIB_SEASON 2020 CACHE STRING "WPILib season to build for")

file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/seasons.tsv" _tincta_season_rows REGEX "^[0-9]")
set(TINCTA_KNOWN_SEASONS "")
foreach(_row IN LISTS _tincta_season_rows)
  string(REPLACE "\t" ";" _fields "${_row}")
  list(LENGTH _fields _count)
  if(NOT _count EQUAL 10)
    message(FATAL_ERROR "cmake/seasons.tsv: a row needs 10 tab-separated fields: ${_row}")
  endif()
  list(GET _fields 0 _season)
  list(APPEND TINCTA_KNOWN_SEASONS ${_season})
  if(_season STREQUAL TINCTA_WPILIB_SEASON)
    list(GET _fields 1 TINCTA_SEASON_ABI_GROUP)
    list(GET _fields 2 TINCTA_SEASON_CXX_STANDARD)
    list(GET _fields 3 TINCTA_SEASON_COLOR_ROUNDING)
    list(GET _fields 4 _platforms)
    string(REPLACE "," ";" TINCTA_SEASON_PLATFORMS "${_platforms}")
    list(GET _fields 5 TINCTA_SEASON_GLIBCXX_MAX)
    list(GET _fields 6 TINCTA_SEASON_CXXABI_MAX)
    list(GET _fields 7 TINCTA_SEASON_GLIBC_MAX)
    list(GET _fields 8 TINCTA_SEASON_JAVA_GROUP)
  endif()
endforeach()
set_property(CACHE TINCTA_WPILIB_SEASON PROPERTY STRINGS ${TINCTA_KNOWN_SEASONS})

if(NOT TINCTA_WPILIB_SEASON IN_LIST TINCTA_KNOWN_SEASONS)
  list(JOIN TINCTA_KNOWN_SEASONS ", " _known)
  # Indented, so that CMake prints it on one line instead of wrapping it.
  message(FATAL_ERROR " Unknown WPILib season \"${TINCTA_WPILIB_SEASON}\" (TINCTA_WPILIB_SEASON); known seasons: ${_known}")
endif()
message(STATUS "WPILib season ${TINCTA_WPILIB_SEASON} (binary group ${TINCTA_SEASON_ABI_GROUP}, C++${TINCTA_SEASON_CXX_STANDARD})")

# MinGW's GCC 12 cannot link C++23 code against its static libstdc++ when a
# call to std::type_info::operator== is not inlined (a debug build): C++23
# makes that operator inline in <typeinfo>, and libstdc++.a defines it too.
# The Windows DLL's interface to programs is C (docs/windows.md), so it is
# built as C++20 there: nothing a program compiles or links changes.
if(MINGW AND TINCTA_SEASON_CXX_STANDARD GREATER 20 AND
   CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  set(TINCTA_SEASON_CXX_STANDARD 20)
  message(STATUS "MinGW GCC ${CMAKE_CXX_COMPILER_VERSION}: built as C++20 (its static runtime clashes with C++23's inline type_info::operator==)")
endif()
