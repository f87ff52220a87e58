#pragma once

#include <chrono>
#include <cstdint>

#include "zoven/TinctaPlatform.h"

#include "zoven/TinctaChip.h"

namespace zoven {

/// A background reader's latest measurement, as robot code sees it: the same
/// record for the library's TinctaReader and the inline classes over the C
/// interface (both call it TinctaReader::Reading).
struct TinctaReading {
  /// The clock readings are stamped with.
  using Clock = std::chrono::steady_clock;

  /// Red, green, blue and infrared counts; all zero before the first
  /// measurement.
  chip::RawColor raw{0, 0, 0, 0};
  /// Red, green and blue divided by their sum, as Tincta::GetColor gives it.
  platform::Color color;
  /// Proximity count, higher is closer: the chip's latest proximity
  /// measurement, which it may complete more often than colour.
  uint32_t proximity = 0;
  /// When the chip's measurement was read; the clock's epoch before the
  /// first one.
  Clock::time_point measuredAt{};
  /// New colour measurements so far: 0 before the first one, and one more
  /// with each measurement the chip completed under the settings in force.
  uint64_t sequence = 0;
  /// Polls made so far, successful or not.
  uint64_t polls = 0;
  /// True when this measurement is newer than the one the previous
  /// GetReading call returned (from any thread).
  bool isNew = false;
  /// True when the latest poll succeeded. When it failed the measurement
  /// above is the last good one, growing older.
  bool connected = false;

  /// True once there is a measurement.
  bool HasMeasurement() const { return sequence != 0; }
  /// How old the measurement is at now; the longest duration there is
  /// before the first one, so that no age check takes it for fresh.
  Clock::duration Age(Clock::time_point now = Clock::now()) const {
    return HasMeasurement() ? now - measuredAt : Clock::duration::max();
  }
};

}  // namespace zoven
