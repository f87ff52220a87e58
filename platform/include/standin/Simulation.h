#pragma once

// Runtime switches of the stand-in's simulation side.

#include <string>

namespace standin {

/// Whether HAL_CreateSimDevice grants devices. Off by default, as on a robot
/// controller; a simulator or test turns it on before constructing sensors.
void SetSimDevicesEnabled(bool enabled);
/// True when simulated devices are granted.
bool SimDevicesEnabled();

/// Make HAL_CreateSimValue refuse (return 0 for) every value named name from
/// now on, as a platform short of value slots would, so that tests can reach
/// a driver's path for a missing value. An empty name refuses none (the default).
void SetRefusedSimValueName(const std::string& name);

}  // namespace standin
