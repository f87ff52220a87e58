package org.wpilib.smartdashboard;

import com.zoven.standin.Dashboard;

/** Test stand-in for WPILib 2027's dashboard: values kept by {@link Dashboard}. */
public final class SmartDashboard {
  private SmartDashboard() {}

  /** Publish a boolean; true when it was stored. */
  public static boolean putBoolean(String key, boolean value) {
    return Dashboard.put(key, value);
  }

  /** Publish a number; true when it was stored. */
  public static boolean putNumber(String key, double value) {
    return Dashboard.put(key, value);
  }

  /** Publish a string; true when it was stored. */
  public static boolean putString(String key, String value) {
    return Dashboard.put(key, value);
  }
}
