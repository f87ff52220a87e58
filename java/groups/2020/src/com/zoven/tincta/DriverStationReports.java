package com.zoven.tincta;

import edu.wpi.first.wpilibj.DriverStation;

// The driver station's error and warning reports, without a stack trace:
// DriverStation's from 2020 to 2026 (WPILib 2027 moved them).
final class DriverStationReports {
  private DriverStationReports() {}

  static void error(String text) {
    DriverStation.reportError(text, false);
  }

  static void warning(String text) {
    DriverStation.reportWarning(text, false);
  }
}
