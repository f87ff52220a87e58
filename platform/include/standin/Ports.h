#pragma once

// The platform's I2C class and ports under names of the stand-in's own, so
// that its extras (the bus, the emulator, the tool) serve every season:
// WPILib 2027 renamed frc::I2C with kOnboard and kMXP to wpi::I2C with
// PORT_0 and PORT_1, and Systemcore wires its buses to other adapters.

#if __has_include(<wpi/hardware/bus/I2C.hpp>)
#include <wpi/hardware/bus/I2C.hpp>
#else
#include <frc/I2C.h>
#endif

namespace standin {

#if __has_include(<wpi/hardware/bus/I2C.hpp>)
/// The platform's I2C channel class.
using I2C = wpi::I2C;
#else
/// The platform's I2C channel class.
using I2C = frc::I2C;
#endif

/// One of the controller's I2C ports.
using Port = I2C::Port;

/// A port as a person names it and as the controller's HAL opens it.
struct PortFacts {
  Port port;               ///< The platform's value.
  const char* name;        ///< What a person types for it ("onboard", "0").
  const char* devicePath;  ///< The Linux i2c-dev file the robot's HAL opens for it.
};

/// The controller's ports, in the platform's order.
#if __has_include(<wpi/hardware/bus/I2C.hpp>)
inline constexpr PortFacts kPorts[] = {
    {Port::PORT_0, "0", "/dev/i2c-10"},
    {Port::PORT_1, "1", "/dev/i2c-1"},
};
#else
inline constexpr PortFacts kPorts[] = {
    {I2C::kOnboard, "onboard", "/dev/i2c-2"},
    {I2C::kMXP, "mxp", "/dev/i2c-1"},
};
#endif

/// The number of ports.
inline constexpr int kPortCount = static_cast<int>(sizeof(kPorts) / sizeof(kPorts[0]));

/// True when port is one of the controller's ports.
constexpr bool IsValidPort(Port port) {
  return static_cast<int>(port) >= 0 && static_cast<int>(port) < kPortCount;
}

}  // namespace standin
