#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

#include <standin/Ports.h>
#include <standin/Bus.h>
#include <zoven/Tincta.h>
#include <zoven/TinctaChip.h>

namespace zoven::emulator {

/// What a failed read leaves in the caller's buffer.
enum class FailedReadFill {
  kNothing,  ///< The buffer is left as it was.
  kGarbage,  ///< The buffer is overwritten with noise (0xA5 pattern varied per byte).
};

/// One transfer as the emulated chip saw it.
struct TransferRecord {
  standin::TransferKind kind;   ///< Read or write.
  int registerAddress;          ///< First register addressed.
  std::vector<uint8_t> bytes;   ///< Bytes left in the caller's buffer (read; none when a
                                ///< failed read stored nothing) or the byte sent (write).
  bool failed;                  ///< True when the transfer failed.
  int count = 0;                ///< Bytes asked for (1 for a write).
};

/// Same kind, register, bytes, outcome and count.
bool operator==(const TransferRecord& a, const TransferRecord& b);
/// Not the same transfer.
inline bool operator!=(const TransferRecord& a, const TransferRecord& b) { return !(a == b); }

/// The chip's interrupt and threshold registers and their bits, as the chip
/// description has them.
using InterruptRegister = chip::InterruptRegister;
using chip::kInterruptLightChannelMask;
using chip::kInterruptLightChannelShift;
using chip::kInterruptLightEnable;
using chip::kInterruptLightVarianceMode;
using chip::kInterruptProximityEnable;
using chip::kInterruptProximityLogicMode;

/// A clock that stands still until a test moves it, so that measurement
/// cycles advance exactly when and as far as the test says. Thread-safe.
class ManualClock {
 public:
  /// The time since the clock was made, as far as it has been advanced.
  std::chrono::nanoseconds Now() const { return std::chrono::nanoseconds(m_now.load()); }
  /// Move the clock forward by step (a negative step is ignored).
  void Advance(std::chrono::nanoseconds step) {
    if (step.count() > 0) {
      m_now.fetch_add(step.count());
    }
  }

 private:
  std::atomic<std::chrono::nanoseconds::rep> m_now{0};
};

/// Noise added to each value when a measurement completes. The standard
/// deviation of a count c is sqrt(counts^2 + (relative * c)^2): a floor of
/// read-out noise and a part that grows with the light. Values stay within
/// the configured resolution.
struct Noise {
  double counts = 0.0;    ///< Standard deviation that every value gets, in counts.
  double relative = 0.0;  ///< Further standard deviation as a fraction of the value.
  uint64_t seed = 1;      ///< Same seed, same settings and same calls: same values.
};

/// A register-level model of the sensor chip, plugged into the stand-in's
/// in-process transport. Thread-safe.
///
/// Light and proximity, as the chip measures them:
/// - The light input (SetLightInput) is given as the counts the chip reports
///   at the driver's default settings, gain 3 and 19-bit resolution. A
///   measurement multiplies it by gain / 3 and by the integration time (2 per
///   resolution bit), then saturates at the resolution's largest count,
///   2^bits - 1. The proximity input saturates at 2^bits - 1 of the proximity
///   resolution. Reserved codes measure as gain 1 and 20 bits.
/// - A measurement completes once per measurement period, counted from when
///   main control enabled the channel or its rate register was last written.
///   The colour period is the measurement rate, or the integration time when
///   that is longer. A completed measurement replaces the data registers and
///   sets its data-ready bit in the status; reading the status clears the
///   data-ready, interrupt and reset bits, as the chip's read does.
/// - Time comes from a clock (SetClock). Without one, time stands still and
///   the chip measures at once instead: the data registers hold the input as
///   measured at the present settings, measured again whenever the input
///   (SetRawCounts, SetProximity), an enable bit, a rate, the gain or the
///   proximity cancellation changes. So counts set before the driver writes
///   its defaults read back as set, and a later SetGain shows at once. Only
///   SetRawCounts and SetProximity then set a data-ready bit.
/// - With Noise set, each completed measurement adds seeded Gaussian noise.
/// - The interrupt registers (InterruptRegister) are stored; when a
///   measurement completes, an enabled interrupt sets its status bit (and the
///   proximity logic state bit 2) from the thresholds.
///
/// Bus behaviour, as the chip's:
/// - Reads auto-increment: a 12-byte read at 0x0A returns the colour block, a
///   14-byte read at 0x08 proximity and the colour block. A read that would run
///   past the last register, or has no bytes, fails.
/// - Configuration (0x00 to 0x05) and interrupt registers (0x19 to 0x27) store
///   what is written. Writes to the read-only registers (0x06 to 0x18) are
///   acknowledged and change nothing, as the chip's are; a write outside the
///   register file fails.
/// - The status register's reset flag (bit 5) is set at power-on and after
///   PowerOnReset().
/// - Data registers read 0 while main control's Tincta::kMainControlLightEnable
///   (colour) or Tincta::kMainControlProximityEnable (proximity) bit is clear;
///   red and blue also read 0 while Tincta::kMainControlColorMode is clear
///   (ambient light mode measures green and infrared only). Main control
///   powers up as 0.
///
/// No transfer allocates: the log keeps its records' bytes inline in a ring
/// allocated with the emulator, so programs can count allocations in their
/// own simulation tests.
class SensorEmulator : public standin::I2CDevice {
 public:
  /// Registers 0x00 up to and including the last modelled register, 0x27.
  static constexpr int kRegisterCount = chip::kRegisterCount;
  /// Most transfers the log keeps unless told otherwise; older ones are dropped.
  static constexpr std::size_t kMaxLoggedTransfers = 10000;
  /// Most bytes a log record keeps: a successful read never has more; a failed
  /// read that leaves more garbage keeps its first kRegisterCount bytes.
  static constexpr std::size_t kMaxLoggedBytes = kRegisterCount;

  /// A time source for the measurement cycle.
  using Clock = std::function<std::chrono::nanoseconds()>;

  /// A chip in its power-on state, its clock standing still, whose log keeps
  /// the last logCapacity transfers (at least 1; the ring is allocated here).
  explicit SensorEmulator(std::size_t logCapacity = kMaxLoggedTransfers);

  /// Create an emulator and attach it at (port, address).
  static std::shared_ptr<SensorEmulator> Attach(standin::Port port,
                                                int address = Tincta::kAddress,
                                                std::size_t logCapacity = kMaxLoggedTransfers);

  /// The steady clock of the machine: measurements complete in real time.
  static Clock SteadyClock();

  // standin::I2CDevice
  bool Read(int registerAddress, int count, uint8_t* data) override;
  bool Write(int registerAddress, uint8_t data) override;

  /// Measure time with clock from now on (an empty one stands still); running
  /// measurement cycles start again at its present time.
  void SetClock(Clock clock);

  /// Power-on reset: configuration, interrupt settings and status back to
  /// their power-on values, reset flag set; the light input, the data
  /// registers and the faults are kept.
  void PowerOnReset();

  /// Set the light the chip sees (counts at gain 3 and 19 bits; see the class
  /// notes); the data registers take it at the next completed measurement.
  void SetLightInput(uint32_t red, uint32_t green, uint32_t blue, uint32_t ir);
  /// Set the proximity the chip sees (0 to 2047, higher is closer); the data
  /// registers take it at the next completed measurement.
  void SetProximityInput(uint32_t proximity);

  /// Set the light input and complete a light measurement now: at the
  /// driver's default settings the colour registers then hold these counts
  /// (saturated at 20 bits). Sets the status's light data-ready bit.
  void SetRawCounts(uint32_t red, uint32_t green, uint32_t blue, uint32_t ir);
  /// Set the proximity input and complete a proximity measurement now
  /// (saturated at the proximity resolution). Sets the status's proximity
  /// data-ready bit.
  void SetProximity(uint32_t proximity);

  /// Add noise to the measurements from now on (Noise{} for none, the default).
  void SetNoise(const Noise& noise);

  /// Largest light count the data registers hold.
  static constexpr uint32_t kMaxLightCount = Tincta::kLightChannelMask;
  /// Largest proximity the data registers hold.
  static constexpr uint32_t kMaxProximity = Tincta::kProximityMask;
  /// The identity byte at power-on.
  static constexpr uint8_t kPowerOnDeviceId = Tincta::kExpectedDeviceID;

  /// The byte in register reg (0 for an address outside the register file).
  uint8_t GetRegister(int reg) const;
  /// Store a byte directly (as the chip would), bypassing access rules; ignored
  /// for an address outside the register file. A completed measurement
  /// overwrites the data registers.
  void SetRegister(int reg, uint8_t value);

  // Faults; each applies from the next transfer on.
  /// No device answers: every transfer fails.
  void SetAbsent(bool absent);
  /// Report another identity byte (kept over PowerOnReset()).
  void SetDeviceId(uint8_t id);
  /// Fail the next count transfers, whatever they are (each transfer uses one).
  void FailNextTransfers(int count);
  /// Fail every read.
  void SetFailReads(bool fail);
  /// Fail every write.
  void SetFailWrites(bool fail);
  /// What failed reads leave in the buffer (kNothing until set).
  void SetFailedReadFill(FailedReadFill fill);
  /// Clear all faults (identity back to 0xC2, failed reads store nothing).
  void ClearFaults();

  /// The transfers seen, oldest first (at most the log's capacity).
  std::vector<TransferRecord> Transfers() const;
  /// Forget the transfers seen.
  void ClearTransfers();

 private:
  // A log entry with its bytes inline, so that logging never allocates.
  // Left uninitialised until logged: the ring is large, and emulators are
  // made by the thousand in tests and fuzzing.
  struct LoggedTransfer {
    standin::TransferKind kind;
    int registerAddress;
    int count;
    bool failed;
    uint8_t size;
    std::array<uint8_t, kMaxLoggedBytes> bytes;
  };

  // One measured channel group's cycle: running from start, next completing at next.
  struct Cycle {
    bool running = false;
    std::chrono::nanoseconds start{0};
    std::chrono::nanoseconds next{0};
  };

  // All below are guarded by m_mutex; the *Locked helpers expect it held.
  bool ReadLocked(int registerAddress, int count, uint8_t* data);
  bool WriteLocked(int registerAddress, uint8_t data);
  bool InjectedFailure(standin::TransferKind kind);
  uint8_t VisibleByte(int reg) const;
  void RestorePowerOnState();
  void Log(standin::TransferKind kind, int registerAddress, int count, bool failed,
           const uint8_t* bytes, int size);

  std::chrono::nanoseconds Now() const;
  uint8_t Byte(int reg) const;
  uint8_t& ByteAt(int reg);
  uint32_t Value(int reg, int bytes) const;
  void StoreValue(int reg, int bytes, uint32_t value);
  std::chrono::nanoseconds LightPeriod() const;
  std::chrono::nanoseconds ProximityPeriod() const;
  void Restart(Cycle& cycle, bool running, std::chrono::nanoseconds period);
  void Advance();
  void MeasureAtOnce(int changedRegister);
  // A measurement from the input at the present settings; when announced,
  // with its data-ready bit and interrupt check, as a completed one.
  void MeasureLight(bool announce);
  void MeasureProximity(bool announce);
  uint32_t WithNoise(uint32_t value, uint32_t max);
  void CheckLightInterrupt(uint32_t previous);
  void CheckProximityInterrupt(uint32_t value);

  mutable std::mutex m_mutex;
  std::array<uint8_t, kRegisterCount> m_registers{};
  uint8_t m_deviceId = kPowerOnDeviceId;
  bool m_absent = false;
  int m_failNext = 0;
  bool m_failReads = false;
  bool m_failWrites = false;
  FailedReadFill m_failedReadFill = FailedReadFill::kNothing;

  Clock m_clock;
  Cycle m_lightCycle;
  Cycle m_proximityCycle;
  std::array<uint32_t, 4> m_lightInput{};  // red, green, blue, infrared
  uint32_t m_proximityInput = 0;
  Noise m_noise;
  std::mt19937_64 m_random;

  std::size_t m_logCapacity;
  std::unique_ptr<LoggedTransfer[]> m_log;  // a ring of m_logCapacity
  std::size_t m_logFirst = 0;
  std::size_t m_logSize = 0;
};

}  // namespace zoven::emulator
