#include "zoven/emulator/I2CMuxEmulator.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace zoven::emulator {
namespace {

constexpr int kMaxDeviceAddress = 0x7F;  // 7-bit addressing

// Callers keep channel within 0..kChannelCount-1 before shifting.
uint8_t ChannelBit(int channel) { return static_cast<uint8_t>(1U << channel); }

// A transfer the stand-in would have refused; a caller driving the device
// directly gets a failure instead.
bool Malformed(standin::TransferKind kind, int count, const uint8_t* readBuffer,
               const uint8_t* writeData) {
  // A read needs somewhere to put bytes and a write needs bytes to send; the other pointer is
  // ignored.
  const bool hasBuffer =
      kind == standin::TransferKind::kRead ? readBuffer != nullptr : writeData != nullptr;
  // Returns true when the transfer is refused, matching the failure-is-true convention of the
  // device methods.
  return !hasBuffer || count < 1 || count > standin::kMaxTransferBytes;
}

std::string Hex(int value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Values outside one byte are printed in decimal, so 300 gives "300" and -1 gives "-1"; 0x70
  // gives "0x70".
  if (value < 0 || value > 0xFF) {
    return std::to_string(value);
  }
  return std::string("0x") + kDigits[value >> 4] + kDigits[value & 0xF];
}

}  // namespace

// Equal only when all seven fields match, including which channels were reached and whether a
// conflict occurred.
bool operator==(const MuxTransferRecord& a, const MuxTransferRecord& b) {
  return a.address == b.address && a.kind == b.kind && a.registerAddress == b.registerAddress &&
         a.count == b.count && a.channels == b.channels && a.failed == b.failed &&
         a.conflict == b.conflict;
}

// What the stand-in finds at a routed address: every transfer goes through
// the multiplexer's mask. Holds the multiplexer weakly: one that is gone
// connects nothing, so its routes no longer answer.
class I2CMuxEmulator::Route final : public standin::I2CDevice {
 public:
  Route(std::weak_ptr<I2CMuxEmulator> mux, int address)
      : m_mux(std::move(mux)), m_address(address) {}

  bool Read(int registerAddress, int count, uint8_t* data) override {
    return Send(standin::TransferKind::kRead, registerAddress, count, data, nullptr);
  }
  bool Write(int registerAddress, uint8_t data) override {
    return Send(standin::TransferKind::kWrite, registerAddress, 1, nullptr, &data);
  }
  bool ReadBytes(int count, uint8_t* data) override {
    return Send(standin::TransferKind::kRead, standin::kNoRegister, count, data, nullptr);
  }
  bool WriteBytes(const uint8_t* data, int count) override {
    return Send(standin::TransferKind::kWrite, standin::kNoRegister, count, nullptr, data);
  }

 private:
  // Returns true, a failed transfer, once the multiplexer has been destroyed; otherwise it
  // forwards with the address this route was attached at.
  bool Send(standin::TransferKind kind, int registerAddress, int count, uint8_t* readBuffer,
            const uint8_t* writeData) {
    const std::shared_ptr<I2CMuxEmulator> mux = m_mux.lock();
    return !mux || mux->RouteTransfer(m_address, kind, registerAddress, count, readBuffer,
                                      writeData);
  }

  std::weak_ptr<I2CMuxEmulator> m_mux;
  int m_address;
};

I2CMuxEmulator::I2CMuxEmulator(PassKey, standin::Port port, int address)
    : m_port(port), m_address(address) {}

I2CMuxEmulator::~I2CMuxEmulator() = default;

// The multiplexer is created through make_shared, so that weak_from_this in AddDevice yields a
// pointer the routes can lock.
std::shared_ptr<I2CMuxEmulator> I2CMuxEmulator::Attach(standin::Port port, int address) {
  if (address < kFirstAddress || address > kLastAddress) {
    throw std::invalid_argument("multiplexer address " + Hex(address) + " is outside " +
                                Hex(kFirstAddress) + ".." + Hex(kLastAddress));
  }
  auto mux = std::make_shared<I2CMuxEmulator>(PassKey{}, port, address);
  standin::AttachDevice(port, address, mux);
  return mux;
}

void I2CMuxEmulator::AddDevice(int channel, int address,
                               std::shared_ptr<standin::I2CDevice> device) {
  if (channel < 0 || channel >= kChannelCount) {
    throw std::invalid_argument("multiplexer channel " + std::to_string(channel) +
                                " is outside 0.." + std::to_string(kChannelCount - 1));
  }
  if (address < 0 || address > kMaxDeviceAddress || address == m_address) {
    throw std::invalid_argument("device address " + Hex(address) +
                                " is not a 7-bit address other than the multiplexer's " +
                                Hex(m_address));
  }
  if (!device) {
    throw std::invalid_argument("no device to put on multiplexer channel " +
                                std::to_string(channel));
  }
  std::shared_ptr<Route> added;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // A second device at the same channel and address replaces the first.
    m_devices[static_cast<std::size_t>(channel)][address] = std::move(device);
    // One route serves an address on all channels, so only the first device at an address creates
    // and attaches one.
    std::shared_ptr<Route>& route = m_routes[address];
    if (!route) {
      route = std::make_shared<Route>(weak_from_this(), address);
      added = route;
    }
  }
  // Outside the lock: the stand-in's bus has its own.
  if (added) {
    standin::AttachDevice(m_port, address, std::move(added));
  }
}

// An out-of-range channel or an address not present on that channel is ignored without error.
void I2CMuxEmulator::RemoveDevice(int channel, int address) {
  if (channel < 0 || channel >= kChannelCount) {
    return;
  }
  // Moving the device out lets its last reference drop after m_mutex is released.
  std::shared_ptr<standin::I2CDevice> removed;  // released outside the lock
  bool unrouted = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto& devices = m_devices[static_cast<std::size_t>(channel)];
    const auto found = devices.find(address);
    if (found == devices.end()) {
      return;
    }
    removed = std::move(found->second);
    devices.erase(found);
    // The route stays attached while any other channel still has a device at this address.
    unrouted = std::none_of(m_devices.begin(), m_devices.end(),
                            [address](const auto& onChannel) { return onChannel.count(address) != 0; });
    if (unrouted) {
      m_routes.erase(address);
    }
  }
  if (unrouted) {
    standin::DetachDevice(m_port, address);
  }
}

// Only the routes are emptied; m_devices is kept, so a later AddDevice creates and attaches a
// fresh route for its address.
void I2CMuxEmulator::Detach() {
  std::map<int, std::shared_ptr<Route>> routes;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    routes.swap(m_routes);
  }
  for (const auto& entry : routes) {
    standin::DetachDevice(m_port, entry.first);
  }
  standin::DetachDevice(m_port, m_address);
}

// Each of the four entry points for the multiplexer's own address takes m_mutex and hands the
// transfer to ControlLocked.
bool I2CMuxEmulator::Read(int registerAddress, int count, uint8_t* data) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return ControlLocked(standin::TransferKind::kRead, registerAddress, count, data, nullptr);
}

bool I2CMuxEmulator::Write(int registerAddress, uint8_t data) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return ControlLocked(standin::TransferKind::kWrite, registerAddress, 1, nullptr, &data);
}

bool I2CMuxEmulator::ReadBytes(int count, uint8_t* data) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return ControlLocked(standin::TransferKind::kRead, standin::kNoRegister, count, data, nullptr);
}

bool I2CMuxEmulator::WriteBytes(const uint8_t* data, int count) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return ControlLocked(standin::TransferKind::kWrite, standin::kNoRegister, count, nullptr, data);
}

// Returns true on failure; an absent multiplexer or a refused transfer leaves the mask unchanged,
// writes nothing into the read buffer, and is logged with no channels reached.
bool I2CMuxEmulator::ControlLocked(standin::TransferKind kind, int registerAddress, int count,
                                   uint8_t* readBuffer, const uint8_t* writeData) {
  const bool failed = m_absent || Malformed(kind, count, readBuffer, writeData);
  if (!failed) {
    // The switch takes every byte written as the mask, so the last one stays;
    // a register address is just the first byte written.
    if (kind == standin::TransferKind::kWrite) {
      // WriteBytes of {0x01, 0x04} leaves the mask at 0x04.
      m_mask = writeData[count - 1];
    } else {
      if (registerAddress != standin::kNoRegister) {
        // Read(0x05, 2) sets the mask to 0x05 and then returns 0x05 in both bytes.
        m_mask = static_cast<uint8_t>(registerAddress);
      }
      std::fill(readBuffer, readBuffer + count, m_mask);
    }
  }
  Log({m_address, kind, registerAddress, count, 0, failed, false});
  return failed;
}

// Only channels whose mask bit is set and which hold a device at address take part; reached
// collects their bits for the log. The transfer succeeds only when exactly one device answers, so
// a closed mask, an absent multiplexer, a refused transfer, all devices failing, or two or more
// answering all report failure.
bool I2CMuxEmulator::RouteTransfer(int address, standin::TransferKind kind, int registerAddress,
                                   int count, uint8_t* readBuffer, const uint8_t* writeData) {
  const bool read = kind == standin::TransferKind::kRead;
  const bool addressed = registerAddress != standin::kNoRegister;
  std::lock_guard<std::mutex> lock(m_mutex);
  uint8_t reached = 0;
  int answered = 0;
  if (!m_absent && !Malformed(kind, count, readBuffer, writeData)) {
    std::array<uint8_t, standin::kMaxTransferBytes> answer{};
    for (int channel = 0; channel < kChannelCount; ++channel) {
      if ((m_mask & ChannelBit(channel)) == 0) {
        continue;
      }
      const auto& devices = m_devices[static_cast<std::size_t>(channel)];
      const auto found = devices.find(address);
      if (found == devices.end()) {
        continue;
      }
      reached = static_cast<uint8_t>(reached | ChannelBit(channel));
      standin::I2CDevice& device = *found->second;
      bool deviceFailed = false;
      if (read) {
        // Cleared for each device so that bytes it does not write do not carry over from the
        // previous device.
        answer.fill(0);
        deviceFailed = addressed ? device.Read(registerAddress, count, answer.data())
                                 : device.ReadBytes(count, answer.data());
        if (!deviceFailed) {
          // Open-drain: a bit is high only when every answering device leaves it high.
          for (int i = 0; i < count; ++i) {
            const auto index = static_cast<std::size_t>(i);
            // The first answering device's bytes are copied; later ones are ANDed in. For example,
            // 0xF0 from one device and 0x3C from another leave 0x30, and the transfer is then
            // counted as a conflict.
            readBuffer[i] = answered == 0 ? answer[index]
                                          : static_cast<uint8_t>(readBuffer[i] & answer[index]);
          }
        }
      } else {
        // An addressed write carries one data byte, so only writeData[0] is passed.
        deviceFailed = addressed ? device.Write(registerAddress, writeData[0])
                                 : device.WriteBytes(writeData, count);
      }
      if (!deviceFailed) {
        ++answered;
      }
    }
  }
  const bool conflict = answered >= 2;
  if (conflict) {
    ++m_conflicts;
  }
  const bool failed = answered != 1;
  Log({address, kind, registerAddress, count, reached, failed, conflict});
  return failed;
}

// Callers hold m_mutex; once the log holds kMaxLoggedTransfers entries, the oldest is dropped for
// each new one.
void I2CMuxEmulator::Log(const MuxTransferRecord& record) {
  if (m_log.size() == kMaxLoggedTransfers) {
    m_log.pop_front();
  }
  m_log.push_back(record);
}

uint8_t I2CMuxEmulator::GetMask() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_mask;
}

void I2CMuxEmulator::SetMask(uint8_t mask) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_mask = mask;
}

// A zero mask closes every channel, so routed transfers fail until the mask is written again.
void I2CMuxEmulator::PowerGlitch() { SetMask(0); }

// While absent, both control transfers and routed transfers fail, and the mask cannot change.
void I2CMuxEmulator::SetAbsent(bool absent) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_absent = absent;
}

uint64_t I2CMuxEmulator::Conflicts() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_conflicts;
}

// Entries come out oldest first.
std::vector<MuxTransferRecord> I2CMuxEmulator::Transfers() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return {m_log.begin(), m_log.end()};
}

// Selected by the channel bits reached; control-byte transfers are logged with no channels and
// never appear here.
std::vector<MuxTransferRecord> I2CMuxEmulator::ChannelTransfers(int channel) const {
  std::vector<MuxTransferRecord> onChannel;
  if (channel < 0 || channel >= kChannelCount) {
    return onChannel;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const MuxTransferRecord& record : m_log) {
    if ((record.channels & ChannelBit(channel)) != 0) {
      onChannel.push_back(record);
    }
  }
  return onChannel;
}

// Resets the conflict count along with the log.
void I2CMuxEmulator::ClearTransfers() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_log.clear();
  m_conflicts = 0;
}

}  // namespace zoven::emulator
