#pragma once

// The platform's headers and namespaces for the season the stand-in is
// gathered for. WPILib 2027 moved wpilibc's classes from frc to wpi and the
// HAL's C++ classes from hal to wpi::hal, under new header paths; the HAL's C
// calls kept their names.

#include <standin/Ports.h>
#include <standin/Season.h>

#if STANDIN_WPILIB_GROUP >= 2027
#include <wpi/hal/DriverStation.h>
#include <wpi/hal/I2C.h>
#include <wpi/hal/SimDevice.hpp>
#include <wpi/hardware/bus/I2C.hpp>
#define STANDIN_WPILIBC_NAMESPACE wpi
#define STANDIN_HAL_NAMESPACE wpi::hal
#define STANDIN_INVALID_HANDLE HAL_INVALID_HANDLE
#else
#include <frc/I2C.h>
#include <hal/DriverStation.h>
#include <hal/I2C.h>
#include <hal/SimDevice.h>
#define STANDIN_WPILIBC_NAMESPACE frc
#define STANDIN_HAL_NAMESPACE hal
#define STANDIN_INVALID_HANDLE HAL_kInvalidHandle
#endif
