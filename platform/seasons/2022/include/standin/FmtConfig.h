#pragma once

// The stand-in's {fmt} is Debian's (libfmt-dev), copied at configure time
// with two lines added to core.h: this header, included before anything else
// of {fmt}'s, and standin/FmtFormatArgs.h in place of its format_args.
//
// {fmt} goes into the inline namespace of the {fmt} the season's WPILib
// carries in wpiutil (fmt::v8 in 2022 up to fmt::v12 in 2027), so that the
// platform's functions that take {fmt}'s types (frc::ReportErrorV) have the
// platform's C++ names. It is header-only: a program loads no library for it
// beyond what it loads on the robot.

#include <standin/Season.h>

#define STANDIN_FMT_CAT_(a, b) a##b
#define STANDIN_FMT_CAT(a, b) STANDIN_FMT_CAT_(a, b)
/// The inline namespace of the season's {fmt} (v11 for {fmt} 11).
#define STANDIN_FMT_NAMESPACE STANDIN_FMT_CAT(v, STANDIN_FMT_MAJOR)

#define FMT_BEGIN_NAMESPACE \
  namespace fmt {           \
  inline namespace STANDIN_FMT_NAMESPACE {
#define FMT_END_NAMESPACE \
  }                       \
  }

#ifndef FMT_HEADER_ONLY
#define FMT_HEADER_ONLY 1
#endif
