package edu.wpi.first.wpilibj;

import java.util.function.Supplier;

/** Test stand-in for wpilibj 2020's robot base class: the members robot programs use. */
public abstract class RobotBase implements AutoCloseable {
  protected RobotBase() {}

  /** True in desktop simulation; the stand-in always simulates. */
  public static boolean isSimulation() {
    return true;
  }

  /** True on a robot controller. */
  public static boolean isReal() {
    return false;
  }

  /** Run the robot's competition loop until it ends. */
  public abstract void startCompetition();

  /** End the competition loop. */
  public abstract void endCompetition();

  @Override
  public void close() {}

  /** Construct the robot and run it. */
  public static <T extends RobotBase> void startRobot(Supplier<T> robotSupplier) {
    try (T robot = robotSupplier.get()) {
      robot.startCompetition();
    }
  }
}
