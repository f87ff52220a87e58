#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include <frc/I2C.h>
#include <standin/Bus.h>
#include <zoven/Tincta.h>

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

/// A register-level model of the sensor chip, plugged into the stand-in's
/// in-process transport. It keeps a register file, applies the light input a
/// test or scene sets while the matching enable bits are on, clears the reset
/// flag when the status is read, and can inject bus faults. Thread-safe.
///
/// Bus behaviour, as the chip's:
/// - Reads auto-increment: a 12-byte read at 0x0A returns the colour block, a
///   14-byte read at 0x08 proximity and the colour block. A read that would run
///   past the last register, or has no bytes, fails.
/// - Registers 0x00 to 0x05 store what is written. Writes to the read-only
///   registers (0x06 up) are acknowledged and change nothing, as the chip's are;
///   a write outside the register file fails.
/// - The status register's reset flag (bit 5) is set at power-on and after
///   PowerOnReset(), and cleared, with both data-ready bits (0 and 3), by any
///   read that covers the status register.
/// - Data registers hold the light input little-endian. They read 0 while main
///   control's Tincta::kMainControlLightEnable (colour) or
///   Tincta::kMainControlProximityEnable (proximity) bit is clear; red and
///   blue also read 0 while Tincta::kMainControlColorMode is clear (ambient light
///   mode measures green and infrared only). Main control powers up as 0.
class SensorEmulator : public standin::I2CDevice {
 public:
  /// Registers 0x00 up to and including the last modelled register.
  static constexpr int kRegisterCount = 0x27;
  /// Most transfers kept in the log; older ones are dropped.
  static constexpr std::size_t kMaxLoggedTransfers = 10000;

  /// A chip in its power-on state.
  SensorEmulator();

  /// Create an emulator and attach it at (port, address).
  static std::shared_ptr<SensorEmulator> Attach(frc::I2C::Port port,
                                                int address = Tincta::kAddress);

  // standin::I2CDevice
  bool Read(int registerAddress, int count, uint8_t* data) override;
  bool Write(int registerAddress, uint8_t data) override;

  /// Power-on reset: configuration and status back to their power-on values,
  /// reset flag set; the light input and the faults are kept.
  void PowerOnReset();

  /// Set the light the chip sees: counts clamped to 20 bits (1048575). Sets the
  /// status's light data-ready bit.
  void SetRawCounts(uint32_t red, uint32_t green, uint32_t blue, uint32_t ir);
  /// Set the proximity the chip sees, clamped to 11 bits (2047). Sets the
  /// status's proximity data-ready bit.
  void SetProximity(uint32_t proximity);

  /// Largest light count the data registers hold.
  static constexpr uint32_t kMaxLightCount = Tincta::kLightChannelMask;
  /// Largest proximity the data registers hold.
  static constexpr uint32_t kMaxProximity = Tincta::kProximityMask;
  /// The identity byte at power-on.
  static constexpr uint8_t kPowerOnDeviceId = Tincta::kExpectedDeviceID;

  /// The byte in register reg (0 for an address outside the register file).
  uint8_t GetRegister(int reg) const;
  /// Store a byte directly (as the chip would), bypassing access rules; ignored
  /// for an address outside the register file.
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

  /// The transfers seen, oldest first (at most kMaxLoggedTransfers).
  std::vector<TransferRecord> Transfers() const;
  /// Forget the transfers seen.
  void ClearTransfers();

 private:
  // All below are guarded by m_mutex; the *Locked helpers expect it held.
  bool ReadLocked(int registerAddress, int count, uint8_t* data);
  bool WriteLocked(int registerAddress, uint8_t data);
  bool InjectedFailure(standin::TransferKind kind);
  uint8_t VisibleByte(int reg) const;
  void RestorePowerOnState();
  void Log(TransferRecord record);

  mutable std::mutex m_mutex;
  std::array<uint8_t, kRegisterCount> m_registers{};
  uint8_t m_deviceId = kPowerOnDeviceId;
  bool m_absent = false;
  int m_failNext = 0;
  bool m_failReads = false;
  bool m_failWrites = false;
  FailedReadFill m_failedReadFill = FailedReadFill::kNothing;
  std::deque<TransferRecord> m_transfers;
};

}  // namespace zoven::emulator
