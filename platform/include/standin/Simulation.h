#pragma once

// Runtime switches of the stand-in's simulation side.

namespace standin {

/// Whether HAL_CreateSimDevice grants devices. Off by default, as on a robot
/// controller; a simulator or test turns it on before constructing sensors.
void SetSimDevicesEnabled(bool enabled);
/// True when simulated devices are granted.
bool SimDevicesEnabled();

}  // namespace standin
