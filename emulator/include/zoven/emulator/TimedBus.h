#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

#include <standin/Bus.h>

namespace zoven::emulator {

/// Clock rates of the robot controller's I2C ports.
enum class BusSpeed : int {
  k100kHz = 100000,  ///< Standard mode.
  k400kHz = 400000,  ///< Fast mode.
};

/// Clock cycles a transfer of dataBytes bytes takes on the wire: start,
/// address and register bytes, repeated start and stop come to 30 cycles, and
/// each data byte to 9 (eight bits and the acknowledge).
constexpr int WireCycles(int dataBytes) { return 30 + 9 * dataBytes; }

/// Clock cycles a transfer of dataBytes bytes with no register address takes
/// (a multiplexer's control byte, say): start, address byte and stop come to
/// 11 cycles, and each data byte to 9.
constexpr int PlainWireCycles(int dataBytes) { return 11 + 9 * dataBytes; }

/// How long a transfer of dataBytes bytes holds the bus at speed.
constexpr std::chrono::nanoseconds WireTime(int dataBytes, BusSpeed speed) {
  return std::chrono::nanoseconds(static_cast<int64_t>(WireCycles(dataBytes)) * 1000000000 /
                                  static_cast<int64_t>(speed));
}

/// How long a transfer of dataBytes bytes with no register address holds the
/// bus at speed.
constexpr std::chrono::nanoseconds PlainWireTime(int dataBytes, BusSpeed speed) {
  return std::chrono::nanoseconds(static_cast<int64_t>(PlainWireCycles(dataBytes)) *
                                  1000000000 / static_cast<int64_t>(speed));
}

/// A device that answers as the one it wraps, but each transfer takes its
/// wire time, as on a real bus: the caller is held until the bytes would have
/// crossed the wire. One transfer at a time, as on a shared wire; a failed
/// transfer takes as long as a successful one. Wrap a SensorEmulator in it to
/// measure what a program loses to the bus. Thread-safe.
class TimedBus : public standin::I2CDevice {
 public:
  /// Traffic so far.
  struct Statistics {
    uint64_t transfers = 0;              ///< Reads and writes, failed ones too.
    std::chrono::nanoseconds busy{0};    ///< Wire time of all of them.
    std::chrono::steady_clock::time_point firstStart{};  ///< When the first one began.
    std::chrono::steady_clock::time_point lastStart{};   ///< When the latest one began.
  };

  /// Time the transfers to and from device at speed.
  TimedBus(std::shared_ptr<standin::I2CDevice> device, BusSpeed speed);

  /// Create a timed bus over device and attach it at (port, address).
  static std::shared_ptr<TimedBus> Attach(std::shared_ptr<standin::I2CDevice> device,
                                          BusSpeed speed, standin::Port port, int address);

  // standin::I2CDevice
  bool Read(int registerAddress, int count, uint8_t* data) override;
  bool Write(int registerAddress, uint8_t data) override;
  bool ReadBytes(int count, uint8_t* data) override;
  bool WriteBytes(const uint8_t* data, int count) override;

  /// The traffic seen since construction or the last ResetStatistics().
  Statistics GetStatistics() const;
  /// Start counting afresh.
  void ResetStatistics();

 private:
  // Hold the caller until wire time has passed since start.
  void Occupy(std::chrono::steady_clock::time_point start, std::chrono::nanoseconds wire);

  std::shared_ptr<standin::I2CDevice> m_device;
  BusSpeed m_speed;
  std::mutex m_wire;               // one transfer on the wire at a time
  mutable std::mutex m_statsMutex; // guards m_stats
  Statistics m_stats;
};

}  // namespace zoven::emulator
