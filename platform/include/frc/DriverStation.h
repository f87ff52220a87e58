#pragma once

#include <wpi/Twine.h>

namespace frc {

/// The link to the driver station: where a robot program reports problems to
/// its operators.
class DriverStation {
 public:
  DriverStation() = delete;

  /// Report an error to the driver station. The stand-in writes it to stderr on
  /// a line of its own and keeps the most recent reports (see standin/Reports.h).
  static void ReportError(const wpi::Twine& error);
  /// Report a warning to the driver station, kept like an error.
  static void ReportWarning(const wpi::Twine& warning);
};

}  // namespace frc
