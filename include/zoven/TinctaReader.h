#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include <frc/I2C.h>
#include <frc/util/Color.h>

#include "zoven/Export.h"
#include "zoven/Tincta.h"
#include "zoven/TinctaReading.h"

namespace zoven {

/// Reads a sensor on a thread of its own, so that a robot loop takes the
/// latest measurement without waiting on the bus.
///
/// The reader polls once per measurement period: by default the longer of the
/// colour and proximity measurement rates the sensor is set to (100 ms with
/// the default configuration), or a period set with SetPeriod. Each poll is
/// one transaction, which brings the status with the data: when the status
/// shows that the sensor has reset, the reader reports it once to the driver
/// station and restores the sensor (Tincta::Reinitialize) with the settings
/// last set, trying again at every poll until that succeeds. Settings changed
/// through the reader are written on its thread; one that fails is tried again
/// at the next poll.
///
/// Thread safety: every member function may be called from any thread at any
/// time, up to the destructor. GetReading and IsConnected never touch the bus and hold a lock only
/// to copy a small record, so they take constant time whatever the bus does.
/// While a reader uses a sensor, leave the sensor itself alone: all of its
/// traffic goes through the reader's thread. Destruction stops the thread,
/// after the transfer in flight, if any, has ended.
class TINCTA_API TinctaReader {
 public:
  /// The clock readings are stamped with.
  using Clock = TinctaReading::Clock;

  /// Shortest period SetPeriod accepts; shorter ones are raised to it.
  static constexpr std::chrono::milliseconds kMinimumPeriod{1};

  /// The latest measurement, as robot code sees it.
  using Reading = TinctaReading;

  /// Build a sensor on port, as Tincta's constructor does on this thread,
  /// and read it.
  explicit TinctaReader(frc::I2C::Port port);
  /// Read a sensor and own it.
  explicit TinctaReader(std::unique_ptr<Tincta> sensor);
  /// Read a sensor that stays the caller's; it must outlive the reader.
  explicit TinctaReader(Tincta& sensor);
  /// Stop the thread, waiting for the transfer in flight to end.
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
  /// Reading::polls), or until timeout. False on timeout, or when the reader
  /// is stopping. For tools and tests; a robot loop should not wait.
  bool WaitForPolls(uint64_t count, Clock::duration timeout);

  /// Poll every period (at least kMinimumPeriod); zero or less returns to the
  /// period derived from the measurement rates. Takes effect from the next
  /// poll on.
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

  /// The polling period the measurement rates call for: the longer of the
  /// colour and proximity measurement rates.
  static Clock::duration PeriodFor(const Tincta::Settings& settings);

 private:
  // Settings asked for and not yet written successfully.
  struct PendingSettings {
    bool gain = false;
    bool color = false;
    bool proximity = false;
    bool led = false;
    Tincta::Settings values;
    bool Any() const { return gain || color || proximity || led; }
  };

  // What one poll brought.
  struct Outcome {
    bool connected = false;  // the transaction succeeded
    bool reset = false;      // its status showed a reset
    bool measured = false;   // its counts are a measurement
    Tincta::RawColor raw{0, 0, 0, 0};
    frc::Color color;
    uint32_t proximity = 0;
    Clock::time_point when{};
  };

  TinctaReader(std::unique_ptr<Tincta> owned, Tincta* borrowed);
  template <typename Change>
  void Ask(Change change);
  void Run();
  Outcome Poll();
  void ApplySettings(PendingSettings& pending);
  void SettleSettings(const PendingSettings& tried, const PendingSettings& left);
  void Publish(const Outcome& outcome);

  std::unique_ptr<Tincta> m_owned;
  Tincta* m_sensor;  // m_owned, or the caller's; null when given none

  // Guards everything below except m_thread and the reader thread's own state.
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;    // settings asked for, period changed, or stopping
  std::condition_variable m_polled;  // a poll ended
  Reading m_latest;
  uint64_t m_seenSequence = 0;
  uint64_t m_resets = 0;
  bool m_stopping = false;
  bool m_settingsChanged = false;    // m_pending has news the thread has not looked at
  bool m_periodChanged = false;
  PendingSettings m_pending;
  Clock::duration m_fixedPeriod{0};  // zero: the rates decide
  Clock::duration m_ratePeriod{0};   // what the rates call for
  Clock::duration m_period{0};       // the period in use

  // The reader thread's own state, touched by no other thread.
  bool m_healing = false;  // a reset was seen and Reinitialize has not yet succeeded

  std::thread m_thread;  // last, so that it starts after everything it uses
};

}  // namespace zoven
