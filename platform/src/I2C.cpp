#include "PlatformNames.h"

#include "ChannelInternal.h"

namespace STANDIN_WPILIBC_NAMESPACE {

I2C::I2C(Port port, int deviceAddress)
    : m_port(static_cast<HAL_I2CPort>(port)), m_deviceAddress(deviceAddress) {
  int32_t status = 0;
  HAL_InitializeI2C(m_port, &status);
  standin::detail::OpenChannel(this, m_port, m_deviceAddress);
}

#if STANDIN_WPILIB_GROUP < 2025
I2C::~I2C() {
  standin::detail::CloseChannel(this);
  HAL_CloseI2C(m_port);
}
#endif
// From 2025 the port handle closes the bus (HAL_CloseI2C), and the bus
// forgets the port's channels when its last user closes it.

bool I2C::Transaction(uint8_t* dataToSend, int sendSize, uint8_t* dataReceived,
                      int receiveSize) {
  return standin::detail::ChannelTransaction(this, m_port, m_deviceAddress, dataToSend, sendSize,
                                             dataReceived, receiveSize);
}

bool I2C::AddressOnly() { return Transaction(nullptr, 0, nullptr, 0); }

bool I2C::Write(int registerAddress, uint8_t data) {
  return standin::detail::ChannelWrite(this, m_port, m_deviceAddress, registerAddress, data);
}

// As the platform's: one write message of count bytes (HAL_WriteI2C).
bool I2C::WriteBulk(uint8_t* data, int count) {
  return standin::detail::ChannelWriteBytes(this, m_port, m_deviceAddress, data, count);
}

bool I2C::Read(int registerAddress, int count, uint8_t* data) {
  return standin::detail::ChannelRead(this, m_port, m_deviceAddress, registerAddress, count,
                                      data);
}

// As the platform's: one read message of count bytes (HAL_ReadI2C). The
// platform reports a count below 1 or a null buffer as an error (2020 and 2021)
// or throws (from 2022); the stand-in fails it without a transfer.
bool I2C::ReadOnly(int count, uint8_t* buffer) {
  return standin::detail::ChannelReadBytes(this, m_port, m_deviceAddress, count, buffer);
}

bool I2C::VerifySensor(int registerAddress, int count, const uint8_t* expected) {
  if (count < 1 || expected == nullptr) {
    return false;
  }
  constexpr int kChunk = 4;
  uint8_t chunk[kChunk];
  for (int offset = 0; offset < count; offset += kChunk) {
    const int length = count - offset < kChunk ? count - offset : kChunk;
    if (Read(registerAddress + offset, length, chunk)) {
      return false;
    }
    for (int i = 0; i < length; ++i) {
      if (chunk[i] != expected[offset + i]) {
        return false;
      }
    }
  }
  return true;
}

#if STANDIN_WPILIB_GROUP >= 2022
// Out of line from 2022; before, GetPort is inline (the stand-in's addition)
// and GetDeviceAddress does not exist.
I2C::Port I2C::GetPort() const { return static_cast<Port>(static_cast<HAL_I2CPort>(m_port)); }

int I2C::GetDeviceAddress() const { return m_deviceAddress; }
#endif

}  // namespace STANDIN_WPILIBC_NAMESPACE
