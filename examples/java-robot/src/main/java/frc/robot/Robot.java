package frc.robot;

import com.zoven.tincta.ColorMatch;
import com.zoven.tincta.Tincta;
import edu.wpi.first.wpilibj.I2C;
import edu.wpi.first.wpilibj.TimedRobot;
import edu.wpi.first.wpilibj.smartdashboard.SmartDashboard;
import edu.wpi.first.wpilibj.util.Color;
import java.util.Optional;

/**
 * Names the colour under the sensor every 20 ms and shows it, with its
 * confidence, the proximity and whether the sensor answers, on the
 * dashboard. When the sensor reports a reset (after a brown-out, say) it is
 * restored in place with this program's settings.
 */
public class Robot extends TimedRobot {
  // Targets as `tincta calibrate` measured them (see examples/targets.json).
  private static final Color kRedTarget = new Color(0.6117, 0.2316, 0.1566);
  private static final Color kGreenTarget = new Color(0.0253, 0.6776, 0.2972);
  private static final Color kBlueTarget = new Color(0.3221, 0.2242, 0.4537);
  private static final Color kYellowTarget = new Color(0.2140, 0.6942, 0.0917);

  private Tincta m_sensor;
  private final ColorMatch m_matcher = new ColorMatch();

  @Override
  public void robotInit() {
    m_sensor = new Tincta(I2C.Port.kOnboard);
    // Short integration and a faster rate, so each 20 ms loop sees fresh colour.
    m_sensor.setGain(Tincta.GainFactor.k6x);
    m_sensor.configureColorSensor(Tincta.ColorResolution.k16bit,
        Tincta.ColorMeasurementRate.k25ms);

    m_matcher.addColorMatch(kRedTarget);
    m_matcher.addColorMatch(kGreenTarget);
    m_matcher.addColorMatch(kBlueTarget);
    m_matcher.addColorMatch(kYellowTarget);
    m_matcher.setConfidenceThreshold(0.95);
  }

  @Override
  public void robotPeriodic() {
    if (m_sensor.hasReset()) {
      // The chip lost its settings and stopped measuring; the sensor object
      // remembers what this program set and writes it again.
      m_sensor.reinitialize();
    }

    Optional<ColorMatch.Result> match = m_matcher.matchColor(m_sensor.getColor());
    SmartDashboard.putString("Color", match.map(m -> nameOf(m.color)).orElse("unknown"));
    SmartDashboard.putNumber("Confidence", match.map(m -> m.confidence).orElse(0.0));
    SmartDashboard.putNumber("Proximity", m_sensor.getProximity());
    SmartDashboard.putBoolean("Sensor connected", m_sensor.isConnected());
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
    if (m_sensor != null) {
      m_sensor.close();
    }
  }
}
