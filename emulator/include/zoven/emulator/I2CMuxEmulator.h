#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <standin/Bus.h>
#include <standin/Ports.h>

namespace zoven::emulator {

/// One transfer an emulated multiplexer saw on its port: to its own control
/// register, or routed to the devices behind it.
struct MuxTransferRecord {
  int address;                 ///< The 7-bit address on the port (the multiplexer's own for
                               ///< its control register).
  standin::TransferKind kind;  ///< Read or write.
  int registerAddress;         ///< First register addressed, or standin::kNoRegister.
  int count;                   ///< Bytes asked for (reads) or sent (writes; 1 for a register
                               ///< write).
  uint8_t channels;            ///< Bit n set: the transfer reached the device at address on
                               ///< channel n, answered or not (0 for the control register, and
                               ///< when no connected channel has a device there).
  bool failed;                 ///< True when the transfer failed.
  bool conflict;               ///< Two or more devices answered at once.
};

/// Same address, kind, register, count, channels and outcome.
bool operator==(const MuxTransferRecord& a, const MuxTransferRecord& b);
/// Not the same transfer.
inline bool operator!=(const MuxTransferRecord& a, const MuxTransferRecord& b) {
  return !(a == b);
}

/// An 8-channel I2C multiplexer (a bus switch at 0x70 to 0x77) on one of the
/// stand-in's ports, with device models (SensorEmulator, any
/// standin::I2CDevice) attached behind it on its channels. Thread-safe.
///
/// The switch, as the chip behaves:
/// - Its one register is the channel mask, written and read with no register
///   address: bit n connects channel n to the port. Several channels may be
///   connected at once. A write of several bytes keeps the last one; a read
///   returns the mask in every byte. A register read or write addressed to
///   it is, on the wire, a write of the register byte (and the value) followed
///   by a read, so it sets the mask as those bytes say.
/// - It powers up with the mask 0 (every channel disconnected), and a power
///   glitch (PowerGlitch()) brings it back there; the devices behind it keep
///   their state.
/// - A transfer to address A on the port reaches every device at A on every
///   connected channel. None: no acknowledge, the transfer fails. One: that
///   device answers. Two or more answering at once is a bus conflict: each of
///   them takes the transfer (a write changes every one of them), a read
///   leaves in the buffer what the wire carried (the bitwise AND of their
///   answers), the transfer fails (though the real bus acknowledges it), and
///   Conflicts() counts it: data from two devices never passes as one's.
///
/// Routing: the stand-in hands a port's transfers to the device attached at
/// their address. The multiplexer attaches itself at its own address and one
/// route at every address it has a device behind it at; a route sends each
/// transfer through the multiplexer's channel mask to the devices there. So a
/// device behind it is attached with AddDevice, never with
/// standin::AttachDevice, and an address the multiplexer routes belongs to it
/// on that port (attaching another device there replaces the route). As with
/// any attached device, channels opened on the port before AddDevice do not
/// see a route added after them.
///
/// Every transfer is logged (the latest kMaxLoggedTransfers), with the channels
/// it reached.
class I2CMuxEmulator : public standin::I2CDevice,
                       public std::enable_shared_from_this<I2CMuxEmulator> {
 private:
  struct PassKey {};

 public:
  /// Channels behind the switch.
  static constexpr int kChannelCount = 8;
  /// The lowest address the switch can be strapped to (its address pins all low).
  static constexpr int kFirstAddress = 0x70;
  /// The highest address the switch can be strapped to.
  static constexpr int kLastAddress = 0x77;
  /// Transfers the log keeps; older ones are dropped.
  static constexpr std::size_t kMaxLoggedTransfers = 10000;

  /// Use Attach().
  I2CMuxEmulator(PassKey, standin::Port port, int address);
  /// Leaves the port alone: routes still attached stop answering (Detach()
  /// first to take them off).
  ~I2CMuxEmulator() override;
  /// Not copied: the port's routes lead to one multiplexer.
  I2CMuxEmulator(const I2CMuxEmulator&) = delete;
  /// Not copied.
  I2CMuxEmulator& operator=(const I2CMuxEmulator&) = delete;

  /// Create a multiplexer, powered up (mask 0), and attach it at (port,
  /// address). Throws std::invalid_argument for an address outside
  /// kFirstAddress..kLastAddress.
  static std::shared_ptr<I2CMuxEmulator> Attach(standin::Port port, int address = kFirstAddress);

  /// Put device at the 7-bit address on channel (replacing one there) and
  /// route that address on the port through the multiplexer. Throws
  /// std::invalid_argument for a channel outside 0..7, an address outside
  /// 0..0x7F or the multiplexer's own, or a null device.
  void AddDevice(int channel, int address, std::shared_ptr<standin::I2CDevice> device);
  /// Take the device at address off channel, if any; the address stops being
  /// routed when no channel has a device there.
  void RemoveDevice(int channel, int address);
  /// Take the multiplexer and its routes off the port (whatever is attached at
  /// those addresses now). Its devices stay on their channels.
  void Detach();

  /// The port the multiplexer is attached to.
  standin::Port GetPort() const { return m_port; }
  /// The multiplexer's own address.
  int GetAddress() const { return m_address; }

  // standin::I2CDevice: the control register at the multiplexer's own address.
  bool Read(int registerAddress, int count, uint8_t* data) override;
  bool Write(int registerAddress, uint8_t data) override;
  bool ReadBytes(int count, uint8_t* data) override;
  bool WriteBytes(const uint8_t* data, int count) override;

  /// The channel mask (bit n: channel n connected).
  uint8_t GetMask() const;
  /// Set the channel mask directly, as a write would.
  void SetMask(uint8_t mask);
  /// The switch loses power for a moment: the mask goes back to 0, every
  /// channel disconnected, as at power-up.
  void PowerGlitch();
  /// No switch answers (unplugged or unpowered): control transfers fail, and
  /// so does every routed transfer, with no channel connected.
  void SetAbsent(bool absent);

  /// Bus conflicts (two or more devices answering one transfer) since
  /// creation or ClearTransfers().
  uint64_t Conflicts() const;
  /// The transfers seen, oldest first.
  std::vector<MuxTransferRecord> Transfers() const;
  /// The routed transfers that reached channel's device (channel in 0..7).
  std::vector<MuxTransferRecord> ChannelTransfers(int channel) const;
  /// Forget the transfers seen and the conflict count.
  void ClearTransfers();

 private:
  class Route;

  // A routed transfer to the devices at address behind the switch: a read into
  // readBuffer or a write of writeData, addressed at registerAddress or not
  // (standin::kNoRegister). True when it failed.
  bool RouteTransfer(int address, standin::TransferKind kind, int registerAddress, int count,
                     uint8_t* readBuffer, const uint8_t* writeData);
  // The control register's transfers; m_mutex held.
  bool ControlLocked(standin::TransferKind kind, int registerAddress, int count,
                     uint8_t* readBuffer, const uint8_t* writeData);
  void Log(const MuxTransferRecord& record);

  const standin::Port m_port;
  const int m_address;
  mutable std::mutex m_mutex;  // guards all below; held across a routed transfer, as the wire is
  uint8_t m_mask = 0;
  bool m_absent = false;
  // Per channel, the devices behind it by address.
  std::array<std::map<int, std::shared_ptr<standin::I2CDevice>>, kChannelCount> m_devices;
  // The routes attached on the port, by address.
  std::map<int, std::shared_ptr<Route>> m_routes;
  std::deque<MuxTransferRecord> m_log;
  uint64_t m_conflicts = 0;
};

}  // namespace zoven::emulator
