#pragma once

// One report to the driver station, in the way of the WPILib season the
// library is built for. The driver station gets the same text in every
// season.
//
// Up to 2021 that is frc::DriverStation::ReportError with a wpi::Twine. 2022
// removed it (and Twine); its replacement, frc::ReportError (FRC_ReportError,
// WPILIB_ReportError from 2027), puts the name of the error code in front of
// the text ("Error: ..."), so from 2022 the library makes the HAL call that
// ReportError made, which is the same in every season up to 2027's alphas.

#if __has_include(<frc/ErrorBase.h>)
#include <frc/DriverStation.h>
#include <wpi/Twine.h>
#elif __has_include(<wpi/hal/DriverStation.h>)
#include <wpi/hal/DriverStation.h>
#else
#include <hal/DriverStation.h>
#endif

namespace zoven::detail {

/// Report text (a non-empty literal) to the driver station as an error.
inline void ReportToDriverStation(const char* text) {
#if __has_include(<frc/ErrorBase.h>)
  frc::DriverStation::ReportError(text);
#else
  // isError, code 1, not a LabVIEW code, no location or call stack, printed:
  // as frc::DriverStation::ReportError(const wpi::Twine&) sent it.
  HAL_SendError(1, 1, 0, text, "", "", 1);
#endif
}

/// Report text (a non-empty literal) to the driver station as a warning.
inline void ReportWarningToDriverStation(const char* text) {
#if __has_include(<frc/ErrorBase.h>)
  frc::DriverStation::ReportWarning(text);
#else
  // As frc::DriverStation::ReportWarning(const wpi::Twine&) sent it.
  HAL_SendError(0, 1, 0, text, "", "", 1);
#endif
}

}  // namespace zoven::detail
