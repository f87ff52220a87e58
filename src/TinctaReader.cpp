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

using Clock = TinctaReader::Clock;

// A time that many periods and timeouts never reach: t + d, or the clock's
// last time point when that sum would overflow.
Clock::time_point SaturatingAdd(Clock::time_point t, Clock::duration d) {
  if (d > Clock::duration::zero() && t > Clock::time_point::max() - d) {
    return Clock::time_point::max();
  }
  return t + d;
}

// The longest a thread sleeps in one go. A standard library may add a
// timeout to the present time, or turn a steady deadline into one on the
// system clock, so each wait stays far from the range's end; a longer wait
// is taken in steps.
constexpr auto kLongestSleep = std::chrono::hours(24);

class SteadyTime final : public TinctaReader::TimeSource {
 public:
  Clock::time_point Now() override { return Clock::now(); }
  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                 Clock::time_point deadline) override {
    const Clock::time_point now = Clock::now();
    if (deadline <= now) {
      return;
    }
    wake.wait_until(lock, deadline - now > kLongestSleep ? now + kLongestSleep : deadline);
  }
};

// The configuration groups, as bits of PendingSettings::groups.
constexpr uint32_t Bit(std::size_t group) { return uint32_t{1} << group; }

#if defined(_WIN32) || defined(__CYGWIN__)
// As in Tincta.cpp: make the DLL emit the inline constant its users may bind
// references to.
[[gnu::used]] const void* const kExportedConstants[] = {&TinctaReader::kMinimumPeriod};
#endif

}  // namespace

TinctaReader::TinctaReader(platform::Port port) : TinctaReader(std::make_unique<Tincta>(port)) {}

TinctaReader::TinctaReader(std::unique_ptr<Tincta> sensor)
    : TinctaReader(std::move(sensor), nullptr, nullptr) {}

TinctaReader::TinctaReader(Tincta& sensor) : TinctaReader(nullptr, &sensor, nullptr) {}

TinctaReader::TinctaReader(std::unique_ptr<Tincta> sensor, std::shared_ptr<TimeSource> time)
    : TinctaReader(std::move(sensor), nullptr, std::move(time)) {}

TinctaReader::TinctaReader(std::unique_ptr<Tincta> owned, Tincta* borrowed,
                           std::shared_ptr<TimeSource> time)
    : m_owned(std::move(owned)),
      m_sensor(borrowed != nullptr ? borrowed : m_owned.get()),
      m_time(time ? std::move(time) : std::make_shared<SteadyTime>()) {
  if (m_sensor == nullptr) {
    detail::ReportToDriverStation(chip::kNoSensorMessage);
  } else {
    m_pending.values = m_sensor->GetSettings();
  }
  m_ratePeriod = PeriodFor(m_pending.values);
  m_period = m_ratePeriod;
  m_thread = std::thread(&TinctaReader::Run, this);
}

TinctaReader::~TinctaReader() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_stopping = true;
  m_wake.notify_all();
  m_polled.notify_all();
  // A woken waiter still has to take the mutex again on its way out: free
  // nothing until the last one has.
  m_left.wait(lock, [&] { return m_waiters == 0; });
  lock.unlock();
  m_thread.join();
}

TinctaReader::Clock::duration TinctaReader::PeriodFor(const Tincta::Settings& settings) {
  return chip::MeasurementPeriod(settings);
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
  const Clock::time_point deadline = SaturatingAdd(m_time->Now(), timeout);
  ++m_waiters;
  while (!m_stopping && m_latest.polls < count && m_time->Now() < deadline) {
    m_time->WaitUntil(lock, m_polled, deadline);
  }
  const bool reached = !m_stopping && m_latest.polls >= count;
  if (--m_waiters == 0 && m_stopping) {
    m_left.notify_all();
  }
  return reached;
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

template <typename... Change>
void TinctaReader::Ask(std::pair<chip::ConfigGroupIndex, Change>... asked) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Through each group's row, as Tincta's setters go: both keep the same
    // value, so that what is asked for is what sticks.
    (chip::kConfigGroups[asked.first].Set(m_pending.values, asked.second), ...);
    m_pending.groups |= (Bit(asked.first) | ...);
    m_settingsChanged = true;
  }
  m_wake.notify_all();
}

void TinctaReader::SetGain(Tincta::GainFactor gain) {
  Ask(std::make_pair(chip::kGainGroup, [&](Tincta::Settings& s) { s.gain = gain; }));
}

void TinctaReader::ConfigureColorSensor(Tincta::ColorResolution res,
                                        Tincta::ColorMeasurementRate rate) {
  Ask(std::make_pair(chip::kColorRateGroup, [&](Tincta::Settings& s) {
    s.colorResolution = res;
    s.colorRate = rate;
  }));
}

void TinctaReader::ConfigureProximitySensor(Tincta::ProximityResolution res,
                                            Tincta::ProximityMeasurementRate rate) {
  Ask(std::make_pair(chip::kProximityRateGroup, [&](Tincta::Settings& s) {
    s.proximityResolution = res;
    s.proximityRate = rate;
  }));
}

void TinctaReader::ConfigureProximitySensorLED(Tincta::LEDPulseFrequency freq,
                                               Tincta::LEDCurrent current, uint8_t pulses) {
  Ask(std::make_pair(chip::kLEDGroup,
                     [&](Tincta::Settings& s) {
                       s.ledFrequency = freq;
                       s.ledCurrent = current;
                     }),
      std::make_pair(chip::kPulsesGroup, [&](Tincta::Settings& s) { s.ledPulses = pulses; }));
}

// Write what is pending, in table order, on the reader's thread and without
// the lock held. Each group bit left set names a write that did not stick.
// The measurements (chip::Measurement bits) the chip now makes under other
// settings than before.
uint8_t TinctaReader::ApplySettings(PendingSettings& pending) {
  uint8_t changed = chip::kNoMeasurement;
  for (std::size_t i = 0; i < chip::kConfigGroupCount; ++i) {
    if ((pending.groups & Bit(i)) == 0) {
      continue;
    }
    const chip::ConfigGroup& group = chip::kConfigGroups[i];
    // Only this group's fields change; the others stay as the sensor has
    // them until their own write sticks.
    Tincta::Settings wanted = m_sensor->GetSettings();
    const bool differs = !group.Same(wanted, pending.values);
    group.take(pending.values, wanted);
    m_sensor->Commit(group, wanted);
    if (group.Same(m_sensor->GetSettings(), pending.values)) {
      pending.groups &= ~Bit(i);
      if (differs) {
        changed |= group.changes;
      }
    }
  }
  return changed;
}

// With the lock held: forget what was written, unless it was asked for again
// meanwhile, and follow the chip's period.
void TinctaReader::SettleSettings(const PendingSettings& tried, const PendingSettings& left) {
  for (std::size_t i = 0; i < chip::kConfigGroupCount; ++i) {
    const bool written = (tried.groups & ~left.groups & Bit(i)) != 0;
    if (written && chip::kConfigGroups[i].Same(m_pending.values, tried.values)) {
      m_pending.groups &= ~Bit(i);
    }
  }
  m_ratePeriod = PeriodFor(m_sensor->GetSettings());
  if (m_fixedPeriod == Clock::duration::zero()) {
    m_period = m_ratePeriod;
  }
}

// With the lock held: the chip makes the measurements (chip::Measurement
// bits) under new settings from when on. Data-ready bits of those seen
// within a period of it may be of a measurement made before, so none is
// trusted until the chip has had a period to measure anew; the next poll is
// due then too. A measurement the change left alone is trusted as before.
void TinctaReader::Restarted(Clock::time_point when, uint8_t measurements) {
  const Clock::time_point trusted = SaturatingAdd(when, m_ratePeriod);
  if ((measurements & chip::kColorMeasurement) != 0) {
    m_trustColorFrom = trusted;
  }
  if ((measurements & chip::kProximityMeasurement) != 0) {
    m_trustProximityFrom = trusted;
  }
  m_anchored = true;
  m_anchor = when;
}

void TinctaReader::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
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
      const uint8_t changed = ApplySettings(left);
      const Clock::time_point written = m_time->Now();
      lock.lock();
      SettleSettings(tried, left);
      if (changed != chip::kNoMeasurement) {
        Restarted(written, changed);
      }
      continue;
    }
    // From the start of one poll to the start of the next: never more than
    // one poll per period, however late the thread wakes.
    if (m_anchored) {
      const Clock::time_point due = SaturatingAdd(m_anchor, m_period);
      if (m_time->Now() < due) {
        m_time->WaitUntil(lock, m_wake, due);
        continue;
      }
    }
    m_anchored = true;
    m_anchor = m_time->Now();
    // Writes that failed earlier are tried again with each poll.
    const PendingSettings retry = m_pending;
    PendingSettings left = retry;
    lock.unlock();
    const uint8_t changed = m_sensor != nullptr && retry.groups != 0
                                ? ApplySettings(left)
                                : uint8_t{chip::kNoMeasurement};
    Outcome outcome = Poll();
    // Data-ready bits read just after a write are from before it.
    if ((changed & chip::kColorMeasurement) != 0) {
      outcome.measured = false;
    }
    if ((changed & chip::kProximityMeasurement) != 0) {
      outcome.proximityMeasured = false;
      outcome.proximityTrusted = false;
    }
    lock.lock();
    if (m_sensor != nullptr && retry.groups != 0) {
      SettleSettings(retry, left);
    }
    const uint8_t restarted =
        outcome.restarted ? uint8_t{chip::kEveryMeasurement} : changed;
    if (restarted != chip::kNoMeasurement) {
      Restarted(outcome.when, restarted);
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
  outcome.when = m_time->Now();
  if (!read) {
    return outcome;
  }
  outcome.connected = true;
  const Tincta::MainStatus& status = read->status;
  if (status.resetFlag != 0) {
    outcome.reset = true;
    m_healing = true;
    detail::ReportWarningToDriverStation(chip::kResetWarningMessage);
  }
  if (m_healing) {
    // The counts of a chip that has reset, or is not yet restored, are not a
    // measurement: its measurements are off.
    m_healing = !m_sensor->Reinitialize();
    outcome.restarted = !m_healing;
    outcome.when = m_time->Now();
    return outcome;
  }
  // Simulated values are a measurement at every poll; the chip says in its
  // status which channels it has measured since the status was last read.
  const bool simulated = m_sensor->Simulated();
  outcome.proximityTrusted = outcome.when >= m_trustProximityFrom;
  outcome.measured =
      outcome.when >= m_trustColorFrom && (simulated || status.lightDataReady != 0);
  outcome.proximityMeasured =
      outcome.proximityTrusted && (simulated || status.proximityDataReady != 0);
  outcome.snapshot = read->snapshot;
  return outcome;
}

void TinctaReader::Publish(const Outcome& outcome) {
  ++m_latest.polls;
  m_latest.connected = outcome.connected;
  if (outcome.reset) {
    ++m_resets;
  }
  // A colour measurement brings the chip's latest proximity along, unless
  // that may still be one made before a change of the proximity settings.
  if (outcome.proximityMeasured || (outcome.measured && outcome.proximityTrusted)) {
    m_latest.proximity = outcome.snapshot.proximity;
  }
  if (outcome.measured) {
    m_latest.raw = outcome.snapshot.color;
    m_latest.color = Tincta::ToColor(outcome.snapshot.color);
    m_latest.measuredAt = outcome.when;
    ++m_latest.sequence;
  }
}

}  // namespace zoven
