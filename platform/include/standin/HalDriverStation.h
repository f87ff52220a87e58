#pragma once

// The HAL's report call, the same in every season; hal/DriverStation.h (from 2027 wpi/hal/DriverStation.h) is this.

#include <stdint.h>

#if __has_include(<wpi/hal/Types.h>)
#include <wpi/hal/Types.h>
#else
#include <hal/Types.h>
#endif
#ifdef __cplusplus
extern "C" {
#endif

/// Send an error (isError true) or warning to the driver station. details is
/// the message; location and callStack may be empty. The stand-in keeps the
/// message (standin/Reports.h) and, when printMsg is true and echoing is on,
/// writes it to stderr. Returns 0.
int32_t HAL_SendError(HAL_Bool isError, int32_t errorCode, HAL_Bool isLVCode,
                      const char* details, const char* location, const char* callStack,
                      HAL_Bool printMsg);

#ifdef __cplusplus
}  // extern "C"
#endif
