#pragma once

// A game-piece robot: two colour sensors, one on the first I2C port (at the
// intake: onboard on the roboRIO, PORT_0 on Systemcore) and one on the second
// (at the indexer: MXP, PORT_1), each read by its own
// background reader. Every 20 ms each sensor says whether a piece is there,
// from its proximity with hysteresis, and which piece, from its colour
// matched against the targets that `tincta calibrate` wrote and GradleRIO
// deployed (src/main/deploy/targets.json). Results go to the dashboard under
// "Intake/..." and "Indexer/...", and the driver station hears of each change.

#include <cstdint>
#include <string>

#include <zoven/ColorMatch.h>
#include <zoven/I2CMux.h>
#include <zoven/TinctaReader.h>

// The platform's names: WPILib 2027 moved them from frc to wpi and named
// Systemcore's ports PORT_0 and PORT_1.
#if __has_include(<wpi/hardware/bus/I2C.hpp>)
#include <wpi/framework/TimedRobot.hpp>
#include <wpi/hardware/bus/I2C.hpp>
using TimedRobot = wpi::TimedRobot;
using I2CPort = wpi::I2C::Port;
inline constexpr I2CPort kIntakePort = I2CPort::PORT_0;
inline constexpr I2CPort kIndexerPort = I2CPort::PORT_1;
#else
#include <frc/I2C.h>
#include <frc/TimedRobot.h>
using TimedRobot = frc::TimedRobot;
using I2CPort = frc::I2C::Port;
inline constexpr I2CPort kIntakePort = frc::I2C::kOnboard;
inline constexpr I2CPort kIndexerPort = frc::I2C::kMXP;
#endif

/// One sensor's view of the pieces passing it.
class PieceSensor {
 public:
  /// Proximity counts (0 to 2047, higher is closer) at which a piece counts
  /// as arrived and as gone. The gap between them keeps a piece that wobbles
  /// at the edge of the range from flickering in and out.
  static constexpr uint32_t kArrivedAbove = 500;
  static constexpr uint32_t kGoneBelow = 300;

  /// A sensor called name (the dashboard's key prefix) on port.
  PieceSensor(std::string name, I2CPort port);
  /// A sensor called name on channel (0 to 7) of an I2C multiplexer.
  PieceSensor(std::string name, const zoven::I2CMux& mux, int channel);

  /// Sensor settings; once, when the robot starts. The reader keeps them
  /// across the sensor's resets.
  void Configure();

  /// Look at the latest reading, publish it, and tell the driver station
  /// when the piece changed.
  void Update(zoven::ColorMatch& matcher);

  /// "none", a target's name, "unknown" (a piece no target matches),
  /// "no sensor" or "waiting" (before the first reading).
  const std::string& GetPiece() const { return m_piece; }
  bool IsPiecePresent() const { return m_present; }
  zoven::TinctaReader& GetReader() { return m_reader; }

 private:
  std::string m_name;
  zoven::TinctaReader m_reader;  // owns the sensor and polls it on its own thread
  bool m_present = false;
  std::string m_piece = "waiting";
};

/// The targets that `tincta calibrate` wrote, from targets.json in
/// deployDirectory; none (pieces seen but not named) and an error to the
/// driver station when the file cannot be loaded.
zoven::ColorMatch LoadDeployedTargets(const std::string& deployDirectory);

class Robot : public TimedRobot {
 public:
  /// Loads the deployed targets and configures both sensors (in the
  /// constructor, as WPILib advises from 2024 and requires from 2027).
  /// deployDirectory: where targets.json is; the robot's deploy folder unless
  /// a simulation names its own.
  explicit Robot(std::string deployDirectory = zoven::ColorMatch::GetDeployDirectory());
  /// Every 20 ms: each sensor's piece, on the dashboard.
  void RobotPeriodic() override;

  const PieceSensor& GetIntake() const { return m_intake; }
  const PieceSensor& GetIndexer() const { return m_indexer; }
  PieceSensor& GetIntake() { return m_intake; }
  PieceSensor& GetIndexer() { return m_indexer; }

 private:
  std::string m_deployDirectory;
  zoven::ColorMatch m_matcher;
  PieceSensor m_intake{"Intake", kIntakePort};
  PieceSensor m_indexer{"Indexer", kIndexerPort};
};
