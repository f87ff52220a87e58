#include "zoven/Tincta.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <utility>

#include "DriverStationReport.h"
#include "SafeColor.h"
#include "SimDirection.h"

namespace zoven {

namespace {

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

// The port of the multiplexer a sensor is built on, once its channel is
// known to exist: checked before anything is opened.
platform::Port PortOnMux(const I2CMux& mux, int channel) {
  if (!mux::IsValidChannel(channel)) {
    throw std::invalid_argument(mux::ChannelError(channel));
  }
  return mux.GetPort();
}

// A transfer (a lambda) behind the plain function the multiplexer calls.
template <typename Transfer>
bool CallTransfer(void* transfer) {
  return (*static_cast<Transfer*>(transfer))();
}

#if defined(_WIN32) || defined(__CYGWIN__)
// A DLL exports an exported class's inline static constants only if it emits
// them, and GCC emits an inline variable only where it is odr-used. Take each
// one's address here so that users of the DLL can bind references to them.
[[gnu::used]] const void* const kExportedConstants[] = {
    &Tincta::kAddress,
    &Tincta::kExpectedDeviceID,
    &Tincta::kSimDeviceName,
    &Tincta::kSimRedName,
    &Tincta::kSimGreenName,
    &Tincta::kSimBlueName,
    &Tincta::kSimIRName,
    &Tincta::kSimProximityName,
    &Tincta::kNotFoundMessage,
    &Tincta::kUnknownDeviceMessage,
    &Tincta::kMainControlProximityEnable,
    &Tincta::kMainControlLightEnable,
    &Tincta::kMainControlColorMode,
    &Tincta::kStatusProximityDataReady,
    &Tincta::kStatusProximityInterrupt,
    &Tincta::kStatusProximityLogicState,
    &Tincta::kStatusLightDataReady,
    &Tincta::kStatusLightInterrupt,
    &Tincta::kStatusResetFlag,
    &Tincta::kLEDCurrentMask,
    &Tincta::kLEDPulseFrequencyMask,
    &Tincta::kProximityRateMask,
    &Tincta::kProximityResolutionMask,
    &Tincta::kProximityResolutionShift,
    &Tincta::kColorRateMask,
    &Tincta::kColorResolutionMask,
    &Tincta::kColorResolutionShift,
    &Tincta::kGainMask,
    &Tincta::kProximityBits,
    &Tincta::kProximityMask,
    &Tincta::kProximityBytes,
    &Tincta::kLightChannelBits,
    &Tincta::kLightChannelMask,
    &Tincta::kLightChannelBytes,
    &Tincta::kColorBlockBytes,
    &Tincta::kInfraredOffset,
    &Tincta::kGreenOffset,
    &Tincta::kBlueOffset,
    &Tincta::kRedOffset,
};
#endif

}  // namespace

const double Tincta::Cmatrix[9] = {
    0.048112847,  0.289453437, -0.084950826,  //
    -0.030754752, 0.339680186, -0.071569905,  //
    -0.093947499, 0.072838494, 0.34024948,    //
};

Tincta::Tincta(platform::Port port)
    : m_i2c(port, kAddress), m_simDevice(kSimDeviceName, static_cast<int>(port), kAddress) {
  Start();
}

Tincta::Tincta(const I2CMux& mux, int channel)
    : m_i2c(PortOnMux(mux, channel), kAddress),
      m_simDevice(mux::SimDeviceName(kSimDeviceName, static_cast<int>(mux.GetPort()),
                                     mux.GetAddress(), channel)
                      .c_str()),
      m_mux(mux),
      m_muxChannel(channel) {
  Start();
}

void Tincta::Start() {
  if (m_simDevice) {
    // A value the platform does not create stays invalid; the readings then
    // fall back as each one documents.
    m_simR = m_simDevice.CreateDouble(kSimRedName, detail::kSimInput, 0.0);
    m_simG = m_simDevice.CreateDouble(kSimGreenName, detail::kSimInput, 0.0);
    m_simB = m_simDevice.CreateDouble(kSimBlueName, detail::kSimInput, 0.0);
    m_simIR = m_simDevice.CreateDouble(kSimIRName, detail::kSimInput, 0.0);
    m_simProx = m_simDevice.CreateDouble(kSimProximityName, detail::kSimInput, 0.0);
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

template <typename Transfer>
bool Tincta::Route(Transfer& transfer) {
  if (!m_mux.m_shared) {
    return transfer();
  }
  return m_mux.Transfer(m_muxChannel, &CallTransfer<Transfer>, &transfer);
}

bool Tincta::Read(Register reg, int count, uint8_t* data) {
  auto transfer = [&] { return m_i2c.Read(Address(reg), count, data); };
  const bool failed = Route(transfer);
  m_connected.store(!failed, std::memory_order_relaxed);
  return failed;
}

bool Tincta::Write(int address, uint8_t data) {
  auto transfer = [&] { return m_i2c.Write(address, data); };
  const bool failed = Route(transfer);
  m_connected.store(!failed, std::memory_order_relaxed);
  return failed;
}

bool Tincta::CheckDeviceID() {
  uint8_t id = 0;
  const bool failed = Read(Register::kDeviceID, 1, &id);
  if (failed) {
    detail::ReportToDriverStation(kNotFoundMessage);
    return false;
  }
  if (id != kExpectedDeviceID) {
    detail::ReportToDriverStation(kUnknownDeviceMessage);
    return false;
  }
  return true;
}

void Tincta::InitializeDevice() {
  // A new object remembers the defaults, so start-up writes them.
  WriteConfiguration();
}

bool Tincta::WriteConfiguration() {
  bool failed = Write(Address(Register::kMainControl), chip::kMainControlOn);
  for (const chip::ConfigGroup& group : chip::kConfigGroups) {
    failed |= Commit(group, m_settings);
  }
  return !failed;
}

bool Tincta::HasReset() {
  if (m_simDevice) {
    return false;
  }
  return GetStatus().resetFlag != 0;
}

Tincta::MainStatus Tincta::GetStatus() {
  uint8_t byte = 0;
  const bool failed = Read(Register::kMainStatus, 1, &byte);
  if (failed) {
    // Whatever a failed transfer left behind is not a status.
    return MainStatus{};
  }
  return DecodeStatus(byte);
}

bool Tincta::Reinitialize() {
  if (m_simDevice) {
    return true;
  }
  // Identity and status in one read: reading the status clears the reset
  // flag before the writes, so a reset that strikes during them stays visible.
  uint8_t idAndStatus[2] = {};
  const bool readFailed = Read(Register::kDeviceID, 2, idAndStatus);
  if (readFailed || idAndStatus[0] != kExpectedDeviceID) {
    return false;
  }
  return WriteConfiguration();
}

bool Tincta::IsConnected() const {
  // The simulated device never changes after construction, so reading it
  // from another thread is safe.
  return static_cast<bool>(m_simDevice) || m_connected.load(std::memory_order_relaxed);
}

Tincta::Settings Tincta::GetSettings() const { return m_settings; }

uint16_t Tincta::Read11BitRegister(Register reg) {
  uint8_t raw[kProximityBytes] = {};
  const bool failed = Read(reg, kProximityBytes, raw);
  return failed ? 0 : To11Bit(raw);
}

uint32_t Tincta::Read20BitRegister(Register reg) {
  uint8_t raw[kLightChannelBytes] = {};
  const bool failed = Read(reg, kLightChannelBytes, raw);
  return failed ? 0 : To20Bit(raw);
}

bool Tincta::Commit(const chip::ConfigGroup& group, const Settings& wanted) {
  const bool failed = Write(group.address, group.encode(wanted));
  if (!failed || Simulated()) {
    m_settings = wanted;
  }
  return failed;
}

template <typename Change>
void Tincta::Set(std::size_t group, Change&& change) {
  Settings wanted = m_settings;
  chip::kConfigGroups[group].Set(wanted, std::forward<Change>(change));
  Commit(chip::kConfigGroups[group], wanted);
}

void Tincta::SetGain(GainFactor gain) {
  Set(chip::kGainGroup, [&](Settings& s) { s.gain = gain; });
}

void Tincta::ConfigureColorSensor(ColorResolution res, ColorMeasurementRate rate) {
  Set(chip::kColorRateGroup, [&](Settings& s) {
    s.colorResolution = res;
    s.colorRate = rate;
  });
}

void Tincta::ConfigureProximitySensor(ProximityResolution res, ProximityMeasurementRate rate) {
  Set(chip::kProximityRateGroup, [&](Settings& s) {
    s.proximityResolution = res;
    s.proximityRate = rate;
  });
}

void Tincta::ConfigureProximitySensorLED(LEDPulseFrequency freq, LEDCurrent current,
                                         uint8_t pulses) {
  // Two separate transfers, each remembered on its own; the pulse count goes
  // out whatever became of the first.
  Set(chip::kLEDGroup, [&](Settings& s) {
    s.ledFrequency = freq;
    s.ledCurrent = current;
  });
  Set(chip::kPulsesGroup, [&](Settings& s) { s.ledPulses = pulses; });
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
  return chip::DecodeColorBlock(block);
}

platform::Color Tincta::GetColor() { return ToColor(GetRawColor()); }

platform::Color Tincta::ToColor(const RawColor& raw) {
  const double r = raw.red;
  const double g = raw.green;
  const double b = raw.blue;
  const double sum = (r + g) + b;
  if (sum == 0.0) {
    // Darkness or a failed read: 0/0 has no colour, so give the darkest one.
    return platform::Color(0.0, 0.0, 0.0);
  }
  return detail::SafeColor(r / sum, g / sum, b / sum);
}

CIEColor Tincta::GetCIEColor() { return ToCIEColor(GetRawColor()); }

CIEColor Tincta::ToCIEColor(const RawColor& raw) {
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
    uint8_t raw[kProximityBytes] = {};
    const bool failed = Read(Register::kProximityData, kProximityBytes, raw);
    if (failed) {
      return std::nullopt;
    }
    return Snapshot{color, To11Bit(raw)};
  }
  uint8_t data[chip::kSnapshotBytes] = {};
  const bool failed = Read(Register::kProximityData, chip::kSnapshotBytes, data);
  if (failed) {
    return std::nullopt;
  }
  return chip::DecodeSnapshot(data);
}

std::optional<Tincta::StatusSnapshot> Tincta::GetStatusSnapshot() {
  if (m_simDevice) {
    const std::optional<Snapshot> snapshot = GetSnapshot();
    if (!snapshot) {
      return std::nullopt;
    }
    return StatusSnapshot{MainStatus{}, *snapshot};
  }
  uint8_t data[chip::kStatusSnapshotBytes] = {};
  const bool failed = Read(Register::kMainStatus, chip::kStatusSnapshotBytes, data);
  if (failed) {
    return std::nullopt;
  }
  return chip::DecodeStatusSnapshot(data);
}

}  // namespace zoven
