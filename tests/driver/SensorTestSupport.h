#pragma once

// A sensor wired to an emulated chip, and readable printing of what the tests
// compare.

#include <cstdint>
#include <iomanip>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <frc/I2C.h>
#include <frc/simulation/SimDeviceSim.h>
#include <frc/util/Color.h>
#include <gtest/gtest.h>
#include <standin/Bus.h>
#include <standin/Reports.h>
#include <standin/Simulation.h>
#include <zoven/Tincta.h>
#include <zoven/emulator/SensorEmulator.h>

#include "../StartupWrites.h"

namespace zoven {

inline void PrintTo(const Tincta::RawColor& c, std::ostream* os) {
  *os << "RawColor(red " << c.red << ", green " << c.green << ", blue " << c.blue << ", ir "
      << c.ir << ")";
}

namespace emulator {
inline void PrintTo(const TransferRecord& t, std::ostream* os) {
  *os << (t.kind == standin::TransferKind::kRead ? "read" : "write") << " 0x" << std::hex
      << t.registerAddress << std::dec << " count " << t.count << " [";
  for (const uint8_t b : t.bytes) {
    *os << " " << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(b) << std::dec;
  }
  *os << " ]" << (t.failed ? " failed" : "");
}
}  // namespace emulator

}  // namespace zoven

namespace frc {
inline void PrintTo(const Color& c, std::ostream* os) {
  *os << std::setprecision(17) << "Color(" << c.red << ", " << c.green << ", " << c.blue << ")";
}
}  // namespace frc

namespace zoven::testing {

using emulator::SensorEmulator;
using emulator::TransferRecord;
using Register = Tincta::Register;

inline int Reg(Register reg) { return static_cast<int>(reg); }

/// A successful read of reg that returned bytes.
inline TransferRecord ReadOf(Register reg, std::vector<uint8_t> bytes) {
  const int count = static_cast<int>(bytes.size());
  return TransferRecord{standin::TransferKind::kRead, Reg(reg), std::move(bytes), false, count};
}

/// A failed read of count bytes at reg that stored nothing.
inline TransferRecord FailedReadOf(Register reg, int count) {
  return TransferRecord{standin::TransferKind::kRead, Reg(reg), {}, true, count};
}

/// A write of one byte to reg.
inline TransferRecord WriteOf(Register reg, uint8_t byte, bool failed = false) {
  return TransferRecord{standin::TransferKind::kWrite, Reg(reg), {byte}, failed, 1};
}

/// The start-up writes for settings (StartupWrites), as transfers.
inline std::vector<TransferRecord> StartupTransfers(const Tincta::Settings& settings = {}) {
  std::vector<TransferRecord> records;
  for (const auto& [address, byte] : StartupWrites(settings)) {
    records.push_back(TransferRecord{standin::TransferKind::kWrite, address,
                                     {static_cast<uint8_t>(byte)}, false, 1});
  }
  return records;
}

/// The simulator's view of the sensor's device on port.
inline frc::sim::SimDeviceSim SimulatedSensor(frc::I2C::Port port) {
  return frc::sim::SimDeviceSim(Tincta::kSimDeviceName, static_cast<int>(port), Tincta::kAddress);
}

/// An emulated chip attached at the sensor's address on each test's port,
/// with reports kept quiet and forgotten; simulation off unless a test turns
/// it on.
class EmulatedSensorTest : public ::testing::Test {
 protected:
  static constexpr frc::I2C::Port kPort = frc::I2C::kOnboard;

  void SetUp() override {
    standin::SetReportsEchoedToStderr(false);
    standin::ClearDriverStationReports();
    standin::SetSimDevicesEnabled(false);
    m_chip = SensorEmulator::Attach(kPort);
    m_chip->ClearFaults();
  }

  void TearDown() override {
    standin::DetachDevice(kPort, Tincta::kAddress);
    standin::SetSimDevicesEnabled(false);
  }

  /// A sensor on kPort, its construction traffic forgotten.
  std::unique_ptr<Tincta> MakeSensor() {
    auto sensor = std::make_unique<Tincta>(kPort);
    m_chip->ClearTransfers();
    return sensor;
  }

  /// Store bytes in consecutive registers from first on, as the chip would
  /// hold them.
  void SetRegisters(Register first, const std::vector<uint8_t>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      m_chip->SetRegister(Reg(first) + static_cast<int>(i), bytes[i]);
    }
  }

  std::shared_ptr<SensorEmulator> m_chip;
};

}  // namespace zoven::testing
