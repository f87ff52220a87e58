package frc.robot;

import com.zoven.tincta.ColorMatch;
import edu.wpi.first.wpilibj.DriverStation;
import edu.wpi.first.wpilibj.I2C;
import edu.wpi.first.wpilibj.TimedRobot;
import java.io.IOException;

/**
 * A game-piece robot: two colour sensors, one on the onboard I2C port (at the
 * intake) and one on the MXP port (at the indexer), each with its own reader.
 * Every 20 ms each says whether a piece is there and which one, matched
 * against the targets that {@code tincta calibrate} wrote and GradleRIO
 * deployed (src/main/deploy/targets.json). Results go to the dashboard under
 * "Intake/..." and "Indexer/...", and the driver station hears of each change.
 */
public class Robot extends TimedRobot {
  private ColorMatch m_matcher = new ColorMatch();
  private PieceSensor m_intake;
  private PieceSensor m_indexer;

  @Override
  public void robotInit() {
    // targets.json from the deploy folder: /home/lvuser/deploy on the robot,
    // src/main/deploy of this project in simulation.
    try {
      m_matcher = ColorMatch.loadDeployedTargetFile("targets.json");
    } catch (IOException e) {
      // Pieces are still seen, just not named.
      DriverStation.reportError(e.getMessage(), false);
    }
    m_intake = new PieceSensor("Intake", I2C.Port.kOnboard);
    m_indexer = new PieceSensor("Indexer", I2C.Port.kMXP);
  }

  @Override
  public void robotPeriodic() {
    m_intake.update(m_matcher);
    m_indexer.update(m_matcher);
  }

  /** The intake's sensor (after robotInit). */
  public PieceSensor getIntake() {
    return m_intake;
  }

  /** The indexer's sensor (after robotInit). */
  public PieceSensor getIndexer() {
    return m_indexer;
  }

  @Override
  public void close() {
    if (m_intake != null) {
      m_intake.close();
    }
    if (m_indexer != null) {
      m_indexer.close();
    }
  }
}
