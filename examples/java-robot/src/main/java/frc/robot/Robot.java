package frc.robot;

import com.zoven.tincta.ColorMatch;
import com.zoven.tincta.Tincta;
import com.zoven.tincta.TinctaReader;
import edu.wpi.first.wpilibj.I2C;
import edu.wpi.first.wpilibj.TimedRobot;
import edu.wpi.first.wpilibj.smartdashboard.SmartDashboard;
import edu.wpi.first.wpilibj.util.Color;
import java.util.Optional;

/**
 * Names the colour under the sensor every 20 ms and shows it on the
 * dashboard, with its confidence, the proximity, whether the sensor answers
 * and how old the measurement is. A reader polls the sensor on its own
 * thread, so the robot loop never waits on the bus, and restores the sensor
 * with this program's settings when it reports a reset (after a brown-out,
 * say).
 */
public class Robot extends TimedRobot {
  // Targets as `tincta calibrate` measured them (see examples/targets.json).
  private static final Color kRedTarget = new Color(0.6117, 0.2316, 0.1566);
  private static final Color kGreenTarget = new Color(0.0253, 0.6776, 0.2972);
  private static final Color kBlueTarget = new Color(0.3221, 0.2242, 0.4537);
  private static final Color kYellowTarget = new Color(0.2140, 0.6942, 0.0917);

  private TinctaReader m_reader;
  private final ColorMatch m_matcher = new ColorMatch();

  @Override
  public void robotInit() {
    m_reader = new TinctaReader(I2C.Port.kOnboard);
    // Short integration and a faster rate: a new colour every 25 ms.
    m_reader.setGain(Tincta.GainFactor.k6x);
    m_reader.configureColorSensor(Tincta.ColorResolution.k16bit,
        Tincta.ColorMeasurementRate.k25ms);

    m_matcher.addColorMatch(kRedTarget);
    m_matcher.addColorMatch(kGreenTarget);
    m_matcher.addColorMatch(kBlueTarget);
    m_matcher.addColorMatch(kYellowTarget);
    m_matcher.setConfidenceThreshold(0.95);
  }

  @Override
  public void robotPeriodic() {
    TinctaReader.Reading reading = m_reader.getReading();
    Optional<ColorMatch.Result> match = reading.hasMeasurement()
        ? m_matcher.matchColor(reading.color) : Optional.empty();
    SmartDashboard.putString("Color", match.map(m -> nameOf(m.color)).orElse("unknown"));
    SmartDashboard.putNumber("Confidence", match.map(m -> m.confidence).orElse(0.0));
    SmartDashboard.putNumber("Proximity", reading.proximity);
    SmartDashboard.putBoolean("Sensor connected", reading.connected);
    SmartDashboard.putNumber("Reading age (ms)", reading.age().toMillis());
  }

  private static String nameOf(Color color) {
    if (color.equals(kRedTarget)) {
      return "red";
    }
    if (color.equals(kGreenTarget)) {
      return "green";
    }
    if (color.equals(kBlueTarget)) {
      return "blue";
    }
    return "yellow";
  }

  @Override
  public void close() {
    if (m_reader != null) {
      m_reader.close();
    }
  }
}
