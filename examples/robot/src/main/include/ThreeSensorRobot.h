#pragma once

// The game-piece robot with three sensors, watching a piece from the left,
// the centre and the right. All three sit at the sensor's fixed address
// 0x52, so they cannot share one port: they go behind an I2C multiplexer on
// the first port (its address pins low: 0x70), on its channels 0, 1 and 2,
// each read by its own background reader. The multiplexer keeps each
// sensor's transfers on its own channel, whichever reader makes them, and
// heals a switch that lost power. Wiring: docs/wiring.md.

#include <string>

#include <zoven/ColorMatch.h>
#include <zoven/I2CMux.h>

#include "Robot.h"

class ThreeSensorRobot : public TimedRobot {
 public:
  /// The multiplexer's address and the sensors' channels.
  static constexpr int kMuxAddress = zoven::I2CMux::kDefaultAddress;
  static constexpr int kLeftChannel = 0;
  static constexpr int kCenterChannel = 1;
  static constexpr int kRightChannel = 2;

  /// Loads the deployed targets and configures the three sensors.
  explicit ThreeSensorRobot(
      std::string deployDirectory = zoven::ColorMatch::GetDeployDirectory());
  /// Every 20 ms: each sensor's piece, on the dashboard under "Left/...",
  /// "Center/..." and "Right/...".
  void RobotPeriodic() override;

  PieceSensor& GetLeft() { return m_left; }
  PieceSensor& GetCenter() { return m_center; }
  PieceSensor& GetRight() { return m_right; }

 private:
  zoven::ColorMatch m_matcher;
  zoven::I2CMux m_mux{kIntakePort, kMuxAddress};
  PieceSensor m_left{"Left", m_mux, kLeftChannel};
  PieceSensor m_center{"Center", m_mux, kCenterChannel};
  PieceSensor m_right{"Right", m_mux, kRightChannel};
};
