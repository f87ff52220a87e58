#pragma once

#include <cstdint>
#include <memory>

namespace standin {
class I2CTransport;
}

namespace frc {

/// A channel to one device on one of the controller's I2C buses.
///
/// The channel picks its transport when it is constructed: an in-process
/// device attached to (port, address) with standin::AttachDevice, else the
/// Linux i2c-dev device file of the port, else none (every transfer fails).
/// It owns its transport, so it can be moved but not copied.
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

  I2C(const I2C&) = delete;
  I2C& operator=(const I2C&) = delete;
  /// Take over another channel and its transport.
  I2C(I2C&&) noexcept;
  /// Close this channel, then take over another's transport.
  I2C& operator=(I2C&&) noexcept;

  /// Read count bytes from consecutive registers starting at registerAddress
  /// into data. Returns true when the transfer failed (a count outside
  /// 1..standin::kMaxTransferBytes, a null buffer or a register outside
  /// 0..255 fails without a transfer and leaves data untouched).
  bool Read(int registerAddress, int count, uint8_t* data);

  /// Write one byte to registerAddress. Returns true when the transfer failed
  /// (a register outside 0..255 fails without a transfer).
  bool Write(int registerAddress, uint8_t data);

  /// The port this channel was opened on.
  Port GetPort() const { return m_port; }
  /// The 7-bit device address this channel talks to.
  int GetDeviceAddress() const { return m_deviceAddress; }

 private:
  Port m_port;
  int m_deviceAddress;
  std::unique_ptr<standin::I2CTransport> m_transport;
};

}  // namespace frc
