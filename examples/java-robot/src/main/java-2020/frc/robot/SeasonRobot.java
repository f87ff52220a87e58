package frc.robot;

import edu.wpi.first.wpilibj.DriverStation;
import edu.wpi.first.wpilibj.I2C;
import edu.wpi.first.wpilibj.TimedRobot;
import edu.wpi.first.wpilibj.smartdashboard.SmartDashboard;

/**
 * What the game-piece robot takes from WPILib 2020 to 2026 (edu.wpi.first):
 * its base class, the I2C ports its sensors are on, and the dashboard and
 * driver-station calls. WPILib 2027 moved each of them; its SeasonRobot is
 * in src/main/java-2027. The rest of the robot is the same in every season.
 */
public abstract class SeasonRobot extends TimedRobot {
  /** The intake's sensor: on the roboRIO's onboard I2C port. */
  public static final I2C.Port kIntakePort = I2C.Port.kOnboard;
  /** The indexer's sensor: on the I2C pins of the roboRIO's MXP port. */
  public static final I2C.Port kIndexerPort = I2C.Port.kMXP;

  /** The multiplexer of the three-sensor variant ({@link MuxRobot}): on the roboRIO's onboard I2C port. */
  public static final I2C.Port kMuxPort = I2C.Port.kOnboard;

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
    DriverStation.reportError(text, false);
  }

  /** Report a warning to the driver station, without a stack trace. */
  public static void reportWarning(String text) {
    DriverStation.reportWarning(text, false);
  }
}
