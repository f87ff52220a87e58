package com.zoven.tincta;

import org.wpilib.driverstation.DriverStationErrors;

// The driver station's error and warning reports, without a stack trace:
// WPILib 2027 moved them from DriverStation to DriverStationErrors.
final class DriverStationReports {
  private DriverStationReports() {}

  static void error(String text) {
    DriverStationErrors.reportError(text, false);
  }

  static void warning(String text) {
    DriverStationErrors.reportWarning(text, false);
  }
}
