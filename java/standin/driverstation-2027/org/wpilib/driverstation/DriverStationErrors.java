package org.wpilib.driverstation;

import com.zoven.standin.Reports;

/**
 * Test stand-in for WPILib 2027's DriverStationErrors, where the report
 * calls moved from DriverStation: its two report calls, kept by
 * {@link Reports}.
 */
public final class DriverStationErrors {
  private DriverStationErrors() {}

  /** Report an error to the driver station. */
  public static void reportError(String error, boolean printTrace) {
    Reports.add(true, error, printTrace);
  }

  /** Report a warning to the driver station. */
  public static void reportWarning(String warning, boolean printTrace) {
    Reports.add(false, warning, printTrace);
  }
}
