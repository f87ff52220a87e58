#include "Robot.h"

#include <array>
#include <chrono>
#include <optional>

#include <frc/util/Color.h>
#include <zoven/Tincta.h>

namespace {

struct NamedColour {
  const char* name;
  frc::Color colour;
};

// Targets as `tincta calibrate` measured them (see examples/targets.json).
const std::array<NamedColour, 4> kTargets = {{
    {"red", frc::Color(0.6117, 0.2316, 0.1566)},
    {"green", frc::Color(0.0253, 0.6776, 0.2972)},
    {"blue", frc::Color(0.3221, 0.2242, 0.4537)},
    {"yellow", frc::Color(0.2140, 0.6942, 0.0917)},
}};

}  // namespace

Robot::Robot(frc::I2C::Port port) : m_colourReader(port) {}

void Robot::RobotInit() {
  for (const NamedColour& target : kTargets) {
    m_matcher.AddColorMatch(target.colour);
  }
  m_matcher.SetConfidenceThreshold(0.95);
  // Short integration and a faster rate, for fresh colour every 50 ms. The
  // reader writes them on its thread and restores them after a reset.
  m_colourReader.SetGain(zoven::Tincta::GainFactor::k6x);
  m_colourReader.ConfigureColorSensor(zoven::Tincta::ColorResolution::k16bit,
                                      zoven::Tincta::ColorMeasurementRate::k25ms);
}

void Robot::RobotPeriodic() {
  // A copy of the latest reading: no bus traffic, no waiting.
  const zoven::TinctaReader::Reading reading = m_colourReader.GetReading();
  m_dashboard.resets = m_colourReader.GetResetCount();
  m_dashboard.proximity = reading.proximity;
  m_dashboard.confidence = 0.0;
  if (reading.polls == 0) {
    m_dashboard.colour = "waiting";  // the reader's first poll is under way
    return;
  }
  if (!reading.connected || !reading.HasMeasurement()) {
    m_dashboard.colour = "no sensor";
    return;
  }
  m_dashboard.ageMs = std::chrono::duration<double, std::milli>(reading.Age()).count();
  double confidence = 0.0;
  const std::optional<frc::Color> match = m_matcher.MatchColor(reading.color, confidence);
  m_dashboard.colour = "unknown";
  m_dashboard.confidence = confidence;
  for (const NamedColour& target : kTargets) {
    if (match && target.colour == *match) {
      m_dashboard.colour = target.name;
    }
  }
}
