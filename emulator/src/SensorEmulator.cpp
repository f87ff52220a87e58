#include "zoven/emulator/SensorEmulator.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace zoven::emulator {

namespace {

using Register = Tincta::Register;

constexpr int Reg(Register reg) { return static_cast<int>(reg); }

constexpr int kLastConfigRegister = Reg(Register::kColorSensorGain);
constexpr int kProximityBytes = Tincta::kProximityBytes;
constexpr int kChannelBytes = Tincta::kLightChannelBytes;

constexpr uint8_t kStatusProximityDataReady = Tincta::kStatusProximityDataReady;
constexpr uint8_t kStatusLightDataReady = Tincta::kStatusLightDataReady;
constexpr uint8_t kStatusResetFlag = Tincta::kStatusResetFlag;
// Reading the status clears the reset flag and the data-ready bits; the
// interrupt bits stay until the interrupt is serviced, which nothing models.
constexpr uint8_t kStatusClearedByRead =
    kStatusResetFlag | kStatusLightDataReady | kStatusProximityDataReady;

// Configuration registers 0x00 to 0x05 after power-on: everything off, the
// LED at 90 kHz / 100 mA with 8 pulses, proximity 8 bits every 100 ms, colour
// 18 bits every 100 ms, gain 3.
constexpr std::array<uint8_t, kLastConfigRegister + 1> kPowerOnConfig = {0x00, 0x36, 0x08,
                                                                         0x05, 0x22, 0x01};

bool InRange(int first, int last, int reg) { return reg >= first && reg <= last; }

}  // namespace

bool operator==(const TransferRecord& a, const TransferRecord& b) {
  return a.kind == b.kind && a.registerAddress == b.registerAddress && a.bytes == b.bytes &&
         a.failed == b.failed && a.count == b.count;
}

SensorEmulator::SensorEmulator() { RestorePowerOnState(); }

std::shared_ptr<SensorEmulator> SensorEmulator::Attach(frc::I2C::Port port, int address) {
  auto emulator = std::make_shared<SensorEmulator>();
  standin::AttachDevice(port, address, emulator);
  return emulator;
}

bool SensorEmulator::Read(int registerAddress, int count, uint8_t* data) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  return ReadLocked(registerAddress, count, data);
}

bool SensorEmulator::Write(int registerAddress, uint8_t data) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  return WriteLocked(registerAddress, data);
}

bool SensorEmulator::ReadLocked(int registerAddress, int count, uint8_t* data) {
  TransferRecord record{standin::TransferKind::kRead, registerAddress, {}, false, count};
  const bool bufferUsable = data != nullptr && count >= 1 && count <= standin::kMaxTransferBytes;
  const bool inFile = registerAddress >= 0 && count >= 1 && registerAddress <= kRegisterCount - count;
  // Every transfer uses up one injected failure, even one that fails anyway.
  const bool injected = InjectedFailure(standin::TransferKind::kRead);
  if (injected || !bufferUsable || !inFile) {
    record.failed = true;
    if (bufferUsable && m_failedReadFill == FailedReadFill::kGarbage) {
      for (int i = 0; i < count; ++i) {
        data[i] = static_cast<uint8_t>(0xA5u ^ (static_cast<unsigned>(i) * 0x1Du));
      }
      record.bytes.assign(data, data + count);
    }
    Log(std::move(record));
    return true;
  }
  for (int i = 0; i < count; ++i) {
    data[i] = VisibleByte(registerAddress + i);
  }
  const int status = Reg(Register::kMainStatus);
  if (registerAddress <= status && status < registerAddress + count) {
    m_registers.at(static_cast<std::size_t>(status)) &= static_cast<uint8_t>(~kStatusClearedByRead);
  }
  record.bytes.assign(data, data + count);
  Log(std::move(record));
  return false;
}

bool SensorEmulator::WriteLocked(int registerAddress, uint8_t data) {
  TransferRecord record{standin::TransferKind::kWrite, registerAddress, {data}, false, 1};
  const bool injected = InjectedFailure(standin::TransferKind::kWrite);
  if (injected || registerAddress < 0 || registerAddress >= kRegisterCount) {
    record.failed = true;
    Log(std::move(record));
    return true;
  }
  // Read-only registers acknowledge the byte and keep their content.
  if (registerAddress <= kLastConfigRegister) {
    m_registers.at(static_cast<std::size_t>(registerAddress)) = data;
  }
  Log(std::move(record));
  return false;
}

bool SensorEmulator::InjectedFailure(standin::TransferKind kind) {
  bool failed = m_absent;
  if (m_failNext > 0) {
    --m_failNext;
    failed = true;
  }
  if (kind == standin::TransferKind::kRead ? m_failReads : m_failWrites) {
    failed = true;
  }
  return failed;
}

uint8_t SensorEmulator::VisibleByte(int reg) const {
  const uint8_t control = m_registers.at(static_cast<std::size_t>(Reg(Register::kMainControl)));
  const int proximity = Reg(Register::kProximityData);
  const int infrared = Reg(Register::kDataInfrared);
  const int blue = Reg(Register::kDataBlue);
  const int red = Reg(Register::kDataRed);
  bool measured = true;
  if (InRange(proximity, proximity + kProximityBytes - 1, reg)) {
    measured = (control & Tincta::kMainControlProximityEnable) != 0;
  } else if (InRange(infrared, blue - 1, reg)) {
    measured = (control & Tincta::kMainControlLightEnable) != 0;
  } else if (InRange(blue, red + kChannelBytes - 1, reg)) {
    measured = (control & Tincta::kMainControlLightEnable) != 0 && (control & Tincta::kMainControlColorMode) != 0;
  }
  return measured ? m_registers.at(static_cast<std::size_t>(reg)) : uint8_t{0};
}

void SensorEmulator::RestorePowerOnState() {
  for (std::size_t reg = 0; reg < kPowerOnConfig.size(); ++reg) {
    m_registers.at(reg) = kPowerOnConfig.at(reg);
  }
  m_registers.at(static_cast<std::size_t>(Reg(Register::kDeviceID))) = m_deviceId;
  m_registers.at(static_cast<std::size_t>(Reg(Register::kMainStatus))) = kStatusResetFlag;
  // Registers past the colour block (interrupt settings and thresholds) power up as 0.
  const int pastData = Reg(Register::kDataRed) + kChannelBytes;
  std::fill(m_registers.begin() + pastData, m_registers.end(), uint8_t{0});
}

void SensorEmulator::Log(TransferRecord record) {
  m_transfers.push_back(std::move(record));
  while (m_transfers.size() > kMaxLoggedTransfers) {
    m_transfers.pop_front();
  }
}

void SensorEmulator::PowerOnReset() {
  const std::lock_guard<std::mutex> lock(m_mutex);
  RestorePowerOnState();
}

void SensorEmulator::SetRawCounts(uint32_t red, uint32_t green, uint32_t blue, uint32_t ir) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  const auto store = [this](Register reg, uint32_t count) {
    const uint32_t value = std::min(count, kMaxLightCount);
    const auto first = static_cast<std::size_t>(Reg(reg));
    for (std::size_t i = 0; i < static_cast<std::size_t>(kChannelBytes); ++i) {
      m_registers.at(first + i) = static_cast<uint8_t>((value >> (8 * i)) & 0xFFu);
    }
  };
  store(Register::kDataInfrared, ir);
  store(Register::kDataGreen, green);
  store(Register::kDataBlue, blue);
  store(Register::kDataRed, red);
  m_registers.at(static_cast<std::size_t>(Reg(Register::kMainStatus))) |= kStatusLightDataReady;
}

void SensorEmulator::SetProximity(uint32_t proximity) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  const uint32_t value = std::min(proximity, kMaxProximity);
  const auto first = static_cast<std::size_t>(Reg(Register::kProximityData));
  m_registers.at(first) = static_cast<uint8_t>(value & 0xFFu);
  m_registers.at(first + 1) = static_cast<uint8_t>(value >> 8);
  m_registers.at(static_cast<std::size_t>(Reg(Register::kMainStatus))) |=
      kStatusProximityDataReady;
}

uint8_t SensorEmulator::GetRegister(int reg) const {
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (reg < 0 || reg >= kRegisterCount) {
    return 0;
  }
  return m_registers.at(static_cast<std::size_t>(reg));
}

void SensorEmulator::SetRegister(int reg, uint8_t value) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (reg < 0 || reg >= kRegisterCount) {
    return;
  }
  m_registers.at(static_cast<std::size_t>(reg)) = value;
}

void SensorEmulator::SetAbsent(bool absent) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_absent = absent;
}

void SensorEmulator::SetDeviceId(uint8_t id) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_deviceId = id;
  m_registers.at(static_cast<std::size_t>(Reg(Register::kDeviceID))) = id;
}

void SensorEmulator::FailNextTransfers(int count) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_failNext = std::max(count, 0);
}

void SensorEmulator::SetFailReads(bool fail) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_failReads = fail;
}

void SensorEmulator::SetFailWrites(bool fail) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_failWrites = fail;
}

void SensorEmulator::SetFailedReadFill(FailedReadFill fill) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_failedReadFill = fill;
}

void SensorEmulator::ClearFaults() {
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_absent = false;
  m_failNext = 0;
  m_failReads = false;
  m_failWrites = false;
  m_failedReadFill = FailedReadFill::kNothing;
  m_deviceId = kPowerOnDeviceId;
  m_registers.at(static_cast<std::size_t>(Reg(Register::kDeviceID))) = m_deviceId;
}

std::vector<TransferRecord> SensorEmulator::Transfers() const {
  const std::lock_guard<std::mutex> lock(m_mutex);
  return std::vector<TransferRecord>(m_transfers.begin(), m_transfers.end());
}

void SensorEmulator::ClearTransfers() {
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_transfers.clear();
}

}  // namespace zoven::emulator
