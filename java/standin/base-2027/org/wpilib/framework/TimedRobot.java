package org.wpilib.framework;

/** Test stand-in for WPILib 2027's timed robot: the periodic hooks every period. */
public class TimedRobot extends IterativeRobotBase {
  public static final double DEFAULT_PERIOD = 0.02;

  private volatile boolean m_running;

  protected TimedRobot() {
    this(DEFAULT_PERIOD);
  }

  protected TimedRobot(double period) {
    super(period);
  }

  @Override
  public void startCompetition() {
    simulationInit();
    disabledInit();
    m_running = true;
    long next = System.nanoTime();
    while (m_running) {
      loopFunc();
      next += (long) (getPeriod() * 1e9);
      long wait = next - System.nanoTime();
      if (wait > 0) {
        try {
          Thread.sleep(wait / 1000000, (int) (wait % 1000000));
        } catch (InterruptedException e) {
          Thread.currentThread().interrupt();
          return;
        }
      }
    }
  }

  @Override
  public void endCompetition() {
    m_running = false;
  }
}
