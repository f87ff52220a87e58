# Gathers the stand-in's headers for the chosen season into
# _tincta_platform_include (set by the includer), with standin/Season.h naming
# the season and, from 2022, Debian's {fmt} in the season's fmt namespace
# (TINCTA_FMT_INCLUDE_DIR: the folder that holds fmt/core.h, default
# /usr/include; Debian: libfmt-dev), and sets TINCTA_PLATFORM_HAS_ERROR_BASE. Needs the variables of
# cmake/TinctaSeasons.cmake. Included by platform/CMakeLists.txt and by the
# projects that compile the stand-in's sources on their own (the kernel probe).

# Each group's header folders, the first one winning.
set(_tincta_overlays_2020 "")
set(_tincta_overlays_2022 2022)
set(_tincta_overlays_2024 2022)
set(_tincta_overlays_2025 2025 2022)
set(_tincta_overlays_2027 2027 2022)
if(NOT DEFINED _tincta_overlays_${TINCTA_SEASON_ABI_GROUP})
  message(FATAL_ERROR "platform: no stand-in for the binary group ${TINCTA_SEASON_ABI_GROUP}")
endif()
set(_tincta_overlays ${_tincta_overlays_${TINCTA_SEASON_ABI_GROUP}})
# frc::ErrorBase, frc::DriverStation's reports and wpi::Twine left WPILib in 2022.
if(TINCTA_SEASON_ABI_GROUP LESS 2022)
  set(TINCTA_PLATFORM_HAS_ERROR_BASE ON)
else()
  set(TINCTA_PLATFORM_HAS_ERROR_BASE OFF)
endif()
set(_tincta_removed_from_2022
  frc/DriverStation.h frc/Error.h frc/ErrorBase.h wpi/StringRef.h wpi/Twine.h)
# 2027 renamed every platform header (frc/ and hal/ became wpi/...), so its
# group takes from the older folders only the stand-in's own headers.
if(TINCTA_SEASON_ABI_GROUP GREATER_EQUAL 2027)
  set(_tincta_kept_from_older "^standin/")
else()
  set(_tincta_kept_from_older "")
endif()

set(_tincta_headers "")
foreach(_folder IN ITEMS ${_tincta_overlays} "")
  if(_folder STREQUAL "")
    set(_root "${CMAKE_CURRENT_LIST_DIR}/include")
  else()
    set(_root "${CMAKE_CURRENT_LIST_DIR}/seasons/${_folder}/include")
  endif()
  file(GLOB_RECURSE _found RELATIVE "${_root}" CONFIGURE_DEPENDS "${_root}/*.h" "${_root}/*.hpp")
  foreach(_header IN LISTS _found)
    if(_header IN_LIST _tincta_headers)
      continue()
    endif()
    if(NOT TINCTA_PLATFORM_HAS_ERROR_BASE AND _folder STREQUAL ""
       AND _header IN_LIST _tincta_removed_from_2022)
      continue()
    endif()
    if(_tincta_kept_from_older AND NOT _folder STREQUAL TINCTA_SEASON_ABI_GROUP
       AND NOT _header MATCHES "${_tincta_kept_from_older}")
      continue()
    endif()
    list(APPEND _tincta_headers "${_header}")
    configure_file("${_root}/${_header}" "${_tincta_platform_include}/${_header}" COPYONLY)
  endforeach()
endforeach()
# {fmt}, which WPILib carries in wpiutil from 2022: its major version in each
# season's newest release (its inline namespace, fmt::v11 for 11).
set(_tincta_fmt_major_2022 8)
set(_tincta_fmt_major_2023 9)
set(_tincta_fmt_major_2024 10)
set(_tincta_fmt_major_2025 11)
set(_tincta_fmt_major_2026 11)
set(_tincta_fmt_major_2027 12)
set(_tincta_fmt_define "")
if(DEFINED _tincta_fmt_major_${TINCTA_WPILIB_SEASON})
  set(_tincta_fmt_major ${_tincta_fmt_major_${TINCTA_WPILIB_SEASON}})
  set(_tincta_fmt_define "// The major version of the season's {fmt} (standin/FmtConfig.h).
#define STANDIN_FMT_MAJOR ${_tincta_fmt_major}")
  # The build machine's headers, also for a cross build: only the fmt folder
  # is copied, never the rest of /usr/include.
  find_path(TINCTA_FMT_INCLUDE_DIR fmt/core.h PATHS /usr/include
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
    DOC "Folder holding {fmt} 9's headers (fmt/core.h) for the platform stand-in")
  if(NOT TINCTA_FMT_INCLUDE_DIR)
    message(FATAL_ERROR "platform: the stand-in of ${TINCTA_WPILIB_SEASON} needs {fmt}'s headers "
                        "(Debian: apt-get install libfmt-dev), or set TINCTA_FMT_INCLUDE_DIR")
  endif()
  file(STRINGS "${TINCTA_FMT_INCLUDE_DIR}/fmt/core.h" _fmt_version REGEX "^#define FMT_VERSION [0-9]+")
  string(REGEX REPLACE "^#define FMT_VERSION ([0-9]+).*" "\\1" _fmt_version "${_fmt_version}")
  # What the copy below changes is core.h of {fmt} 9 (Debian 12's 9.1).
  if(NOT _fmt_version MATCHES "^9[0-9][0-9][0-9][0-9]$")
    message(FATAL_ERROR "platform: ${TINCTA_FMT_INCLUDE_DIR}/fmt is {fmt} ${_fmt_version}; "
                        "the stand-in takes {fmt} 9 (Debian 12's libfmt-dev)")
  endif()
  file(GLOB _fmt_found RELATIVE "${TINCTA_FMT_INCLUDE_DIR}" CONFIGURE_DEPENDS
       "${TINCTA_FMT_INCLUDE_DIR}/fmt/*.h")
  foreach(_header IN LISTS _fmt_found)
    file(READ "${TINCTA_FMT_INCLUDE_DIR}/${_header}" _content)
    if(_header STREQUAL "fmt/core.h")
      # The namespace and header-only settings before anything of {fmt}'s,
      # and format_args as the season's {fmt} names it.
      set(_from_1 "#define FMT_CORE_H_\n")
      set(_to_1 "#define FMT_CORE_H_\n\n// The stand-in: the season's fmt namespace, header-only.\n#include <standin/FmtConfig.h>\n")
      set(_from_2 "using format_args = basic_format_args<format_context>;")
      set(_to_2 "// The stand-in: format_args as the season's {fmt} names it.\n#include <standin/FmtFormatArgs.h>")
      foreach(_edit IN ITEMS 1 2)
        string(FIND "${_content}" "${_from_${_edit}}" _at)
        if(_at EQUAL -1)
          message(FATAL_ERROR "platform: ${TINCTA_FMT_INCLUDE_DIR}/fmt/core.h has no \"${_from_${_edit}}\"")
        endif()
        string(REPLACE "${_from_${_edit}}" "${_to_${_edit}}" _content "${_content}")
      endforeach()
    endif()
    list(APPEND _tincta_headers "${_header}")
    set(_out "${_tincta_platform_include}/${_header}")
    set(_old "")
    if(EXISTS "${_out}")
      file(READ "${_out}" _old)
    endif()
    # Rewritten only when changed, so that a reconfigure rebuilds nothing.
    if(NOT _old STREQUAL _content)
      file(WRITE "${_out}" "${_content}")
    endif()
  endforeach()
  # {fmt} 11 moved its core into fmt/base.h, which programs of those seasons
  # may include.
  if(_tincta_fmt_major GREATER_EQUAL 11)
    file(CONFIGURE OUTPUT "${_tincta_platform_include}/fmt/base.h" CONTENT [=[
#pragma once

// {fmt} 11's core API, which {fmt} 9 has in core.h.
#include "core.h"
]=])
    list(APPEND _tincta_headers fmt/base.h)
  endif()
endif()

if(TINCTA_SEASON_COLOR_ROUNDING STREQUAL "ceiling")
  set(_tincta_color_define "#define STANDIN_COLOR_ROUNDS_UP 1")
elseif(TINCTA_SEASON_COLOR_ROUNDING STREQUAL "midpoint")
  set(_tincta_color_define "// frc::Color rounds to the middle of each step.")
else()
  message(FATAL_ERROR "cmake/seasons.tsv: unknown colour rounding ${TINCTA_SEASON_COLOR_ROUNDING}")
endif()
file(CONFIGURE OUTPUT "${_tincta_platform_include}/standin/Season.h" CONTENT [=[
#pragma once

// The WPILib season this stand-in was gathered for (generated by CMake from
// cmake/seasons.tsv).
#define STANDIN_WPILIB_SEASON @TINCTA_WPILIB_SEASON@
// The first season of its binary-interface group.
#define STANDIN_WPILIB_GROUP @TINCTA_SEASON_ABI_GROUP@
@_tincta_color_define@
@_tincta_fmt_define@

namespace standin {
/// The season of the stand-in's libraries a program runs with (in wpiutil).
int PlatformSeason();
}  // namespace standin
]=] @ONLY)
list(APPEND _tincta_headers standin/Season.h)
# Headers left over from another season's configuration go.
file(GLOB_RECURSE _present RELATIVE "${_tincta_platform_include}" "${_tincta_platform_include}/*.h"
     "${_tincta_platform_include}/*.hpp")
foreach(_header IN LISTS _present)
  if(NOT _header IN_LIST _tincta_headers)
    file(REMOVE "${_tincta_platform_include}/${_header}")
  endif()
endforeach()
