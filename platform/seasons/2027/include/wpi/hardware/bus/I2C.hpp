#pragma once

#include <stdint.h>

#include "wpi/hal/I2C.h"
#include "wpi/hal/I2CTypes.h"
#include "wpi/hal/Types.hpp"

namespace wpi {

/// One device on one of the controller's I2C buses (WPILib 2027). Every
/// transfer returns true when it failed ("aborted"), false when it succeeded.
/// Move-only: the port handle closes the bus when the last user goes.
class I2C {
 public:
  /// Systemcore's two buses; it has no expansion port.
  enum class Port {
    PORT_0 = 0,  ///< The first bus.
    PORT_1       ///< The second bus.
  };

  /// Open the device at the 7-bit deviceAddress on port.
  I2C(Port port, int deviceAddress);

  I2C(I2C&&) = default;
  I2C& operator=(I2C&&) = default;

  /// The bus this object was opened on.
  Port GetPort() const;

  /// The device's 7-bit address.
  int GetDeviceAddress() const;

  /// Send sendSize bytes, then receive receiveSize bytes, in one transfer.
  bool Transaction(uint8_t* dataToSend, int sendSize, uint8_t* dataReceived, int receiveSize);

  /// Address the device with no data.
  bool AddressOnly();

  /// Write data to the register at registerAddress.
  bool Write(int registerAddress, uint8_t data);

  /// Write count bytes with no register address.
  bool WriteBulk(uint8_t* data, int count);

  /// Read count (1..255) bytes from registerAddress onward into data.
  bool Read(int registerAddress, int count, uint8_t* data);

  /// Read count bytes with no register address.
  bool ReadOnly(int count, uint8_t* buffer);

  /// True when the count bytes from registerAddress onward equal expected.
  bool VerifySensor(int registerAddress, int count, const uint8_t* expected);

 private:
  wpi::hal::Handle<HAL_I2CPort, HAL_CloseI2C, HAL_I2C_PORT_INVALID> m_port;
  int m_deviceAddress;
};

}  // namespace wpi
