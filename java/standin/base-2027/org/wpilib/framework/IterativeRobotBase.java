package org.wpilib.framework;

/**
 * Test stand-in for WPILib 2027's iterative robot: the hooks a robot program
 * overrides. There is no robotInit() any more (the constructor does that
 * work), and test mode is utility mode.
 */
public abstract class IterativeRobotBase extends RobotBase {
  private final double m_period;

  protected IterativeRobotBase(double period) {
    m_period = period;
  }

  @Override
  public abstract void startCompetition();

  /** Called once when simulation starts. */
  public void simulationInit() {}

  /** Called once when the robot is disabled. */
  public void disabledInit() {}

  /** Called once when autonomous starts. */
  public void autonomousInit() {}

  /** Called once when teleoperated starts. */
  public void teleopInit() {}

  /** Called once when utility mode starts. */
  public void utilityInit() {}

  /** Called every period in every mode. */
  public void robotPeriodic() {}

  /** Called every period in simulation. */
  public void simulationPeriodic() {}

  /** Called every period while disabled. */
  public void disabledPeriodic() {}

  /** Called every period in autonomous. */
  public void autonomousPeriodic() {}

  /** Called every period in teleoperated. */
  public void teleopPeriodic() {}

  /** Called every period in utility mode. */
  public void utilityPeriodic() {}

  /** The loop's period in seconds. */
  public double getPeriod() {
    return m_period;
  }

  // One period: the stand-in's robot stays disabled.
  protected final void loopFunc() {
    disabledPeriodic();
    robotPeriodic();
    simulationPeriodic();
  }
}
