#pragma once

// The stand-in's I2C transports, beyond what the robot platform offers:
// in-process devices, observation of every transfer, and the Linux i2c-dev
// device file each port uses.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <standin/Ports.h>

namespace standin {

/// Most bytes one frc::I2C transfer may carry.
constexpr int kMaxTransferBytes = 255;

/// A device model that answers an frc::I2C channel in-process (an emulator or
/// a test double). Every operation returns true when the transfer failed, as
/// frc::I2C does. count is always within 1..kMaxTransferBytes.
///
/// On the wire a register write is a 2-byte write and a register read is a
/// 1-byte write followed by a read; the stand-in hands those shapes to Read
/// and Write, and every other shape (writes of 1 or 3 and more bytes, reads
/// that send nothing first) to WriteBytes and ReadBytes. A device without
/// address-less transfers (the default) fails them, as a chip that does not
/// acknowledge them would.
class I2CDevice {
 public:
  virtual ~I2CDevice() = default;
  /// Read count bytes from consecutive registers starting at registerAddress.
  virtual bool Read(int registerAddress, int count, uint8_t* data) = 0;
  /// Write one byte to registerAddress.
  virtual bool Write(int registerAddress, uint8_t data) = 0;
  /// Receive count bytes without sending a register address first (a read
  /// message on its own). Fails unless overridden.
  virtual bool ReadBytes(int count, uint8_t* data);
  /// Send count bytes as one write message with no register address of its
  /// own (count is never 2: that is Write). Fails unless overridden.
  virtual bool WriteBytes(const uint8_t* data, int count);
};

/// Attach device at (port, address); channels opened there afterwards talk to
/// it. Replaces an earlier attachment. Channels already open keep theirs.
void AttachDevice(Port port, int address, std::shared_ptr<I2CDevice> device);
/// Remove the device attached at (port, address), if any.
void DetachDevice(Port port, int address);

/// The direction of a transfer.
enum class TransferKind {
  kRead,   ///< Bytes read from the device.
  kWrite,  ///< Bytes written to the device (one after a register address).
};

/// Transfer::registerAddress of a transfer that addresses no register (a
/// read or write of plain bytes, such as a multiplexer's control byte).
constexpr int kNoRegister = -1;

/// One transfer as a channel made it. data is valid during the callback only:
/// for a read the bytes in the caller's buffer afterwards, for a write the
/// bytes sent after the register address (all of them when there is none).
struct Transfer {
  Port port;   ///< The channel's bus.
  int address;           ///< The channel's 7-bit device address.
  TransferKind kind;     ///< Read or write.
  int registerAddress;   ///< First register addressed, or kNoRegister.
  int count;             ///< Bytes asked for (reads) or sent (writes; 1 for a register write).
  const uint8_t* data;   ///< The bytes; see above for how long they live.
  bool failed;           ///< True when the transfer failed.
};

/// Called after every transfer on any channel and transport, on the thread
/// that made it. A call rejected before any transfer (count outside
/// 1..kMaxTransferBytes, null buffer, register outside 0..255, a shape the
/// stand-in does not carry) is not one.
/// An observer may add or remove observers; the change applies from the next
/// transfer.
using TransferObserver = std::function<void(const Transfer&)>;
/// Register an observer; returns an id for RemoveTransferObserver.
int AddTransferObserver(TransferObserver observer);
/// Remove an observer added before.
void RemoveTransferObserver(int id);

/// Point port at another i2c-dev device file for channels opened from now on
/// (defaults: kOnboard /dev/i2c-2, kMXP /dev/i2c-1, as on the robot controller).
/// An empty path keeps channels on port off i2c-dev: without an attached
/// device every transfer fails, which is what tests of that path want.
void SetBusDevicePath(Port port, const std::string& path);
/// Restore both ports' default device files.
void ResetBusDevicePaths();
/// The i2c-dev device file port uses.
std::string GetBusDevicePath(Port port);

/// How the most recent i2c-dev channel on a port came up.
struct BusStatus {
  std::string path;  ///< The device file.
  bool attempted = false;  ///< False when no channel on the port used i2c-dev yet.
  int error = 0;     ///< errno of the failed open or setup step; 0 when it opened.
  std::string message;  ///< A short sentence for users ("" when it opened).
  /// errno of the latest i2c-dev transfer on the port (any channel); 0 when it
  /// succeeded or none was made. ENXIO, EREMOTEIO or ENODEV: no device answered.
  int lastTransferError = 0;
};
/// The status of the last i2c-dev channel opened on port.
BusStatus GetBusStatus(Port port);

/// A short phrase for an errno from opening or using an i2c-dev file, for
/// users ("no such file", "permission denied", "no device answering", ...).
std::string DescribeBusError(int error);

/// The transport behind one channel (internal to the stand-in).
class I2CTransport {
 public:
  virtual ~I2CTransport() = default;
  /// As frc::I2C::Read, after the channel checked count and data.
  virtual bool Read(int registerAddress, int count, uint8_t* data) = 0;
  /// As frc::I2C::Write.
  virtual bool Write(int registerAddress, uint8_t data) = 0;
  /// As I2CDevice::ReadBytes, after the channel checked count and data.
  virtual bool ReadBytes(int count, uint8_t* data) = 0;
  /// As I2CDevice::WriteBytes, after the channel checked count and data.
  virtual bool WriteBytes(const uint8_t* data, int count) = 0;
};

}  // namespace standin
