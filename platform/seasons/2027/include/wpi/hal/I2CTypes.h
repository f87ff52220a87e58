#pragma once

#include "wpi/hal/Types.h"

/// The controller's I2C buses. Systemcore has two and no expansion port.
HAL_ENUM(HAL_I2CPort){HAL_I2C_PORT_INVALID = -1, HAL_I2C_PORT_0, HAL_I2C_PORT_1};
