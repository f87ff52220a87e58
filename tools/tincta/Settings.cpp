/*
 * Checks and writes the sensor settings gathered from the command line. Any tells whether there is
 * anything to write. Check returns the first reason the settings cannot be written. Apply writes
 * each complete group with one sensor call and returns one descriptive line per group written. The
 * pulse range is tested only in Check, so Apply is to be called after Check returns empty.
 */
#include "Settings.h"

namespace zoven::tool {

bool SensorSettings::Any() const {
  return gain || colorResolution || colorRate || proximityResolution || proximityRate ||
         ledFrequency || ledCurrent || pulses;
}

std::string SensorSettings::Check() const {
  if (colorResolution.has_value() != colorRate.has_value()) {
    return "--color-resolution and --color-rate go together";
  }
  if (proximityResolution.has_value() != proximityRate.has_value()) {
    return "--proximity-resolution and --proximity-rate go together";
  }
  // Frequency, current and pulses are written in one call, so either none or all three must be
  // given; a count of 1 or 2 is refused.
  const int led = (ledFrequency ? 1 : 0) + (ledCurrent ? 1 : 0) + (pulses ? 1 : 0);
  if (led != 0 && led != 3) {
    return "--led-frequency, --led-current and --pulses go together";
  }
  if (pulses && (*pulses < ZOVEN_LED_PULSES_MIN || *pulses > ZOVEN_LED_PULSES_MAX)) {
    return "--pulses must be " + std::to_string(ZOVEN_LED_PULSES_MIN) + " to " +
           std::to_string(ZOVEN_LED_PULSES_MAX) + ", got " + std::to_string(*pulses);
  }
  return {};
}

std::vector<std::string> SensorSettings::Apply(Tincta& sensor) const {
  std::vector<std::string> done;
  if (gain) {
    sensor.SetGain(*gain);
    done.push_back(std::string("gain ") + NameOf(kGainNames, *gain));
  }
  // Both halves are tested again here, so a half-given group is skipped rather than written even
  // when Check was not run.
  if (colorResolution && colorRate) {
    sensor.ConfigureColorSensor(*colorResolution, *colorRate);
    done.push_back(std::string("colour ") + NameOf(kColorResolutionNames, *colorResolution) +
                   " every " + NameOf(kColorRateNames, *colorRate));
  }
  if (proximityResolution && proximityRate) {
    sensor.ConfigureProximitySensor(*proximityResolution, *proximityRate);
    done.push_back(std::string("proximity ") +
                   NameOf(kProximityResolutionNames, *proximityResolution) + " every " +
                   NameOf(kProximityRateNames, *proximityRate));
  }
  if (ledFrequency && ledCurrent && pulses) {
    sensor.ConfigureProximitySensorLED(*ledFrequency, *ledCurrent, static_cast<uint8_t>(*pulses));
    done.push_back(std::string("LED ") + NameOf(kLedFrequencyNames, *ledFrequency) + " " +
                   NameOf(kLedCurrentNames, *ledCurrent) + " " + std::to_string(*pulses) +
                   " pulses");
  }
  return done;
}

}  // namespace zoven::tool
