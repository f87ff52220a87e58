#include "zoven/emulator/SensorEmulator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <utility>
#include <vector>

namespace zoven::emulator {

namespace {

using Register = Tincta::Register;
using std::chrono::nanoseconds;

constexpr int Reg(Register reg) { return chip::Address(reg); }
constexpr int Reg(InterruptRegister reg) { return chip::Address(reg); }

constexpr int kLastConfigRegister = chip::kLastConfigRegister;
constexpr int kFirstInterruptRegister = Reg(InterruptRegister::kConfig);
constexpr int kProximityBytes = chip::kProximityBytes;
constexpr int kChannelBytes = chip::kLightChannelBytes;

// The light input is given at the driver's default settings.
constexpr chip::Settings kInputSettings{};
constexpr Tincta::GainFactor kInputGain = kInputSettings.gain;
constexpr Tincta::ColorResolution kInputResolution = kInputSettings.colorResolution;

// Index of each channel in the light input and the register it is measured into.
enum Channel : std::size_t { kRed, kGreen, kBlue, kInfrared };
// Indexed by Channel, so kChannelRegister[kBlue] is the blue data register.
constexpr std::array<Register, 4> kChannelRegister = {Register::kDataRed, Register::kDataGreen,
                                                      Register::kDataBlue,
                                                      Register::kDataInfrared};
// The light interrupt's channel codes, in order.
constexpr std::array<Channel, 4> kInterruptChannel = {kInfrared, kGreen, kRed, kBlue};

bool InRange(int first, int last, int reg) { return reg >= first && reg <= last; }

// The colour resolution set in a rate register's byte; ColorResolutionBits
// reads a reserved code as 20 bits.
Tincta::ColorResolution ResolutionOf(uint8_t rateRegister) {
  return static_cast<Tincta::ColorResolution>(rateRegister & Tincta::kColorResolutionMask);
}

}  // namespace

bool operator==(const TransferRecord& a, const TransferRecord& b) {
  return a.kind == b.kind && a.registerAddress == b.registerAddress && a.bytes == b.bytes &&
         a.failed == b.failed && a.count == b.count;
}

// A capacity of 0 becomes 1, so the modulo in Log never divides by zero.
SensorEmulator::SensorEmulator(std::size_t logCapacity)
    : m_random(m_noise.seed),
      m_logCapacity(std::max<std::size_t>(logCapacity, 1)),
      m_log(new LoggedTransfer[m_logCapacity]) {
  // Loads the power-on registers and leaves both measurement cycles stopped.
  RestorePowerOnState();
}

std::shared_ptr<SensorEmulator> SensorEmulator::Attach(standin::Port port, int address,
                                                       std::size_t logCapacity) {
  auto emulator = std::make_shared<SensorEmulator>(logCapacity);
  standin::AttachDevice(port, address, emulator);
  return emulator;
}

// The returned clock reads steady_clock as nanoseconds since its epoch; passing it to SetClock
// makes cycles run in real time.
SensorEmulator::Clock SensorEmulator::SteadyClock() {
  return [] {
    return std::chrono::duration_cast<nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
  };
}

// Advance runs first so that the bytes read reflect any cycle completed by now.
bool SensorEmulator::Read(int registerAddress, int count, uint8_t* data) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  Advance();
  return ReadLocked(registerAddress, count, data);
}

bool SensorEmulator::Write(int registerAddress, uint8_t data) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  Advance();
  return WriteLocked(registerAddress, data);
}

// Returns true on failure, and still logs the attempt.
bool SensorEmulator::ReadLocked(int registerAddress, int count, uint8_t* data) {
  const bool bufferUsable = data != nullptr && count >= 1 && count <= standin::kMaxTransferBytes;
  // Compared as registerAddress <= kRegisterCount - count, so the sum cannot overflow; a read that
  // starts two bytes before the end with count 3 fails.
  const bool inFile = registerAddress >= 0 && count >= 1 && registerAddress <= kRegisterCount - count;
  // Every transfer uses up one injected failure, even one that fails anyway.
  const bool injected = InjectedFailure(standin::TransferKind::kRead);
  if (injected || !bufferUsable || !inFile) {
    int stored = 0;
    // The garbage pattern depends only on each byte's index; with the nothing fill, the caller's
    // buffer is left untouched and no bytes are logged.
    if (bufferUsable && m_failedReadFill == FailedReadFill::kGarbage) {
      for (int i = 0; i < count; ++i) {
        data[i] = static_cast<uint8_t>(0xA5u ^ (static_cast<unsigned>(i) * 0x1Du));
      }
      stored = count;
    }
    Log(standin::TransferKind::kRead, registerAddress, count, true, data, stored);
    return true;
  }
  for (int i = 0; i < count; ++i) {
    // Data bytes of a disabled channel read as 0 without changing the stored value.
    data[i] = VisibleByte(registerAddress + i);
  }
  const int status = Reg(Register::kMainStatus);
  // Read-clear status bits are dropped only after being copied out, so the caller sees each one
  // once.
  if (registerAddress <= status && status < registerAddress + count) {
    ByteAt(status) &= static_cast<uint8_t>(~chip::kStatusClearedByRead);
  }
  Log(standin::TransferKind::kRead, registerAddress, count, false, data, count);
  return false;
}

// Out-of-range addresses fail; in-range writes return false even for read-only registers, which
// acknowledge the byte and keep their content.
bool SensorEmulator::WriteLocked(int registerAddress, uint8_t data) {
  const bool injected = InjectedFailure(standin::TransferKind::kWrite);
  if (injected || registerAddress < 0 || registerAddress >= kRegisterCount) {
    Log(standin::TransferKind::kWrite, registerAddress, 1, true, &data, 1);
    return true;
  }
  // Read-only registers acknowledge the byte and keep their content.
  if (registerAddress <= kLastConfigRegister || registerAddress >= kFirstInterruptRegister) {
    const uint8_t before = Byte(registerAddress);
    ByteAt(registerAddress) = data;
    // Changed bits: before 0x01 and data 0x03 give enabled 0x02 and disabled 0.
    const uint8_t enabled = static_cast<uint8_t>(data & ~before);
    const uint8_t disabled = static_cast<uint8_t>(before & ~data);
    if (registerAddress == Reg(Register::kMainControl)) {
      // A channel's cycle starts when it is enabled and stops when it is not.
      if ((enabled | disabled) & Tincta::kMainControlLightEnable) {
        // Restarted only when the enable bit flips, so writing the same control value again keeps
        // the cycle's phase.
        Restart(m_lightCycle, (data & Tincta::kMainControlLightEnable) != 0, LightPeriod());
      }
      if ((enabled | disabled) & Tincta::kMainControlProximityEnable) {
        Restart(m_proximityCycle, (data & Tincta::kMainControlProximityEnable) != 0,
                ProximityPeriod());
      }
    } else if (registerAddress == Reg(Register::kColorSensorRate)) {
      // A new rate takes effect by restarting the light cycle with the new period; running or
      // stopped is kept.
      Restart(m_lightCycle, m_lightCycle.running, LightPeriod());
    } else if (registerAddress == Reg(Register::kProximitySensorRate)) {
      Restart(m_proximityCycle, m_proximityCycle.running, ProximityPeriod());
    }
    // Without a clock, cycles never complete, so settings changes are reflected at once instead.
    if (!m_clock) {
      MeasureAtOnce(registerAddress);
    }
  }
  Log(standin::TransferKind::kWrite, registerAddress, 1, false, &data, 1);
  return false;
}

// A pending m_failNext is used up on every call, even when the absent flag or a per-kind switch
// fails the transfer anyway.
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

// Proximity bytes need proximity enabled; bytes from infrared data up to blue data need light
// enabled; blue through the last red byte also need colour mode. Other registers always read as
// stored.
uint8_t SensorEmulator::VisibleByte(int reg) const {
  const uint8_t control = Byte(Reg(Register::kMainControl));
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
    measured = (control & Tincta::kMainControlLightEnable) != 0 &&
               (control & Tincta::kMainControlColorMode) != 0;
  }
  return measured ? Byte(reg) : uint8_t{0};
}

// Rewrites the bytes covered by the two power-on tables, the device ID, which keeps any
// SetDeviceId value, and the status byte.
void SensorEmulator::RestorePowerOnState() {
  std::copy(std::begin(chip::kPowerOnConfig), std::end(chip::kPowerOnConfig),
            m_registers.begin());
  ByteAt(Reg(Register::kDeviceID)) = m_deviceId;
  ByteAt(Reg(Register::kMainStatus)) = chip::kPowerOnStatus;
  std::copy(std::begin(chip::kPowerOnInterrupts), std::end(chip::kPowerOnInterrupts),
            m_registers.begin() + kFirstInterruptRegister);
  // Main control powers up with both channels off.
  m_lightCycle = Cycle{};
  m_proximityCycle = Cycle{};
}

// Ring buffer: index is the slot after the newest entry. With capacity 3, first 1 and size 3,
// index 1 overwrites the oldest entry and first moves to 2. At most kMaxLoggedBytes bytes are
// kept, and a negative size keeps none.
void SensorEmulator::Log(standin::TransferKind kind, int registerAddress, int count, bool failed,
                         const uint8_t* bytes, int size) {
  const std::size_t index = (m_logFirst + m_logSize) % m_logCapacity;
  if (m_logSize == m_logCapacity) {
    m_logFirst = (m_logFirst + 1) % m_logCapacity;
  } else {
    ++m_logSize;
  }
  LoggedTransfer& entry = m_log[index];
  entry.kind = kind;
  entry.registerAddress = registerAddress;
  entry.count = count;
  entry.failed = failed;
  const std::size_t kept = std::min(static_cast<std::size_t>(std::max(size, 0)), kMaxLoggedBytes);
  entry.size = static_cast<uint8_t>(kept);
  std::copy(bytes, bytes + kept, entry.bytes.begin());
}

// With no clock, time stands at zero.
nanoseconds SensorEmulator::Now() const { return m_clock ? m_clock() : nanoseconds{0}; }

// at() throws on a bad index, so callers check ranges first.
uint8_t SensorEmulator::Byte(int reg) const { return m_registers.at(static_cast<std::size_t>(reg)); }

uint8_t& SensorEmulator::ByteAt(int reg) { return m_registers.at(static_cast<std::size_t>(reg)); }

// Little-endian: bytes 0x34 then 0x12 give 0x1234.
uint32_t SensorEmulator::Value(int reg, int bytes) const {
  uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    value = (value << 8) | Byte(reg + i);
  }
  return value;
}

// Inverse of Value; bits above bytes * 8 are dropped.
void SensorEmulator::StoreValue(int reg, int bytes, uint32_t value) {
  for (int i = 0; i < bytes; ++i) {
    ByteAt(reg + i) = static_cast<uint8_t>((value >> (8 * i)) & 0xFFu);
  }
}

nanoseconds SensorEmulator::LightPeriod() const {
  return chip::LightPeriod(Byte(Reg(Register::kColorSensorRate)));
}

nanoseconds SensorEmulator::ProximityPeriod() const {
  return chip::ProximityPeriod(Byte(Reg(Register::kProximitySensorRate)));
}

// Sets the phase even for a stopped cycle, so that a later start counts from a fresh point.
void SensorEmulator::Restart(Cycle& cycle, bool running, nanoseconds period) {
  cycle.running = running;
  cycle.start = Now();
  cycle.next = cycle.start + period;
}

// Does nothing without a clock.
void SensorEmulator::Advance() {
  if (!m_clock) {
    return;
  }
  const nanoseconds now = Now();
  // Only the latest completed measurement is visible; earlier ones in the
  // same gap would have been overwritten unread.
  const auto complete = [now](Cycle& cycle, nanoseconds period) {
    if (!cycle.running || now < cycle.next || period <= nanoseconds{0}) {
      return false;
    }
    // Whole periods elapsed since start. With start 0, period 100 ns and now 350 ns, done is 3,
    // next becomes 400 ns, and one measurement is taken.
    const auto done = (now - cycle.start) / period;
    cycle.next = cycle.start + (done + 1) * period;
    return true;
  };
  if (complete(m_lightCycle, LightPeriod())) {
    MeasureLight(true);
  }
  if (complete(m_proximityCycle, ProximityPeriod())) {
    MeasureProximity(true);
  }
}

void SensorEmulator::MeasureAtOnce(int changedRegister) {
  // The proximity cancellation value spans two registers, so a write to either byte re-measures
  // proximity.
  const bool light = changedRegister == Reg(Register::kMainControl) ||
                     changedRegister == Reg(Register::kColorSensorRate) ||
                     changedRegister == Reg(Register::kColorSensorGain);
  const bool proximity = changedRegister == Reg(Register::kMainControl) ||
                         changedRegister == Reg(Register::kProximitySensorRate) ||
                         changedRegister == Reg(InterruptRegister::kProximityCancellation) ||
                         changedRegister == Reg(InterruptRegister::kProximityCancellation) + 1;
  // The registers follow the settings; no new measurement is announced.
  if (light) {
    MeasureLight(false);
  }
  if (proximity) {
    MeasureProximity(false);
  }
}

// With announce false, as from MeasureAtOnce, only the data registers change; with announce true,
// the data-ready bit is set and the interrupt is checked.
void SensorEmulator::MeasureLight(bool announce) {
  const uint8_t rate = Byte(Reg(Register::kColorSensorRate));
  const Tincta::ColorResolution resolution = ResolutionOf(rate);
  const int bits = Tincta::ColorResolutionBits(resolution);
  const uint32_t max = Tincta::MaxColorCount(resolution);
  const auto gainCode =
      static_cast<Tincta::GainFactor>(Byte(Reg(Register::kColorSensorGain)) & Tincta::kGainMask);
  // A gain code whose multiplier is below 1 is treated as 1.
  const int gain = std::max(Tincta::GainMultiplier(gainCode), 1);
  // count = input * (gain / 3) * 2^(bits - 19), in integers: at most
  // 2^32 * 18 * 2^20, well inside 64 bits.
  const uint64_t numerator = static_cast<uint64_t>(gain) << bits;
  const uint64_t denominator = static_cast<uint64_t>(Tincta::GainMultiplier(kInputGain))
                               << Tincta::ColorResolutionBits(kInputResolution);
  // The interrupt channel code picks the watched register through kInterruptChannel; code 0
  // watches infrared. Its value is read before being overwritten, for the variance check.
  const int watched = Reg(kChannelRegister.at(kInterruptChannel.at(
      (Byte(kFirstInterruptRegister) & kInterruptLightChannelMask) >> kInterruptLightChannelShift)));
  const uint32_t previous = Value(watched, kChannelBytes);
  for (std::size_t channel = 0; channel < m_lightInput.size(); ++channel) {
    // When gain and resolution equal the input settings, numerator equals denominator and each
    // count is the input clipped to max before noise; doubling the gain multiplier doubles it.
    const uint64_t scaled = m_lightInput.at(channel) * numerator / denominator;
    const auto count = static_cast<uint32_t>(std::min<uint64_t>(scaled, max));
    StoreValue(Reg(kChannelRegister.at(channel)), kChannelBytes, WithNoise(count, max));
  }
  if (announce) {
    ByteAt(Reg(Register::kMainStatus)) |= Tincta::kStatusLightDataReady;
    CheckLightInterrupt(previous);
  }
}

// The cancellation value is subtracted from the input, with a floor of 0: input 500 and
// cancellation 120 give 380 before clipping to the resolution's maximum, for example 2047 at 11
// bits.
void SensorEmulator::MeasureProximity(bool announce) {
  const uint8_t rate = Byte(Reg(Register::kProximitySensorRate));
  const int bits = Tincta::ProximityResolutionBits(static_cast<Tincta::ProximityResolution>(
      rate & Tincta::kProximityResolutionMask));
  const uint32_t max = (uint32_t{1} << bits) - 1;
  const uint32_t cancellation =
      Value(Reg(InterruptRegister::kProximityCancellation), kProximityBytes) & Tincta::kProximityMask;
  const uint32_t input = m_proximityInput > cancellation ? m_proximityInput - cancellation : 0;
  const uint32_t value = WithNoise(std::min(input, max), max);
  StoreValue(Reg(Register::kProximityData), kProximityBytes, value);
  if (announce) {
    ByteAt(Reg(Register::kMainStatus)) |= Tincta::kStatusProximityDataReady;
    CheckProximityInterrupt(value);
  }
}

// Returns value unchanged unless a noise term is positive. The two terms add in quadrature: counts
// 3 and relative 0.01 at value 400 give a share of 4 and a sigma of 5. The draw is rounded and
// clamped to 0..max.
uint32_t SensorEmulator::WithNoise(uint32_t value, uint32_t max) {
  if (!(m_noise.counts > 0.0) && !(m_noise.relative > 0.0)) {
    return value;
  }
  const double floor = m_noise.counts > 0.0 ? m_noise.counts : 0.0;
  const double share = m_noise.relative > 0.0 ? m_noise.relative * value : 0.0;
  const double sigma = std::sqrt(floor * floor + share * share);
  std::normal_distribution<double> noise(0.0, sigma);
  const double noisy = std::round(static_cast<double>(value) + noise(m_random));
  // Comparisons that also keep an infinite or NaN draw in range.
  if (!(noisy > 0.0)) {
    return 0;
  }
  if (!(noisy < static_cast<double>(max))) {
    return max;
  }
  return static_cast<uint32_t>(noisy);
}

// Only sets the interrupt bit; the bit is cleared by a status read or a reset.
void SensorEmulator::CheckLightInterrupt(uint32_t previous) {
  const uint8_t config = Byte(kFirstInterruptRegister);
  if ((config & kInterruptLightEnable) == 0) {
    return;
  }
  const Channel channel = kInterruptChannel.at((config & kInterruptLightChannelMask) >>
                                               kInterruptLightChannelShift);
  const uint32_t value = Value(Reg(kChannelRegister.at(channel)), kChannelBytes);
  bool fire = false;
  if ((config & kInterruptLightVarianceMode) != 0) {
    const uint32_t change = value > previous ? value - previous : previous - value;
    // The low three bits select the allowed step: code 2 allows 32 counts, and the interrupt fires
    // at 33 or more.
    const uint32_t allowed = 8u << (Byte(Reg(InterruptRegister::kLightVariance)) & 0x07u);
    fire = change > allowed;
  } else {
    const uint32_t upper =
        Value(Reg(InterruptRegister::kLightThresholdUpper), kChannelBytes) & Tincta::kLightChannelMask;
    const uint32_t lower =
        Value(Reg(InterruptRegister::kLightThresholdLower), kChannelBytes) & Tincta::kLightChannelMask;
    fire = value > upper || value < lower;
  }
  if (fire) {
    ByteAt(Reg(Register::kMainStatus)) |= Tincta::kStatusLightInterrupt;
  }
}

void SensorEmulator::CheckProximityInterrupt(uint32_t value) {
  const uint8_t config = Byte(kFirstInterruptRegister);
  if ((config & kInterruptProximityEnable) == 0) {
    return;
  }
  const uint32_t upper =
      Value(Reg(InterruptRegister::kProximityThresholdUpper), kProximityBytes) & Tincta::kProximityMask;
  const uint32_t lower =
      Value(Reg(InterruptRegister::kProximityThresholdLower), kProximityBytes) & Tincta::kProximityMask;
  uint8_t& status = ByteAt(Reg(Register::kMainStatus));
  const bool wasNear = (status & Tincta::kStatusProximityLogicState) != 0;
  // The logic state has hysteresis: near above the upper threshold, far again
  // below the lower one.
  bool near = wasNear;
  // With upper 200 and lower 100, a value of 150 keeps the previous state.
  if (value > upper) {
    near = true;
  } else if (value < lower) {
    near = false;
  }
  if (near) {
    status |= Tincta::kStatusProximityLogicState;
  } else {
    status &= static_cast<uint8_t>(~Tincta::kStatusProximityLogicState);
  }
  // Logic mode fires only when the near or far state flips; otherwise it fires whenever the value
  // lies outside lower..upper.
  const bool fire = (config & kInterruptProximityLogicMode) != 0 ? near != wasNear
                                                                  : value > upper || value < lower;
  if (fire) {
    status |= Tincta::kStatusProximityInterrupt;
  }
}

// Both cycles restart so their phases count from the new clock's time, keeping their running
// state; an empty clock stops all timed measurement.
void SensorEmulator::SetClock(Clock clock) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_clock = std::move(clock);
  Restart(m_lightCycle, m_lightCycle.running, LightPeriod());
  Restart(m_proximityCycle, m_proximityCycle.running, ProximityPeriod());
}

void SensorEmulator::PowerOnReset() {
  const std::lock_guard<std::mutex> lock(m_mutex);
  RestorePowerOnState();
}

// Advance first lets cycles that were due measure the old input; the new input appears at the next
// completed cycle.
void SensorEmulator::SetLightInput(uint32_t red, uint32_t green, uint32_t blue, uint32_t ir) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  Advance();
  m_lightInput = {red, green, blue, ir};
}

void SensorEmulator::SetProximityInput(uint32_t proximity) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  Advance();
  m_proximityInput = proximity;
}

// Unlike SetLightInput, measures at once and announces, setting data-ready and checking the
// interrupt.
void SensorEmulator::SetRawCounts(uint32_t red, uint32_t green, uint32_t blue, uint32_t ir) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  Advance();
  m_lightInput = {red, green, blue, ir};
  MeasureLight(true);
}

void SensorEmulator::SetProximity(uint32_t proximity) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  Advance();
  m_proximityInput = proximity;
  MeasureProximity(true);
}

// Reseeding makes the same settings give the same noise sequence.
void SensorEmulator::SetNoise(const Noise& noise) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_noise = noise;
  m_random.seed(noise.seed);
}

// Returns the stored byte directly: no channel masking, no read-clear and no log entry;
// out-of-range gives 0.
uint8_t SensorEmulator::GetRegister(int reg) const {
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (reg < 0 || reg >= kRegisterCount) {
    return 0;
  }
  return Byte(reg);
}

// Bypasses WriteLocked, so no cycle restarts and no measurement follow.
void SensorEmulator::SetRegister(int reg, uint8_t value) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  if (reg < 0 || reg >= kRegisterCount) {
    return;
  }
  ByteAt(reg) = value;
}

void SensorEmulator::SetAbsent(bool absent) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_absent = absent;
}

// Kept in m_deviceId so that a power-on reset restores it.
void SensorEmulator::SetDeviceId(uint8_t id) {
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_deviceId = id;
  ByteAt(Reg(Register::kDeviceID)) = id;
}

// Negative counts become 0.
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

// Also restores the power-on device ID.
void SensorEmulator::ClearFaults() {
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_absent = false;
  m_failNext = 0;
  m_failReads = false;
  m_failWrites = false;
  m_failedReadFill = FailedReadFill::kNothing;
  m_deviceId = kPowerOnDeviceId;
  ByteAt(Reg(Register::kDeviceID)) = m_deviceId;
}

// Records come out oldest first.
std::vector<TransferRecord> SensorEmulator::Transfers() const {
  const std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<TransferRecord> records;
  records.reserve(m_logSize);
  for (std::size_t i = 0; i < m_logSize; ++i) {
    const LoggedTransfer& entry = m_log[(m_logFirst + i) % m_logCapacity];
    records.push_back(TransferRecord{
        entry.kind, entry.registerAddress,
        std::vector<uint8_t>(entry.bytes.begin(), entry.bytes.begin() + entry.size), entry.failed,
        entry.count});
  }
  return records;
}

// Only the indices reset; old entries are overwritten as new ones arrive.
void SensorEmulator::ClearTransfers() {
  const std::lock_guard<std::mutex> lock(m_mutex);
  m_logFirst = 0;
  m_logSize = 0;
}

}  // namespace zoven::emulator
