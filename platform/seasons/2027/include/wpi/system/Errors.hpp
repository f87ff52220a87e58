#pragma once

// How a robot program reports to the driver station in WPILib 2027: as from
// 2022 (a status code and a {fmt} format string with its arguments; the
// driver station shows the code's name, ": ", then the text), renamed from
// frc to wpi and from FRC_ to WPILIB_. The stand-in sends the report through
// HAL_SendError, as the platform does, so standin/Reports.h keeps it.

#include <stdint.h>

#include <fmt/format.h>

namespace wpi {

/// The name of a status code, as the driver station shows it before the
/// report's text ("Error", "Warning").
const char* GetErrorMessage(int32_t* code);

/// Report status to the driver station with format filled in from args:
/// what the WPILIB_ReportError macros call. Nothing when status is 0; throws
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

}  // namespace wpi

/// Report status (0: nothing) with format filled in from the arguments.
#define WPILIB_ReportError(status, format, ...)                                            \
  do {                                                                                     \
    if ((status) != 0) {                                                                   \
      ::wpi::ReportError((status), __FILE__, __LINE__, __FUNCTION__,                       \
                         format __VA_OPT__(, ) __VA_ARGS__);                               \
    }                                                                                      \
  } while (0)
/// Report a warning with format filled in from the arguments.
#define WPILIB_ReportWarning(format, ...)                                                  \
  do {                                                                                     \
    ::wpi::ReportError(::wpi::warn::Warning, __FILE__, __LINE__, __FUNCTION__,             \
                       format __VA_OPT__(, ) __VA_ARGS__);                                 \
  } while (0)
