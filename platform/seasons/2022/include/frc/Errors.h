#pragma once

// How a robot program reports to the driver station from 2022, when WPILib
// replaced frc::DriverStation::ReportError with these calls: a status code
// and a {fmt} format string with its arguments. The driver station shows the
// code's name, ": ", then the formatted text ("Warning: Intake: red"); a
// negative code is an error, a positive one a warning, and 0 reports
// nothing. The stand-in sends the report through HAL_SendError, as the
// platform does, so standin/Reports.h keeps it.
//
// FRC_ReportWarning(format, ...) came in 2025; before, a warning is
// FRC_ReportError(frc::warn::Warning, format, ...). The format string must be
// a literal until 2024, and in 2022 at least one argument must follow it.

#include <stdint.h>

#include <fmt/format.h>
#include <standin/Season.h>

namespace frc {

/// The name of a status code, as the driver station shows it before the
/// report's text ("Error", "Warning").
const char* GetErrorMessage(int32_t* code);

/// Report status to the driver station with format filled in from args:
/// what the FRC_ReportError macros call. Nothing when status is 0; throws
/// fmt::format_error when format does not fit args.
void ReportErrorV(int32_t status, const char* fileName, int lineNumber, const char* funcName,
                  fmt::string_view format, fmt::format_args args);

/// ReportErrorV with the arguments given one by one.
template <typename... Args>
inline void ReportError(int32_t status, const char* fileName, int lineNumber,
                        const char* funcName, fmt::string_view format, Args&&... args) {
  ReportErrorV(status, fileName, lineNumber, funcName, format, fmt::make_format_args(args...));
}

/// Error codes (negative) of the platform's own; the values are WPILib's.
namespace err {
inline constexpr int AssertionFailure = -110;  ///< "Assertion failed"
inline constexpr int Error = -111;             ///< "Error": a report of the program's own
}  // namespace err

/// Warning codes (positive) of the platform's own; the values are WPILib's.
namespace warn {
inline constexpr int Warning = 16;  ///< "Warning": a report of the program's own
}  // namespace warn

}  // namespace frc

// The macros take the shape of the season's, not of its binary group's.
#if STANDIN_WPILIB_SEASON >= 2025
/// Report status (0: nothing) with format filled in from the arguments.
#define FRC_ReportError(status, format, ...)                                               \
  do {                                                                                     \
    if ((status) != 0) {                                                                   \
      ::frc::ReportError((status), __FILE__, __LINE__, __FUNCTION__,                       \
                         format __VA_OPT__(, ) __VA_ARGS__);                               \
    }                                                                                      \
  } while (0)
/// Report a warning with format filled in from the arguments.
#define FRC_ReportWarning(format, ...)                                                     \
  do {                                                                                     \
    ::frc::ReportError(::frc::warn::Warning, __FILE__, __LINE__, __FUNCTION__,             \
                       format __VA_OPT__(, ) __VA_ARGS__);                                 \
  } while (0)
#elif STANDIN_WPILIB_SEASON >= 2023
/// Report status (0: nothing) with the literal format filled in from the
/// arguments.
#define FRC_ReportError(status, format, ...)                                               \
  do {                                                                                     \
    if ((status) != 0) {                                                                   \
      ::frc::ReportError((status), __FILE__, __LINE__, __FUNCTION__,                       \
                         FMT_STRING(format) __VA_OPT__(, ) __VA_ARGS__);                   \
    }                                                                                      \
  } while (0)
#else
/// Report status (0: nothing) with the literal format filled in from the
/// arguments, of which there must be one at least (C++17 has no __VA_OPT__).
#define FRC_ReportError(status, format, ...)                                               \
  do {                                                                                     \
    if ((status) != 0) {                                                                   \
      ::frc::ReportError((status), __FILE__, __LINE__, __FUNCTION__, FMT_STRING(format),   \
                         __VA_ARGS__);                                                     \
    }                                                                                      \
  } while (0)
#endif
