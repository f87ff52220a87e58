package frc.robot;

import com.zoven.tincta.ColorMatch;
import com.zoven.tincta.Tincta;
import com.zoven.tincta.TinctaReader;
import java.util.Optional;

/**
 * One colour sensor's view of the game pieces passing it: whether a piece is
 * there, from the proximity with hysteresis, and which piece, from its colour
 * matched against the deployed targets. Its own reader polls the sensor on a
 * thread of its own, so the robot loop never waits on the bus. It names no
 * WPILib class: the dashboard and the driver station are reached through
 * {@link SeasonRobot}, so this file is the same in every season.
 */
public class PieceSensor implements AutoCloseable {
  /**
   * Proximity counts (0 to 2047, higher is closer) at which a piece counts as
   * arrived and as gone. The gap keeps a piece that wobbles at the edge of
   * the range from flickering in and out.
   */
  public static final int kArrivedAbove = 500;
  /** See {@link #kArrivedAbove}. */
  public static final int kGoneBelow = 300;

  private final String m_name;
  private final TinctaReader m_reader;
  private boolean m_present;
  private String m_piece = "waiting";

  /**
   * A sensor called name (the dashboard's key prefix), read by reader (for
   * example {@code new TinctaReader(kIntakePort)}), which it owns and closes.
   */
  public PieceSensor(String name, TinctaReader reader) {
    m_name = name;
    m_reader = reader;
    // A short integration and a fast rate: a new colour every 25 ms. The
    // reader keeps these settings across the sensor's resets.
    m_reader.setGain(Tincta.GainFactor.k6x);
    m_reader.configureColorSensor(Tincta.ColorResolution.k16bit,
        Tincta.ColorMeasurementRate.k25ms);
  }

  /** Look at the latest reading, publish it, and tell the driver station of a change. */
  public void update(ColorMatch matcher) {
    TinctaReader.Reading reading = m_reader.getReading();
    String piece;
    double confidence = 0.0;
    if (reading.polls == 0) {
      piece = "waiting";
    } else if (!reading.connected || !reading.hasMeasurement()) {
      piece = "no sensor";
      m_present = false;
    } else {
      if (m_present ? reading.proximity < kGoneBelow : reading.proximity > kArrivedAbove) {
        m_present = !m_present;
      }
      if (!m_present) {
        piece = "none";
      } else {
        Optional<ColorMatch.Result> match = matcher.matchColor(reading.color);
        piece = match.map(m -> m.name).orElse("unknown");
        confidence = match.map(m -> m.confidence).orElse(0.0);
      }
    }

    SeasonRobot.putBoolean(m_name + "/Piece present", m_present);
    SeasonRobot.putString(m_name + "/Piece", piece);
    SeasonRobot.putNumber(m_name + "/Confidence", confidence);
    SeasonRobot.putNumber(m_name + "/Proximity", reading.proximity);
    SeasonRobot.putBoolean(m_name + "/Connected", reading.connected);
    if (!piece.equals(m_piece)) {
      m_piece = piece;
      SeasonRobot.reportWarning(m_name + ": " + m_piece);
    }
  }

  /**
   * "none", a target's name, "unknown" (a piece no target matches), "no
   * sensor" or "waiting" (before the first reading).
   */
  public String getPiece() {
    return m_piece;
  }

  /** Whether a piece is in front of the sensor. */
  public boolean isPiecePresent() {
    return m_present;
  }

  /** The sensor's reader. */
  public TinctaReader getReader() {
    return m_reader;
  }

  @Override
  public void close() {
    m_reader.close();
  }
}
