package frc.robot;

import edu.wpi.first.wpilibj.RobotBase;

/** Starts the robot program; the robot project's build names this class as its main class. */
public final class Main {
  private Main() {}

  /** Start the robot (MuxRobot::new for the three sensors behind a multiplexer). */
  public static void main(String... args) {
    RobotBase.startRobot(Robot::new);
  }
}
