#pragma once

// A robot program's colour sensing, shaped as a timed robot: RobotInit once,
// RobotPeriodic every 20 ms. The sensor is read on the background reader's
// thread, so RobotPeriodic never waits on the I2C bus.

#include <cstdint>
#include <string>

#include <frc/I2C.h>
#include <zoven/ColorMatch.h>
#include <zoven/TinctaReader.h>

/// What the drivers see. On a robot these values go to the dashboard
/// (frc::SmartDashboard::PutString("Colour", colour) and so on); here they are
/// kept for the program to print.
struct Dashboard {
  std::string colour = "waiting";  ///< Target seen, "unknown", "no sensor" or "waiting".
  double confidence = 0.0;         ///< How sure the match is, 0 to 1.
  uint32_t proximity = 0;          ///< Proximity count, higher is closer.
  double ageMs = 0.0;              ///< How old the reading is, in milliseconds.
  uint64_t resets = 0;             ///< Sensor resets the reader has healed.
};

class Robot {
 public:
  explicit Robot(frc::I2C::Port port = frc::I2C::kOnboard);

  /// Once at start-up: targets and sensor settings.
  void RobotInit();
  /// Every 20 ms: the latest reading, matched and put on the dashboard.
  void RobotPeriodic();

  const Dashboard& GetDashboard() const { return m_dashboard; }

 private:
  zoven::TinctaReader m_colourReader;  // owns the sensor and polls it
  zoven::ColorMatch m_matcher;
  Dashboard m_dashboard;
};
