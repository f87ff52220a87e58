#pragma once

// Between frc::I2C (in the wpilibc library) and the bus (in the wpiHal
// library): each frc::I2C object keeps the transport it chose when it was
// constructed. frc::I2C has the platform's layout, which has no room for it,
// so the bus keeps it by object. Not installed.

#include <cstdint>

namespace standin::detail {

/// HAL_InitializeI2C's status for a port that does not exist.
constexpr int32_t kParameterOutOfRange = -1028;

/// Choose owner's transport to (port, address) now; replaces an earlier one.
void OpenChannel(const void* owner, int port, int address);
/// Close owner's transport, if it has one.
void CloseChannel(const void* owner);
/// A register read through owner's transport when owner is still on (port,
/// address), else through the shared route. True when it failed; a count
/// outside 1..kMaxTransferBytes, a null buffer or a register outside 0..255
/// fails without a transfer.
bool ChannelRead(const void* owner, int port, int address, int registerAddress, int count,
                 uint8_t* data);
/// A register write, routed as ChannelRead. True when it failed.
bool ChannelWrite(const void* owner, int port, int address, int registerAddress, uint8_t data);
/// A read of count bytes with no register address, routed and checked as
/// ChannelRead. True when it failed.
bool ChannelReadBytes(const void* owner, int port, int address, int count, uint8_t* data);
/// A write of count bytes as one message, routed and checked as ChannelRead
/// (2 bytes are a register write). True when it failed.
bool ChannelWriteBytes(const void* owner, int port, int address, const uint8_t* data,
                       int count);
/// A transaction of the shapes the stand-in carries (a register read, a read
/// alone, a write alone), routed as ChannelRead; other shapes fail without a
/// transfer. True when it failed.
bool ChannelTransaction(const void* owner, int port, int address, const uint8_t* dataToSend,
                        int sendSize, uint8_t* dataReceived, int receiveSize);

}  // namespace standin::detail
