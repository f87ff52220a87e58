#include "zoven/TinctaReader.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "DriverStationReport.h"

namespace zoven {

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// Time between measurements for each rate code, indexed by the code; codes
// outside the tables (a program may cast any int) fall back to the default.
constexpr milliseconds kColorPeriods[] = {milliseconds(25),  milliseconds(50),
                                          milliseconds(100), milliseconds(200),
                                          milliseconds(500), milliseconds(1000),
                                          milliseconds(2000)};
constexpr microseconds kProximityPeriods[] = {
    microseconds(6250),  microseconds(6250),  microseconds(12500),  microseconds(25000),
    microseconds(50000), microseconds(100000), microseconds(200000), microseconds(400000)};

template <typename Period, std::size_t N>
Period PeriodOf(const Period (&table)[N], int code, Period fallback) {
  if (code < 0 || static_cast<std::size_t>(code) >= N) {
    return fallback;
  }
  return table[code];
}

bool SameColor(const Tincta::Settings& a, const Tincta::Settings& b) {
  return a.colorResolution == b.colorResolution && a.colorRate == b.colorRate;
}
bool SameProximity(const Tincta::Settings& a, const Tincta::Settings& b) {
  return a.proximityResolution == b.proximityResolution && a.proximityRate == b.proximityRate;
}
bool SameLED(const Tincta::Settings& a, const Tincta::Settings& b) {
  return a.ledFrequency == b.ledFrequency && a.ledCurrent == b.ledCurrent &&
         a.ledPulses == b.ledPulses;
}

#if defined(_WIN32) || defined(__CYGWIN__)
// As in Tincta.cpp: make the DLL emit the inline constant its users may bind
// references to.
[[gnu::used]] const void* const kExportedConstants[] = {&TinctaReader::kMinimumPeriod};
#endif

}  // namespace

TinctaReader::TinctaReader(frc::I2C::Port port) : TinctaReader(std::make_unique<Tincta>(port)) {}

TinctaReader::TinctaReader(std::unique_ptr<Tincta> sensor)
    : TinctaReader(std::move(sensor), nullptr) {}

TinctaReader::TinctaReader(Tincta& sensor) : TinctaReader(nullptr, &sensor) {}

TinctaReader::TinctaReader(std::unique_ptr<Tincta> owned, Tincta* borrowed)
    : m_owned(std::move(owned)), m_sensor(borrowed != nullptr ? borrowed : m_owned.get()) {
  if (m_sensor == nullptr) {
    detail::ReportToDriverStation("TinctaReader was given no ZOVEN color sensor");
  } else {
    m_pending.values = m_sensor->GetSettings();
  }
  m_ratePeriod = PeriodFor(m_pending.values);
  m_period = m_ratePeriod;
  m_thread = std::thread(&TinctaReader::Run, this);
}

TinctaReader::~TinctaReader() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  m_polled.notify_all();
  m_thread.join();
}

TinctaReader::Clock::duration TinctaReader::PeriodFor(const Tincta::Settings& settings) {
  const Clock::duration color = PeriodOf(kColorPeriods, static_cast<int>(settings.colorRate),
                                         milliseconds(100));
  const Clock::duration proximity = PeriodOf(
      kProximityPeriods, static_cast<int>(settings.proximityRate), microseconds(50000));
  return std::max(color, proximity);
}

TinctaReader::Reading TinctaReader::GetReading() {
  std::lock_guard<std::mutex> lock(m_mutex);
  Reading reading = m_latest;
  reading.isNew = reading.sequence > m_seenSequence;
  m_seenSequence = reading.sequence;
  return reading;
}

bool TinctaReader::IsConnected() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_latest.connected;
}

bool TinctaReader::WaitForPolls(uint64_t count, Clock::duration timeout) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_polled.wait_for(lock, timeout,
                           [&] { return m_stopping || m_latest.polls >= count; }) &&
         !m_stopping;
}

void TinctaReader::SetPeriod(Clock::duration period) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (period <= Clock::duration::zero()) {
      m_fixedPeriod = Clock::duration::zero();
    } else {
      m_fixedPeriod = std::max<Clock::duration>(period, kMinimumPeriod);
    }
    m_period = m_fixedPeriod != Clock::duration::zero() ? m_fixedPeriod : m_ratePeriod;
    m_periodChanged = true;
  }
  m_wake.notify_all();
}

TinctaReader::Clock::duration TinctaReader::GetPeriod() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_period;
}

uint64_t TinctaReader::GetResetCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_resets;
}

template <typename Change>
void TinctaReader::Ask(Change change) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    change(m_pending);
    m_settingsChanged = true;
  }
  m_wake.notify_all();
}

void TinctaReader::SetGain(Tincta::GainFactor gain) {
  Ask([&](PendingSettings& p) {
    p.values.gain = gain;
    p.gain = true;
  });
}

void TinctaReader::ConfigureColorSensor(Tincta::ColorResolution res,
                                        Tincta::ColorMeasurementRate rate) {
  Ask([&](PendingSettings& p) {
    p.values.colorResolution = res;
    p.values.colorRate = rate;
    p.color = true;
  });
}

void TinctaReader::ConfigureProximitySensor(Tincta::ProximityResolution res,
                                            Tincta::ProximityMeasurementRate rate) {
  Ask([&](PendingSettings& p) {
    p.values.proximityResolution = res;
    p.values.proximityRate = rate;
    p.proximity = true;
  });
}

void TinctaReader::ConfigureProximitySensorLED(Tincta::LEDPulseFrequency freq,
                                               Tincta::LEDCurrent current, uint8_t pulses) {
  Ask([&](PendingSettings& p) {
    p.values.ledFrequency = freq;
    p.values.ledCurrent = current;
    p.values.ledPulses = pulses;
    p.led = true;
  });
}

// Write what is pending, on the reader's thread and without the lock held.
// Each flag left set names a write that did not stick.
void TinctaReader::ApplySettings(PendingSettings& pending) {
  const Tincta::Settings& want = pending.values;
  if (pending.gain) {
    m_sensor->SetGain(want.gain);
    pending.gain = m_sensor->GetSettings().gain != want.gain;
  }
  if (pending.color) {
    m_sensor->ConfigureColorSensor(want.colorResolution, want.colorRate);
    pending.color = !SameColor(m_sensor->GetSettings(), want);
  }
  if (pending.proximity) {
    m_sensor->ConfigureProximitySensor(want.proximityResolution, want.proximityRate);
    pending.proximity = !SameProximity(m_sensor->GetSettings(), want);
  }
  if (pending.led) {
    m_sensor->ConfigureProximitySensorLED(want.ledFrequency, want.ledCurrent, want.ledPulses);
    pending.led = !SameLED(m_sensor->GetSettings(), want);
  }
}

// With the lock held: forget what was written, unless it was asked for again
// meanwhile, and follow the rates.
void TinctaReader::SettleSettings(const PendingSettings& tried, const PendingSettings& left) {
  const Tincta::Settings& now = m_pending.values;
  if (tried.gain && !left.gain && now.gain == tried.values.gain) {
    m_pending.gain = false;
  }
  if (tried.color && !left.color && SameColor(now, tried.values)) {
    m_pending.color = false;
  }
  if (tried.proximity && !left.proximity && SameProximity(now, tried.values)) {
    m_pending.proximity = false;
  }
  if (tried.led && !left.led && SameLED(now, tried.values)) {
    m_pending.led = false;
  }
  m_ratePeriod = PeriodFor(m_sensor->GetSettings());
  if (m_fixedPeriod == Clock::duration::zero()) {
    m_period = m_ratePeriod;
  }
}

void TinctaReader::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  bool polledOnce = false;
  Clock::time_point lastStart{};
  for (;;) {
    if (m_stopping) {
      return;
    }
    if (m_settingsChanged) {
      m_settingsChanged = false;
      if (m_sensor == nullptr) {
        continue;  // nothing to write them to
      }
      // Settings are written as soon as they are asked for, between polls.
      const PendingSettings tried = m_pending;
      PendingSettings left = tried;
      lock.unlock();
      ApplySettings(left);
      lock.lock();
      SettleSettings(tried, left);
      continue;
    }
    m_periodChanged = false;
    // From the start of one poll to the start of the next: never more than
    // one poll per period, however late the thread wakes.
    const Clock::time_point due = lastStart + m_period;
    if (polledOnce && Clock::now() < due) {
      m_wake.wait_until(lock, due,
                        [&] { return m_stopping || m_settingsChanged || m_periodChanged; });
      continue;
    }
    polledOnce = true;
    lastStart = Clock::now();
    // Writes that failed earlier are tried again with each poll.
    const PendingSettings retry = m_pending;
    lock.unlock();
    PendingSettings left = retry;
    if (m_sensor != nullptr && retry.Any()) {
      ApplySettings(left);
    }
    const Outcome outcome = Poll();
    lock.lock();
    if (m_sensor != nullptr && retry.Any()) {
      SettleSettings(retry, left);
    }
    Publish(outcome);
    m_polled.notify_all();
  }
}

// One poll: the transaction, and the restore after a reset. Runs without the
// lock held.
TinctaReader::Outcome TinctaReader::Poll() {
  Outcome outcome;
  if (m_sensor == nullptr) {
    return outcome;
  }
  const std::optional<Tincta::StatusSnapshot> read = m_sensor->GetStatusSnapshot();
  outcome.when = Clock::now();
  if (!read) {
    return outcome;
  }
  outcome.connected = true;
  const bool reset = read->status.resetFlag != 0;
  // The counts of a chip that has reset, or is not yet restored, are not a
  // measurement: its measurements are off.
  outcome.measured = !reset && !m_healing;
  if (reset) {
    outcome.reset = true;
    m_healing = true;
    detail::ReportWarningToDriverStation(
        "ZOVEN color sensor has reset; restoring its settings");
  }
  if (m_healing) {
    m_healing = !m_sensor->Reinitialize();
  }
  if (outcome.measured) {
    outcome.raw = read->snapshot.color;
    outcome.color = Tincta::ToColor(read->snapshot.color);
    outcome.proximity = read->snapshot.proximity;
  }
  return outcome;
}

void TinctaReader::Publish(const Outcome& outcome) {
  ++m_latest.polls;
  m_latest.connected = outcome.connected;
  if (outcome.reset) {
    ++m_resets;
  }
  if (outcome.measured) {
    m_latest.raw = outcome.raw;
    m_latest.color = outcome.color;
    m_latest.proximity = outcome.proximity;
    m_latest.measuredAt = outcome.when;
    ++m_latest.sequence;
  }
}

}  // namespace zoven
