#pragma once

// What a person sees of the controller's two I2C ports, written out for each
// season as the robot's HAL has them: up to 2026 the roboRIO's onboard port
// on /dev/i2c-2 and its MXP port on /dev/i2c-1; from 2027 Systemcore's
// PORT_0 on /dev/i2c-10 and PORT_1 on /dev/i2c-1.

#include <standin/Season.h>

namespace zoven::test {

#if STANDIN_WPILIB_GROUP >= 2027
inline constexpr const char* kFirstPortName = "0";
inline constexpr const char* kSecondPortName = "1";
inline constexpr const char* kFirstPortFile = "/dev/i2c-10";
inline constexpr const char* kSpiPortRefusal = "--port: must be one of 0, 1; got 'spi'";
#else
inline constexpr const char* kFirstPortName = "onboard";
inline constexpr const char* kSecondPortName = "mxp";
inline constexpr const char* kFirstPortFile = "/dev/i2c-2";
inline constexpr const char* kSpiPortRefusal = "--port: must be one of onboard, mxp; got 'spi'";
#endif
inline constexpr const char* kSecondPortFile = "/dev/i2c-1";

}  // namespace zoven::test
