package frc.robot;

import org.wpilib.driverstation.DriverStationErrors;
import org.wpilib.framework.TimedRobot;
import org.wpilib.hardware.bus.I2C;
import org.wpilib.smartdashboard.SmartDashboard;

/**
 * What the game-piece robot takes from WPILib 2027 (org.wpilib): its base
 * class, the I2C ports its sensors are on, and the dashboard and
 * driver-station calls. WPILib 2020 to 2026 had each of them elsewhere; their
 * SeasonRobot is in src/main/java-2020. The rest of the robot is the same in
 * every season.
 */
public abstract class SeasonRobot extends TimedRobot {
  /** The intake's sensor: on Systemcore's I2C port 0. */
  public static final I2C.Port kIntakePort = I2C.Port.PORT_0;
  /** The indexer's sensor: on Systemcore's I2C port 1. */
  public static final I2C.Port kIndexerPort = I2C.Port.PORT_1;

  /** The multiplexer of the three-sensor variant ({@link MuxRobot}): on Systemcore's I2C port 0. */
  public static final I2C.Port kMuxPort = I2C.Port.PORT_0;

  /** Publish a boolean on the dashboard under key. */
  public static void putBoolean(String key, boolean value) {
    SmartDashboard.putBoolean(key, value);
  }

  /** Publish a number on the dashboard under key. */
  public static void putNumber(String key, double value) {
    SmartDashboard.putNumber(key, value);
  }

  /** Publish a string on the dashboard under key. */
  public static void putString(String key, String value) {
    SmartDashboard.putString(key, value);
  }

  /** Report an error to the driver station, without a stack trace. */
  public static void reportError(String text) {
    DriverStationErrors.reportError(text, false);
  }

  /** Report a warning to the driver station, without a stack trace. */
  public static void reportWarning(String text) {
    DriverStationErrors.reportWarning(text, false);
  }
}
