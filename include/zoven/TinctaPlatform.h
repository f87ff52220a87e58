#pragma once

/// @file
/// The robot platform's types that the library's interface takes and gives,
/// under names of the library's own (zoven::platform), for the WPILib season
/// it is built for. This is the one place that knows how a season spells
/// them: a new season, or the final release of one, changes this header (and
/// the reports in the library's sources), not the driver.
///
/// | seasons     | I2C channel | colour            | simulated device     |
/// |-------------|-------------|-------------------|----------------------|
/// | 2020 - 2026 | frc::I2C    | frc::Color        | hal::SimDevice       |
/// | 2027        | wpi::I2C    | wpi::util::Color  | wpi::hal::SimDevice  |
///
/// The aliases are the platform's own types, so zoven::Tincta(port) takes a
/// frc::I2C::Port up to 2026 and a wpi::I2C::Port in 2027, and GetColor()
/// gives that season's colour type.

#if __has_include(<wpi/hardware/bus/I2C.hpp>)
#include <wpi/hal/SimDevice.hpp>
#include <wpi/hardware/bus/I2C.hpp>
#include <wpi/util/Color.hpp>
#else
#include <frc/I2C.h>
#include <frc/util/Color.h>
#include <hal/SimDevice.h>
#endif

namespace zoven::platform {

#if __has_include(<wpi/hardware/bus/I2C.hpp>)
/// The platform's I2C channel.
using I2C = wpi::I2C;
/// The platform's colour value.
using Color = wpi::util::Color;
/// The platform's simulated device.
using SimDevice = wpi::hal::SimDevice;
/// A simulated value of type double.
using SimDouble = wpi::hal::SimDouble;
#else
/// The platform's I2C channel.
using I2C = frc::I2C;
/// The platform's colour value.
using Color = frc::Color;
/// The platform's simulated device.
using SimDevice = hal::SimDevice;
/// A simulated value of type double.
using SimDouble = hal::SimDouble;
#endif

/// One of the controller's I2C ports.
using Port = I2C::Port;

#if __has_include(<wpi/hardware/bus/I2C.hpp>)
/// The controller's two I2C ports, in the platform's order.
inline constexpr Port kPorts[] = {Port::PORT_0, Port::PORT_1};
#else
/// The controller's two I2C ports, in the platform's order: onboard, MXP.
inline constexpr Port kPorts[] = {I2C::kOnboard, I2C::kMXP};
#endif

}  // namespace zoven::platform
