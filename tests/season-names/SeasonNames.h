#pragma once

// The tests are written in the names WPILib used up to 2026. WPILib 2027
// renamed them: frc::I2C (kOnboard, kMXP) became wpi::I2C (PORT_0, PORT_1),
// frc::Color wpi::util::Color, hal::SimDevice wpi::hal::SimDevice and
// frc::sim wpi::sim, under new header paths. A 2027 build puts this folder on
// the tests' include path, so that one suite runs on every season. Only the
// tests see these names: the library, the tool and the examples use each
// season's own.

#include <wpi/hal/I2C.h>
#include <wpi/hal/SimDevice.hpp>
#include <wpi/hardware/bus/I2C.hpp>
#include <wpi/simulation/SimDeviceSim.hpp>
#include <wpi/util/Color.hpp>

namespace frc {

/// wpi::I2C under its old name, with the old port names.
class I2C : public wpi::I2C {
 public:
  using wpi::I2C::I2C;
  static constexpr Port kOnboard = Port::PORT_0;
  static constexpr Port kMXP = Port::PORT_1;
};

using Color = wpi::util::Color;

namespace sim {
using SimDeviceSim = wpi::sim::SimDeviceSim;
}  // namespace sim

}  // namespace frc

namespace hal {
using wpi::hal::SimBoolean;
using wpi::hal::SimDouble;
using wpi::hal::SimEnum;
using wpi::hal::SimValue;

/// wpi::hal::SimDevice under its old name, with the old direction names.
class SimDevice : public wpi::hal::SimDevice {
 public:
  using wpi::hal::SimDevice::SimDevice;
  static constexpr Direction kInput = Direction::INPUT;
  static constexpr Direction kOutput = Direction::OUTPUT;
  static constexpr Direction kBidir = Direction::BIDIR;
};
}  // namespace hal

// The HAL's C names of 2021-2026.
inline constexpr HAL_I2CPort HAL_I2C_kInvalid = HAL_I2C_PORT_INVALID;
inline constexpr HAL_I2CPort HAL_I2C_kOnboard = HAL_I2C_PORT_0;
inline constexpr HAL_I2CPort HAL_I2C_kMXP = HAL_I2C_PORT_1;
inline constexpr HAL_SimValueDirection HAL_SimValueInput = HAL_SIM_VALUE_INPUT;
inline constexpr HAL_SimValueDirection HAL_SimValueOutput = HAL_SIM_VALUE_OUTPUT;
inline constexpr HAL_SimValueDirection HAL_SimValueBidir = HAL_SIM_VALUE_BIDIR;
