#pragma once

// Between the portable channel code (I2C.cpp) and the Linux i2c-dev
// transport (LinuxI2CDev.cpp). Not installed.

#include <memory>
#include <string>

#include <standin/Ports.h>
#include <standin/Bus.h>

namespace standin::detail {

/// Record how an i2c-dev channel on port came up (the open or setup step).
void SetBusStatus(Port port, const std::string& path, int error);
/// Record the errno of the latest i2c-dev transfer on port (0 after a success).
void SetLastTransferError(Port port, int error);

#if defined(STANDIN_HAS_I2C_DEV)
/// A transport over the i2c-dev device file at path, talking to address.
/// Never null: when the file cannot be opened or set up, every transfer fails.
std::unique_ptr<I2CTransport> OpenI2CDev(Port port, int address,
                                         const std::string& path);
#endif

}  // namespace standin::detail
