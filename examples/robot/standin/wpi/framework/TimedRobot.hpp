#pragma once

// For building the example inside this repository only: WPILib 2027's
// wpi::TimedRobot, as far as the example uses it (RobotPeriodic; 2027 has no
// RobotInit, a robot sets itself up in its constructor).

#include <frc/TimedRobot.h>

namespace wpi {
using TimedRobot = frc::TimedRobot;
}  // namespace wpi
