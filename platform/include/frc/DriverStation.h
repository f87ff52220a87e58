#pragma once

#include <wpi/Twine.h>

#include "frc/ErrorBase.h"

namespace frc {

/// The link to the driver station: where a robot program reports problems to
/// its operators. The stand-in offers the reporting calls only.
class DriverStation : public ErrorBase {
 public:
  /// Report an error to the driver station. The stand-in writes it to stderr on
  /// a line of its own and keeps the most recent reports (see standin/Reports.h).
  static void ReportError(const wpi::Twine& error);
  /// Report a warning to the driver station, kept like an error.
  static void ReportWarning(const wpi::Twine& error);
  /// Report an error (isError) or warning with a code, where it happened and
  /// a call stack.
  static void ReportError(bool isError, int code, const wpi::Twine& error,
                          const wpi::Twine& location, const wpi::Twine& stack);

 private:
  DriverStation();
};

}  // namespace frc
