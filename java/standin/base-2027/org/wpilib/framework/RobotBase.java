package org.wpilib.framework;

import java.lang.reflect.InvocationTargetException;

/**
 * Test stand-in for WPILib 2027's robot base class: the members robot
 * programs use. A program starts from its class, whose public constructor
 * takes no arguments.
 */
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
  public static <T extends RobotBase> void startRobot(Class<T> robotClass) {
    T robot;
    try {
      robot = robotClass.getDeclaredConstructor().newInstance();
    } catch (InvocationTargetException e) {
      throw new IllegalStateException("the robot's constructor threw", e.getCause());
    } catch (ReflectiveOperationException e) {
      throw new IllegalStateException("the robot class has no public no-argument constructor", e);
    }
    try (T running = robot) {
      running.startCompetition();
    }
  }
}
