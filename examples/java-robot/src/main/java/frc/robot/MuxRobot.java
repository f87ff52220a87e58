package frc.robot;

import com.zoven.tincta.ColorMatch;
import com.zoven.tincta.I2CMux;
import com.zoven.tincta.Tincta;
import com.zoven.tincta.TinctaReader;

/**
 * The game-piece robot with three sensors, which one I2C port reaches through
 * a multiplexer (an I2C switch at 0x70): the intake's on its channel 0, the
 * indexer's on channel 1 and the shooter's on channel 2 (docs/wiring.md shows
 * the wiring). Each sensor has its own reader, as in {@link Robot}; the
 * multiplexer keeps every transfer on its own sensor's channel, whichever
 * reader's thread makes it. Results go to the dashboard under "Intake/...",
 * "Indexer/..." and "Shooter/...". To run it, start it in {@link Main}
 * instead of {@link Robot}.
 */
public class MuxRobot extends SeasonRobot {
  /** The sensors' names and channels, in the same order. */
  public static final String[] kNames = {"Intake", "Indexer", "Shooter"};
  /** See {@link #kNames}. */
  public static final int[] kChannels = {0, 1, 2};

  private final ColorMatch m_matcher;
  private final I2CMux m_mux = new I2CMux(kMuxPort);
  private final Tincta[] m_sensors = new Tincta[kNames.length];
  private final PieceSensor[] m_pieces = new PieceSensor[kNames.length];

  /** Load the targets and open the three sensors behind the multiplexer. */
  public MuxRobot() {
    m_matcher = Robot.loadTargets();
    for (int i = 0; i < kNames.length; i++) {
      m_sensors[i] = new Tincta(m_mux, kChannels[i]);
      m_pieces[i] = new PieceSensor(kNames[i], new TinctaReader(m_sensors[i]));
    }
  }

  @Override
  public void robotPeriodic() {
    for (PieceSensor piece : m_pieces) {
      piece.update(m_matcher);
    }
  }

  /** The sensor called name, one of {@link #kNames}. */
  public PieceSensor getSensor(String name) {
    for (int i = 0; i < kNames.length; i++) {
      if (kNames[i].equals(name)) {
        return m_pieces[i];
      }
    }
    throw new IllegalArgumentException("no sensor " + name);
  }

  @Override
  public void close() {
    // The readers first: a sensor is closed once nothing polls it.
    for (PieceSensor piece : m_pieces) {
      piece.close();
    }
    for (Tincta sensor : m_sensors) {
      sensor.close();
    }
    m_mux.close();
    super.close();
  }
}
