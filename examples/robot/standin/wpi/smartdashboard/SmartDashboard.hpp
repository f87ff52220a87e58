#pragma once

// For building the example inside this repository only: WPILib 2027's
// wpi::SmartDashboard, the same calls as before under the new name.

#include <frc/smartdashboard/SmartDashboard.h>

namespace wpi {
using SmartDashboard = frc::SmartDashboard;
}  // namespace wpi
