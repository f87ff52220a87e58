// The platform's C++ pieces the library calls that its MSVC-built libraries
// would provide, written over the HAL's C calls as the platform writes them:
// the copy Tincta.dll carries. Programs built with MSVC bring the platform's
// MSVC-built libraries, whose C++ interface a MinGW-built DLL cannot call;
// the HAL's interface is C, so a DLL built from this needs only the HAL's
// DLL. Only what the library calls is here.
//
// Unlike the stand-in's wpilibc (I2C.cpp), a channel keeps no transport of
// its own: each transfer takes the HAL's route to the device attached at
// (port, address) at that moment.

#include "PlatformNames.h"

#include "SimDeviceKey.h"

namespace STANDIN_HAL_NAMESPACE {

// Out of line in the platform's HAL, so C++ there; a name and a C call here.
SimDevice::SimDevice(const char* name, int index, int channel) {
  if (name != nullptr) {
    m_handle = HAL_CreateSimDevice(standin::detail::SimDeviceKey(name, index, channel).c_str());
  }
}

}  // namespace STANDIN_HAL_NAMESPACE

namespace STANDIN_WPILIBC_NAMESPACE {

I2C::I2C(Port port, int deviceAddress)
    : m_port(static_cast<HAL_I2CPort>(port)), m_deviceAddress(deviceAddress) {
  int32_t status = 0;
  HAL_InitializeI2C(m_port, &status);
}

#if STANDIN_WPILIB_GROUP < 2025
I2C::~I2C() { HAL_CloseI2C(m_port); }
#endif  // from 2025 the port handle closes the bus itself

bool I2C::Transaction(uint8_t* dataToSend, int sendSize, uint8_t* dataReceived,
                      int receiveSize) {
  return HAL_TransactionI2C(m_port, m_deviceAddress, dataToSend, sendSize, dataReceived,
                            receiveSize) < 0;
}

bool I2C::Write(int registerAddress, uint8_t data) {
  const uint8_t buffer[2] = {static_cast<uint8_t>(registerAddress), data};
  return HAL_WriteI2C(m_port, m_deviceAddress, buffer, 2) < 0;
}

bool I2C::Read(int registerAddress, int count, uint8_t* data) {
  if (count < 1 || data == nullptr) {
    return true;
  }
  uint8_t address = static_cast<uint8_t>(registerAddress);
  return Transaction(&address, 1, data, count);
}

bool I2C::WriteBulk(uint8_t* data, int count) {
  return HAL_WriteI2C(m_port, m_deviceAddress, data, count) < 0;
}

bool I2C::ReadOnly(int count, uint8_t* buffer) {
  if (count < 1 || buffer == nullptr) {
    return true;
  }
  return HAL_ReadI2C(m_port, m_deviceAddress, buffer, count) < 0;
}

#if STANDIN_WPILIB_GROUP >= 2022
// Out of line from 2022; before, GetPort is inline (the stand-in's addition)
// and GetDeviceAddress does not exist.
I2C::Port I2C::GetPort() const { return static_cast<Port>(static_cast<HAL_I2CPort>(m_port)); }

int I2C::GetDeviceAddress() const { return m_deviceAddress; }
#endif

}  // namespace STANDIN_WPILIBC_NAMESPACE
