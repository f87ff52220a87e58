#pragma once

// The sensor settings the tool can write, with the names the command line
// uses for them: each enumerator's own name without its prefix (k18x is
// "18x", kPulse25mA is "25mA").

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <zoven/Tincta.h>

#include "Names.h"

namespace zoven::tool {

constexpr std::array<Named<Tincta::GainFactor>, 5> kGainNames = {{
    {"1x", Tincta::GainFactor::k1x},
    {"3x", Tincta::GainFactor::k3x},
    {"6x", Tincta::GainFactor::k6x},
    {"9x", Tincta::GainFactor::k9x},
    {"18x", Tincta::GainFactor::k18x},
}};

constexpr std::array<Named<Tincta::ColorResolution>, 6> kColorResolutionNames = {{
    {"20bit", Tincta::ColorResolution::k20bit},
    {"19bit", Tincta::ColorResolution::k19bit},
    {"18bit", Tincta::ColorResolution::k18bit},
    {"17bit", Tincta::ColorResolution::k17bit},
    {"16bit", Tincta::ColorResolution::k16bit},
    {"13bit", Tincta::ColorResolution::k13bit},
}};

constexpr std::array<Named<Tincta::ColorMeasurementRate>, 7> kColorRateNames = {{
    {"25ms", Tincta::ColorMeasurementRate::k25ms},
    {"50ms", Tincta::ColorMeasurementRate::k50ms},
    {"100ms", Tincta::ColorMeasurementRate::k100ms},
    {"200ms", Tincta::ColorMeasurementRate::k200ms},
    {"500ms", Tincta::ColorMeasurementRate::k500ms},
    {"1000ms", Tincta::ColorMeasurementRate::k1000ms},
    {"2000ms", Tincta::ColorMeasurementRate::k2000ms},
}};

constexpr std::array<Named<Tincta::ProximityResolution>, 4> kProximityResolutionNames = {{
    {"8bit", Tincta::ProximityResolution::k8bit},
    {"9bit", Tincta::ProximityResolution::k9bit},
    {"10bit", Tincta::ProximityResolution::k10bit},
    {"11bit", Tincta::ProximityResolution::k11bit},
}};

constexpr std::array<Named<Tincta::ProximityMeasurementRate>, 7> kProximityRateNames = {{
    {"6ms", Tincta::ProximityMeasurementRate::k6ms},
    {"12ms", Tincta::ProximityMeasurementRate::k12ms},
    {"25ms", Tincta::ProximityMeasurementRate::k25ms},
    {"50ms", Tincta::ProximityMeasurementRate::k50ms},
    {"100ms", Tincta::ProximityMeasurementRate::k100ms},
    {"200ms", Tincta::ProximityMeasurementRate::k200ms},
    {"400ms", Tincta::ProximityMeasurementRate::k400ms},
}};

constexpr std::array<Named<Tincta::LEDPulseFrequency>, 5> kLedFrequencyNames = {{
    {"60kHz", Tincta::LEDPulseFrequency::k60kHz},
    {"70kHz", Tincta::LEDPulseFrequency::k70kHz},
    {"80kHz", Tincta::LEDPulseFrequency::k80kHz},
    {"90kHz", Tincta::LEDPulseFrequency::k90kHz},
    {"100kHz", Tincta::LEDPulseFrequency::k100kHz},
}};

constexpr std::array<Named<Tincta::LEDCurrent>, 8> kLedCurrentNames = {{
    {"2mA", Tincta::LEDCurrent::kPulse2mA},
    {"5mA", Tincta::LEDCurrent::kPulse5mA},
    {"10mA", Tincta::LEDCurrent::kPulse10mA},
    {"25mA", Tincta::LEDCurrent::kPulse25mA},
    {"50mA", Tincta::LEDCurrent::kPulse50mA},
    {"75mA", Tincta::LEDCurrent::kPulse75mA},
    {"100mA", Tincta::LEDCurrent::kPulse100mA},
    {"125mA", Tincta::LEDCurrent::kPulse125mA},
}};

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
