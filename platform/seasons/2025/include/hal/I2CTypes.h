#pragma once

#include "hal/Types.h"

/// The controller's I2C buses, as the C calls number them.
HAL_ENUM(HAL_I2CPort){HAL_I2C_kInvalid = -1, HAL_I2C_kOnboard, HAL_I2C_kMXP};
