package edu.wpi.first.wpilibj;

import com.zoven.standin.Reports;

/**
 * Test stand-in for wpilibj 2023's DriverStation (the same to 2026), now a
 * final class: its two report calls, kept by {@link Reports}.
 */
public final class DriverStation {
  private DriverStation() {}

  /** Report an error to the driver station. */
  public static void reportError(String error, boolean printTrace) {
    Reports.add(true, error, printTrace);
  }

  /** Report a warning to the driver station. */
  public static void reportWarning(String error, boolean printTrace) {
    Reports.add(false, error, printTrace);
  }
}
