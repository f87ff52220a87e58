#include "zoven/Tincta.h"

#include <cstdint>
#include <optional>

#include <frc/DriverStation.h>
#include <wpi/Twine.h>

namespace zoven {

namespace {

// The colour block runs infrared, green, blue, red, 3 bytes each, at these
// offsets. A snapshot's read starts at the proximity register, so its 2
// proximity bytes come before the block.
constexpr int kColorBlockBytes = 12;
constexpr int kSnapshotBytes = 2 + kColorBlockBytes;
constexpr int kInfraredOffset = 0;
constexpr int kGreenOffset = 3;
constexpr int kBlueOffset = 6;
constexpr int kRedOffset = 9;

constexpr uint8_t kDefaultMainControl = 0x07;
constexpr uint8_t kDefaultProximityPulses = 32;

// A simulated value as a count. The values are doubles a simulator sets, so
// anything can arrive: out-of-range values saturate instead of converting
// with undefined behaviour.
uint32_t SimulatedCount(double value) {
  if (!(value >= 0.0)) {  // negative or NaN
    return 0;
  }
  if (value >= 4294967296.0) {
    return UINT32_MAX;
  }
  return static_cast<uint32_t>(value);
}

#if defined(_WIN32) || defined(__CYGWIN__)
// A DLL exports an exported class's inline static constants only if it emits
// them, and GCC emits an inline variable only where it is odr-used. Take each
// one's address here so that users of the DLL can bind references to them.
[[gnu::used]] const void* const kExportedConstants[] = {
    &Tincta::kAddress,      &Tincta::kExpectedDeviceID, &Tincta::kSimDeviceName,
    &Tincta::kSimRedName,   &Tincta::kSimGreenName,     &Tincta::kSimBlueName,
    &Tincta::kSimIRName,    &Tincta::kSimProximityName,
};
#endif

}  // namespace

const double Tincta::Cmatrix[9] = {
    0.048112847,  0.289453437, -0.084950826,  //
    -0.030754752, 0.339680186, -0.071569905,  //
    -0.093947499, 0.072838494, 0.34024948,    //
};

Tincta::Tincta(frc::I2C::Port port)
    : m_i2c(port, kAddress), m_simDevice(kSimDeviceName, static_cast<int>(port), kAddress) {
  if (m_simDevice) {
    // A value the platform does not create stays invalid; the readings then
    // fall back as each one documents.
    m_simR = m_simDevice.CreateDouble(kSimRedName, false, 0.0);
    m_simG = m_simDevice.CreateDouble(kSimGreenName, false, 0.0);
    m_simB = m_simDevice.CreateDouble(kSimBlueName, false, 0.0);
    m_simIR = m_simDevice.CreateDouble(kSimIRName, false, 0.0);
    m_simProx = m_simDevice.CreateDouble(kSimProximityName, false, 0.0);
    return;
  }
  if (CheckDeviceID()) {
    InitializeDevice();
    // The chip powers up with its reset flag set; reading the status clears it
    // so that a later HasReset() means a reset since start-up.
    HasReset();
  }
}

Tincta::~Tincta() = default;

bool Tincta::CheckDeviceID() {
  uint8_t id = 0;
  const bool failed = Read(Register::kDeviceID, 1, &id);
  if (failed) {
    frc::DriverStation::ReportError("Could not find ZOVEN color sensor");
    return false;
  }
  if (id != kExpectedDeviceID) {
    frc::DriverStation::ReportError(
        "Unknown device found with same I2C address as ZOVEN color sensor");
    return false;
  }
  return true;
}

void Tincta::InitializeDevice() {
  Write(Register::kMainControl, kDefaultMainControl);
  ConfigureProximitySensorLED(LEDPulseFrequency::k60kHz, LEDCurrent::kPulse100mA,
                              kDefaultProximityPulses);
  ConfigureProximitySensor(ProximityResolution::k11bit, ProximityMeasurementRate::k50ms);
  ConfigureColorSensor(ColorResolution::k19bit, ColorMeasurementRate::k100ms);
  SetGain(GainFactor::k3x);
}

bool Tincta::HasReset() {
  if (m_simDevice) {
    return false;
  }
  return GetStatus().resetFlag != 0;
}

Tincta::MainStatus Tincta::GetStatus() {
  MainStatus status{};
  uint8_t byte = 0;
  const bool failed = Read(Register::kMainStatus, 1, &byte);
  if (failed) {
    // Whatever a failed transfer left behind is not a status.
    return status;
  }
  status.proximityDataReady = byte & 0x01u;
  status.proximityInterrupt = (byte >> 1) & 0x01u;
  status.proximityLogicState = (byte >> 2) & 0x01u;
  status.lightDataReady = (byte >> 3) & 0x01u;
  status.lightInterrupt = (byte >> 4) & 0x01u;
  status.resetFlag = (byte >> 5) & 0x01u;
  const unsigned topBits = static_cast<unsigned>(byte) >> 6;
  status.reserved = topBits & 0x03u;
  return status;
}

uint16_t Tincta::Read11BitRegister(Register reg) {
  uint8_t raw[2] = {};
  const bool failed = m_i2c.Read(Address(reg), 2, raw);
  return failed ? 0 : To11Bit(raw);
}

uint32_t Tincta::Read20BitRegister(Register reg) {
  uint8_t raw[3] = {};
  const bool failed = m_i2c.Read(Address(reg), 3, raw);
  return failed ? 0 : To20Bit(raw);
}

void Tincta::SetGain(GainFactor gain) {
  Write(Register::kColorSensorGain, static_cast<uint8_t>(static_cast<int>(gain) & 0xFF));
}

void Tincta::ConfigureColorSensor(ColorResolution res, ColorMeasurementRate rate) {
  Write(Register::kColorSensorRate,
        static_cast<uint8_t>((static_cast<int>(res) | static_cast<int>(rate)) & 0xFF));
}

void Tincta::ConfigureProximitySensor(ProximityResolution res, ProximityMeasurementRate rate) {
  Write(Register::kProximitySensorRate,
        static_cast<uint8_t>((static_cast<int>(res) | static_cast<int>(rate)) & 0xFF));
}

void Tincta::ConfigureProximitySensorLED(LEDPulseFrequency freq, LEDCurrent current,
                                         uint8_t pulses) {
  // Two separate transfers; the pulse count goes out whatever became of the first.
  Write(Register::kProximitySensorLED,
        static_cast<uint8_t>((static_cast<int>(freq) | static_cast<int>(current)) & 0xFF));
  Write(Register::kProximitySensorPulses, pulses);
}

Tincta::RawColor Tincta::GetRawColor() {
  if (m_simDevice) {
    return RawColor(SimulatedCount(m_simR.Get()), SimulatedCount(m_simG.Get()),
                    SimulatedCount(m_simB.Get()), SimulatedCount(m_simIR.Get()));
  }
  uint8_t block[kColorBlockBytes] = {};
  const bool failed = Read(Register::kDataInfrared, kColorBlockBytes, block);
  if (failed) {
    return RawColor(0, 0, 0, 0);
  }
  return RawColor(To20Bit(block + kRedOffset), To20Bit(block + kGreenOffset),
                  To20Bit(block + kBlueOffset), To20Bit(block + kInfraredOffset));
}

frc::Color Tincta::GetColor() {
  const RawColor raw = GetRawColor();
  const double r = raw.red;
  const double g = raw.green;
  const double b = raw.blue;
  const double sum = (r + g) + b;
  if (sum == 0.0) {
    // Darkness or a failed read: 0/0 has no colour, so give the darkest one.
    return frc::Color(0, 0, 0);
  }
  return frc::Color(r / sum, g / sum, b / sum);
}

CIEColor Tincta::GetCIEColor() {
  const RawColor raw = GetRawColor();
  const double r = raw.red;
  const double g = raw.green;
  const double b = raw.blue;
  return CIEColor((Cmatrix[0] * r + Cmatrix[1] * g) + Cmatrix[2] * b,
                  (Cmatrix[3] * r + Cmatrix[4] * g) + Cmatrix[5] * b,
                  (Cmatrix[6] * r + Cmatrix[7] * g) + Cmatrix[8] * b);
}

double Tincta::GetIR() {
  if (m_simDevice) {
    return m_simIR.Get();
  }
  return static_cast<double>(Read20BitRegister(Register::kDataInfrared));
}

uint32_t Tincta::GetProximity() {
  if (m_simProx) {
    return SimulatedCount(m_simProx.Get());
  }
  return Read11BitRegister(Register::kProximityData);
}

std::optional<Tincta::Snapshot> Tincta::GetSnapshot() {
  if (m_simDevice) {
    const RawColor color = GetRawColor();
    if (m_simProx) {
      return Snapshot{color, SimulatedCount(m_simProx.Get())};
    }
    uint8_t raw[2] = {};
    const bool failed = Read(Register::kProximityData, 2, raw);
    if (failed) {
      return std::nullopt;
    }
    return Snapshot{color, To11Bit(raw)};
  }
  uint8_t data[kSnapshotBytes] = {};
  const bool failed = Read(Register::kProximityData, kSnapshotBytes, data);
  if (failed) {
    return std::nullopt;
  }
  const uint8_t* block = data + 2;
  return Snapshot{RawColor(To20Bit(block + kRedOffset), To20Bit(block + kGreenOffset),
                           To20Bit(block + kBlueOffset), To20Bit(block + kInfraredOffset)),
                  To11Bit(data)};
}

}  // namespace zoven
