package frc.robot;

import org.wpilib.framework.RobotBase;

/** Starts the robot program; the robot project's build names this class as its main class. */
public final class Main {
  private Main() {}

  /**
   * Start the robot: WPILib 2027 constructs it from its class (MuxRobot.class
   * for the three sensors behind a multiplexer).
   */
  public static void main(String... args) {
    RobotBase.startRobot(Robot.class);
  }
}
