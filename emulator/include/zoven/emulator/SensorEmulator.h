#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <frc/I2C.h>
#include <standin/Bus.h>
#include <zoven/Tincta.h>

namespace zoven::emulator {

/// Bits of the main control register that the chip model acts on.
enum MainControlBits : uint8_t {
  kProximityEnable = 0x01,  ///< Proximity measurements run; else proximity reads 0.
  kLightEnable = 0x02,      ///< Colour measurements run; else the colour data reads 0.
  kColorMode = 0x04,        ///< All four light channels (rather than ambient light only).
};

/// What a failed read leaves in the caller's buffer.
enum class FailedReadFill {
  kNothing,  ///< The buffer is left as it was.
  kGarbage,  ///< The buffer is overwritten with noise (0xA5 pattern varied per byte).
};

/// One transfer as the emulated chip saw it.
struct TransferRecord {
  standin::TransferKind kind;   ///< Read or write.
  int registerAddress;          ///< First register addressed.
  std::vector<uint8_t> bytes;   ///< Bytes returned (read) or stored (write).
  bool failed;                  ///< True when the transfer failed.
};

/// A register-level model of the sensor chip, plugged into the stand-in's
/// in-process transport. It keeps a register file, applies the light input a
/// test or scene sets while the matching enable bits are on, clears the reset
/// flag when the status is read, and can inject bus faults. Thread-safe.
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

  /// Power-on reset: defaults back, reset flag set, light input kept.
  void PowerOnReset();

  /// Set the light the chip sees: counts clamped to 18 bits.
  void SetRawCounts(uint32_t red, uint32_t green, uint32_t blue, uint32_t ir);
  /// Set the proximity the chip sees, clamped to 11 bits.
  void SetProximity(uint32_t proximity);

  /// The byte in register reg (0 for an address outside the register file).
  uint8_t GetRegister(int reg) const;
  /// Store a byte directly (as the chip would), bypassing access rules.
  void SetRegister(int reg, uint8_t value);

  // Faults; each applies from the next transfer on.
  /// No device answers: every transfer fails.
  void SetAbsent(bool absent);
  /// Report another identity byte.
  void SetDeviceId(uint8_t id);
  /// Fail the next count transfers, whatever they are.
  void FailNextTransfers(int count);
  /// Fail every read.
  void SetFailReads(bool fail);
  /// Fail every write.
  void SetFailWrites(bool fail);
  /// What failed reads leave in the buffer.
  void SetFailedReadFill(FailedReadFill fill);
  /// Clear all faults (identity back to 0xC2).
  void ClearFaults();

  /// The transfers seen, oldest first (at most kMaxLoggedTransfers).
  std::vector<TransferRecord> Transfers() const;
  /// Forget the transfers seen.
  void ClearTransfers();

 private:
  // Implementation's choice.
  mutable std::mutex m_mutex;
  std::array<uint8_t, kRegisterCount> m_registers{};
};

}  // namespace zoven::emulator
