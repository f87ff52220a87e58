package frc.robot;

import com.zoven.tincta.ColorMatch;
import com.zoven.tincta.TinctaReader;
import java.io.IOException;

/**
 * A game-piece robot: two colour sensors, one at the intake and one at the
 * indexer, each with its own reader. Every 20 ms each says whether a piece is
 * there and which one, matched against the targets that
 * {@code tincta calibrate} wrote and the deploy put in the deploy folder
 * (src/main/deploy/targets.json). Results go to the dashboard under
 * "Intake/..." and "Indexer/...", and the driver station hears of each
 * change. Its base class, {@link SeasonRobot}, holds what differs between
 * WPILib seasons: the ports and the WPILib calls.
 */
public class Robot extends SeasonRobot {
  private final ColorMatch m_matcher;
  private final PieceSensor m_intake;
  private final PieceSensor m_indexer;

  /**
   * Load the targets and open both sensors. The work is done here rather
   * than in robotInit(), which WPILib 2027 no longer has.
   */
  public Robot() {
    m_matcher = loadTargets();
    m_intake = new PieceSensor("Intake", new TinctaReader(kIntakePort));
    m_indexer = new PieceSensor("Indexer", new TinctaReader(kIndexerPort));
  }

  // targets.json from the deploy folder: /home/lvuser/deploy on a roboRIO,
  // /home/systemcore/deploy on a Systemcore, src/main/deploy of this project
  // in simulation.
  static ColorMatch loadTargets() {
    try {
      return ColorMatch.loadDeployedTargetFile("targets.json");
    } catch (IOException e) {
      // Pieces are still seen, just not named.
      reportError(e.getMessage());
      return new ColorMatch();
    }
  }

  @Override
  public void robotPeriodic() {
    m_intake.update(m_matcher);
    m_indexer.update(m_matcher);
  }

  /** The intake's sensor. */
  public PieceSensor getIntake() {
    return m_intake;
  }

  /** The indexer's sensor. */
  public PieceSensor getIndexer() {
    return m_indexer;
  }

  @Override
  public void close() {
    m_intake.close();
    m_indexer.close();
    super.close();
  }
}
