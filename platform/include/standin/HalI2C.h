#pragma once

// The HAL's I2C calls, the same in every season; hal/I2C.h (from 2027 wpi/hal/I2C.h) is this.

#include <stdint.h>

#if __has_include(<wpi/hal/I2CTypes.h>)
#include <wpi/hal/I2CTypes.h>
#include <wpi/hal/Types.h>
#else
#include <hal/I2CTypes.h>
#include <hal/Types.h>
#endif

// The I2C calls. Each bus is opened once per user (HAL_InitializeI2C) and
// closed once per user (HAL_CloseI2C); a transfer names the device's 7-bit
// address. Transfers return a negative number when they failed.
//
// The stand-in routes a transfer to the in-process device attached at (port,
// address) if any (see standin/Bus.h), else to the port's i2c-dev file while
// the port is open. It carries these shapes and fails the others (a quick
// command with no data, a send of 2 or more bytes followed by a receive):
// a send of 1..255 bytes (2 bytes are a register write), a receive of 1..255
// bytes, and a 1-byte send followed by a 1..255-byte receive (a register read).

#ifdef __cplusplus
extern "C" {
#endif

/// Open port for one more user; *status is 0, or negative for a bad port.
void HAL_InitializeI2C(HAL_I2CPort port, int32_t* status);

/// Send sendSize bytes, then receive receiveSize bytes, in one transaction.
int32_t HAL_TransactionI2C(HAL_I2CPort port, int32_t deviceAddress, const uint8_t* dataToSend,
                           int32_t sendSize, uint8_t* dataReceived, int32_t receiveSize);

/// Send sendSize bytes.
int32_t HAL_WriteI2C(HAL_I2CPort port, int32_t deviceAddress, const uint8_t* dataToSend,
                     int32_t sendSize);

/// Receive count bytes without sending any.
int32_t HAL_ReadI2C(HAL_I2CPort port, int32_t deviceAddress, uint8_t* buffer, int32_t count);

/// Release one user of port; the last one closes the bus.
void HAL_CloseI2C(HAL_I2CPort port);

#ifdef __cplusplus
}  // extern "C"
#endif
