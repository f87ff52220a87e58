package edu.wpi.first.wpilibj;

/** Test stand-in for wpilibj 2020's iterative robot: the hooks a robot program overrides. */
public abstract class IterativeRobotBase extends RobotBase {
  protected double m_period;

  protected IterativeRobotBase(double period) {
    m_period = period;
  }

  @Override
  public abstract void startCompetition();

  /** Called once when the robot starts. */
  public void robotInit() {}

  /** Called once when simulation starts. */
  public void simulationInit() {}

  /** Called once when the robot is disabled. */
  public void disabledInit() {}

  /** Called once when autonomous starts. */
  public void autonomousInit() {}

  /** Called once when teleoperated starts. */
  public void teleopInit() {}

  /** Called once when test mode starts. */
  public void testInit() {}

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

  /** Called every period in test mode. */
  public void testPeriodic() {}

  // One period: the stand-in's robot stays disabled.
  protected void loopFunc() {
    disabledPeriodic();
    robotPeriodic();
    simulationPeriodic();
  }
}
