package edu.wpi.first.wpilibj;

/** Test stand-in for wpilibj 2020's timed robot: the periodic hooks every period. */
public class TimedRobot extends IterativeRobotBase {
  public static final double kDefaultPeriod = 0.02;

  private volatile boolean m_running;

  protected TimedRobot() {
    this(kDefaultPeriod);
  }

  protected TimedRobot(double period) {
    super(period);
  }

  @Override
  public void startCompetition() {
    robotInit();
    simulationInit();
    disabledInit();
    m_running = true;
    long next = System.nanoTime();
    while (m_running) {
      loopFunc();
      next += (long) (m_period * 1e9);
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
