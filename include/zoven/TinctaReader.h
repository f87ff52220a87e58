#pragma once

// A program built with MSVC cannot use the MinGW-built library's C++
// classes; there this header gives the same classes written inline over the
// C interface, so that robot code includes it unchanged on every compiler.
#if defined(_MSC_VER)
#include "zoven/TinctaInline.h"
#else

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "zoven/TinctaPlatform.h"

#include "zoven/Export.h"
#include "zoven/Tincta.h"
#include "zoven/TinctaReading.h"

namespace zoven {

/// Reads a sensor on a thread of its own, so that a robot loop takes the
/// latest measurement without waiting on the bus.
///
/// The reader polls once per chip measurement: the chip completes a colour
/// measurement once per the longer of its colour measurement rate and its
/// integration time (200 ms with the default 19 bits, 400 ms at 20 bits) and
/// a proximity measurement once per proximity rate, and the reader polls at
/// the longer of the two (PeriodFor), or at a period set with SetPeriod. Each
/// poll is one transaction, which brings the status with the data: the
/// status's data-ready bits say whether the chip has completed a measurement
/// since the last poll. Only a new colour measurement is published as new
/// (sequence, isNew, measuredAt); a new proximity measurement updates the
/// reading's proximity alone. When
/// the status shows that the sensor has reset, the reader reports it once to
/// the driver station and restores the sensor (Tincta::Reinitialize) with the
/// settings last set, trying again at every poll until that succeeds. Settings
/// changed through the reader are written on its thread; one that fails is
/// tried again at the next poll. After a settings change, a measurement it changes
/// (colour for the gain and the colour resolution or rate; proximity for the
/// proximity resolution or rate and the LED; both after a restore) is not
/// published until the chip has had a period to measure under the new
/// settings, and a colour measurement published meanwhile keeps the
/// proximity last published. The other measurement is published as before.
///
/// Thread safety: every member function may be called from any thread at any
/// time, up to the destructor. GetReading and IsConnected never touch the bus
/// and hold a lock only to copy a small record, so they take constant time
/// whatever the bus does. While a reader uses a sensor, leave the sensor
/// itself alone: all of its traffic goes through the reader's thread.
/// Destruction wakes every WaitForPolls in progress and lets it return before
/// anything is freed, then stops the thread after the transfer in flight, if
/// any, has ended; calls that start after the destructor has are not allowed.
class TINCTA_API TinctaReader {
 public:
  /// The clock readings are stamped with.
  using Clock = TinctaReading::Clock;

  /// Shortest period SetPeriod accepts; shorter ones are raised to it.
  static constexpr std::chrono::milliseconds kMinimumPeriod{1};

  /// The latest measurement, as robot code sees it.
  using Reading = TinctaReading;

  /// Where a reader takes the time from, and how its threads wait for a time
  /// to come: the machine's steady clock unless the program gives its own
  /// (a simulation or a test that moves time by hand).
  class TimeSource {
   public:
    virtual ~TimeSource() = default;
    /// The present time.
    virtual Clock::time_point Now() = 0;
    /// Wait on wake, whose mutex lock holds, until Now() has reached deadline
    /// or wake is notified. May return early: the caller checks again.
    /// Clock::time_point::max() is a deadline that never comes.
    virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                           Clock::time_point deadline) = 0;
  };

  /// Build a sensor on port, as Tincta's constructor does on this thread,
  /// and read it.
  explicit TinctaReader(platform::Port port);
  /// Read a sensor and own it.
  explicit TinctaReader(std::unique_ptr<Tincta> sensor);
  /// Read a sensor that stays the caller's; it must outlive the reader.
  explicit TinctaReader(Tincta& sensor);
  /// Read a sensor and own it, taking the time from time (the steady clock
  /// when null).
  TinctaReader(std::unique_ptr<Tincta> sensor, std::shared_ptr<TimeSource> time);
  /// Wake and let out every WaitForPolls, then stop the thread, waiting for
  /// the transfer in flight to end.
  ~TinctaReader();

  TinctaReader(const TinctaReader&) = delete;
  TinctaReader& operator=(const TinctaReader&) = delete;
  TinctaReader(TinctaReader&&) = delete;
  TinctaReader& operator=(TinctaReader&&) = delete;

  /// The latest measurement; marks it seen, so that isNew is true once per
  /// measurement. Constant time, no bus traffic.
  Reading GetReading();

  /// True when the latest poll succeeded. Constant time, no bus traffic.
  bool IsConnected() const;

  /// Wait until count polls have ended in all, successful or not (see
  /// Reading::polls), or until timeout has passed on the reader's clock;
  /// Clock::duration::max() waits as long as it takes. False on timeout, or
  /// when the reader is being destroyed. For tools and tests; a robot loop
  /// should not wait.
  bool WaitForPolls(uint64_t count, Clock::duration timeout);

  /// Poll every period (at least kMinimumPeriod); zero or less returns to the
  /// period the chip measures at (PeriodFor). Takes effect at once, counted
  /// from the start of the last poll; Clock::duration::max() means no more
  /// polls until told otherwise.
  void SetPeriod(Clock::duration period);

  /// The period between polls now in use.
  Clock::duration GetPeriod() const;

  /// Set the colour gain, on the reader's thread.
  void SetGain(Tincta::GainFactor gain);
  /// Set the colour resolution and measurement rate, on the reader's thread.
  void ConfigureColorSensor(Tincta::ColorResolution res, Tincta::ColorMeasurementRate rate);
  /// Set the proximity resolution and measurement rate, on the reader's thread.
  void ConfigureProximitySensor(Tincta::ProximityResolution res,
                                Tincta::ProximityMeasurementRate rate);
  /// Set the proximity LED, on the reader's thread.
  void ConfigureProximitySensorLED(Tincta::LEDPulseFrequency freq, Tincta::LEDCurrent current,
                                   uint8_t pulses);

  /// Resets seen since the reader started.
  uint64_t GetResetCount() const;

  /// The polling period that gives one poll per chip measurement at these
  /// settings (chip::MeasurementPeriod): 200 ms at the defaults.
  static Clock::duration PeriodFor(const Tincta::Settings& settings);

 private:
  // Settings asked for and not yet written successfully: a bit per
  // configuration group (chip::kConfigGroups), and the values.
  struct PendingSettings {
    uint32_t groups = 0;
    Tincta::Settings values;
  };

  // What one poll brought.
  struct Outcome {
    bool connected = false;  // the transaction succeeded
    bool reset = false;      // its status showed a reset
    bool measured = false;   // it brought a new colour measurement
    bool proximityMeasured = false;  // it brought a new proximity measurement
    bool proximityTrusted = false;   // its proximity is not held back after a change
    bool restarted = false;  // the chip's measurements started again (restored)
    Tincta::Snapshot snapshot{Tincta::RawColor(0, 0, 0, 0), 0};  // what it read
    Clock::time_point when{};
  };

  TinctaReader(std::unique_ptr<Tincta> owned, Tincta* borrowed,
               std::shared_ptr<TimeSource> time);
  template <typename... Change>
  void Ask(std::pair<chip::ConfigGroupIndex, Change>... asked);
  void Run();
  Outcome Poll();
  uint8_t ApplySettings(PendingSettings& pending);
  void SettleSettings(const PendingSettings& tried, const PendingSettings& left);
  void Restarted(Clock::time_point when, uint8_t measurements);
  void Publish(const Outcome& outcome);

  std::unique_ptr<Tincta> m_owned;
  Tincta* m_sensor;  // m_owned, or the caller's; null when given none
  std::shared_ptr<TimeSource> m_time;

  // Guards everything below except m_thread and the reader thread's own state.
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;    // settings asked for, period changed, or stopping
  std::condition_variable m_polled;  // a poll ended, or stopping
  std::condition_variable m_left;    // the last waiter in WaitForPolls left
  Reading m_latest;
  uint64_t m_seenSequence = 0;
  uint64_t m_resets = 0;
  int m_waiters = 0;                 // threads inside WaitForPolls
  bool m_stopping = false;
  bool m_settingsChanged = false;    // m_pending has news the thread has not looked at
  PendingSettings m_pending;
  Clock::duration m_fixedPeriod{0};  // zero: the chip's period decides
  Clock::duration m_ratePeriod{0};   // the chip's period
  Clock::duration m_period{0};       // the period in use
  bool m_anchored = false;           // m_anchor holds; until then poll at once
  Clock::time_point m_anchor{};      // the next poll is due a period after it

  // The reader thread's own state, touched by no other thread.
  bool m_healing = false;       // a reset was seen and Reinitialize has not yet succeeded
  // Each measurement's data-ready bit counts from then on (see Restarted).
  Clock::time_point m_trustColorFrom{Clock::time_point::min()};
  Clock::time_point m_trustProximityFrom{Clock::time_point::min()};

  std::thread m_thread;  // last, so that it starts after everything it uses
};

}  // namespace zoven

#endif  // defined(_MSC_VER)
