#pragma once

// The sensor settings the tool can write, with the names the command line
// uses for them: each enumerator's own name without its prefix (k18x is
// "18x", kPulse25mA is "25mA").

#include <array>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <zoven/Tincta.h>
#include <zoven/TinctaChip.h>

#include "Names.h"

namespace zoven::tool {

/// An enumerator's command-line name: its C++ name without the prefix
/// ("k18x" is "18x", "kPulse25mA" is "25mA").
constexpr const char* OptionName(const char* name) {
  if (*name == 'k') {
    ++name;
  }
  constexpr const char kPulse[] = "Pulse";
  for (std::size_t i = 0; i + 1 < sizeof kPulse; ++i) {
    if (name[i] != kPulse[i]) {
      return name;
    }
  }
  return name + sizeof kPulse - 1;
}

/// Every enumerator of E with its command-line name, in declaration order,
/// from the chip's rows (zoven/TinctaCodes.h).
template <typename E>
constexpr auto OptionNames() {
  constexpr const auto& codes = chip::CodesOf(E{});
  std::array<Named<E>, std::size(codes)> names{};
  for (std::size_t i = 0; i < names.size(); ++i) {
    names[i] = Named<E>{OptionName(codes[i].name), static_cast<E>(codes[i].code)};
  }
  return names;
}

inline constexpr auto kGainNames = OptionNames<Tincta::GainFactor>();
inline constexpr auto kColorResolutionNames = OptionNames<Tincta::ColorResolution>();
inline constexpr auto kColorRateNames = OptionNames<Tincta::ColorMeasurementRate>();
inline constexpr auto kProximityResolutionNames = OptionNames<Tincta::ProximityResolution>();
inline constexpr auto kProximityRateNames = OptionNames<Tincta::ProximityMeasurementRate>();
inline constexpr auto kLedFrequencyNames = OptionNames<Tincta::LEDPulseFrequency>();
inline constexpr auto kLedCurrentNames = OptionNames<Tincta::LEDCurrent>();

/// Settings to write; each group is written only when given, and whole:
/// the sensor takes resolution and rate, and the LED's three values,
/// together in one call.
struct SensorSettings {
  std::optional<Tincta::GainFactor> gain;
  std::optional<Tincta::ColorResolution> colorResolution;
  std::optional<Tincta::ColorMeasurementRate> colorRate;
  std::optional<Tincta::ProximityResolution> proximityResolution;
  std::optional<Tincta::ProximityMeasurementRate> proximityRate;
  std::optional<Tincta::LEDPulseFrequency> ledFrequency;
  std::optional<Tincta::LEDCurrent> ledCurrent;
  std::optional<int> pulses;

  /// True when any setting is given.
  bool Any() const;
  /// Why the settings cannot be written ("" when they can).
  std::string Check() const;
  /// Write the given settings; returns a line per group written.
  std::vector<std::string> Apply(Tincta& sensor) const;
};

}  // namespace zoven::tool
