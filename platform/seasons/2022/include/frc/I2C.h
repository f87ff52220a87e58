#pragma once

#include <stdint.h>

#include <hal/I2CTypes.h>

namespace frc {

/// A channel to one device on one of the controller's I2C buses (seasons
/// 2022 to 2024: no base class, a destructor of its own).
///
/// In the stand-in a channel picks its transport when it is constructed: an
/// in-process device attached to (port, address) with standin::AttachDevice,
/// else the Linux i2c-dev device file of the port, else none (every transfer
/// fails). Transfers return true when they failed. A channel can be neither
/// copied nor, as on the platform (whose port handle cannot take the invalid
/// port back), moved: the defaulted move operations do not compile when used.
class I2C {
 public:
  /// The controller's I2C buses.
  enum Port {
    kOnboard = 0,  ///< The controller's onboard bus.
    kMXP,          ///< The bus on the expansion port.
  };

  /// Open a channel to the device at the 7-bit deviceAddress on port.
  I2C(Port port, int deviceAddress);
  ~I2C();

  /// Declared as the platform declares it; does not compile when used.
  I2C(I2C&&) = default;
  /// Declared as the platform declares it; does not compile when used.
  I2C& operator=(I2C&&) = default;

  /// Send sendSize bytes, then receive receiveSize bytes, in one transaction.
  /// The stand-in carries a register read (1 byte out, 1 to 255 in), a write
  /// alone (1 to 255 bytes out) and a read alone (1 to 255 bytes in), and
  /// fails other shapes.
  bool Transaction(uint8_t* dataToSend, int sendSize, uint8_t* dataReceived, int receiveSize);

  /// Address the device without data (the stand-in fails this).
  bool AddressOnly();

  /// Write one byte to registerAddress (a register outside 0..255 fails
  /// without a transfer).
  bool Write(int registerAddress, uint8_t data);

  /// Send count bytes (1 to 255) as one write with no register address of its
  /// own, such as a multiplexer's control byte.
  bool WriteBulk(uint8_t* data, int count);

  /// Read count bytes from consecutive registers starting at registerAddress
  /// into data (a count outside 1..standin::kMaxTransferBytes, a null buffer
  /// or a register outside 0..255 fails without a transfer and leaves data
  /// untouched).
  bool Read(int registerAddress, int count, uint8_t* data);

  /// Read count bytes (1 to 255) without addressing a register first, such as
  /// a multiplexer's control byte (a count outside that range or a null buffer
  /// fails without a transfer).
  bool ReadOnly(int count, uint8_t* buffer);

  /// True when count registers from registerAddress hold expected.
  bool VerifySensor(int registerAddress, int count, const uint8_t* expected);

  /// The port this channel was opened on (not for a moved-from channel).
  Port GetPort() const;
  /// The 7-bit device address this channel talks to.
  int GetDeviceAddress() const;

 private:
  hal::I2CPort m_port;
  int m_deviceAddress;
};

}  // namespace frc
