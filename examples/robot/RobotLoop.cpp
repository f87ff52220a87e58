// A robot-style program: every 20 ms it reads the colour sensor, names the
// colour it sees, and when the sensor reports a reset (after a brown-out,
// say) it starts the sensor again and re-applies its configuration, since
// the sensor has gone back to its power-on settings. Re-applying the
// settings alone is not enough: a reset chip also powers up with its
// measurements switched off, and only the sensor object's start-up switches
// them on.
//
// On a robot the sensor is real and the program would start at Run(). Here
// an emulated sensor stands in, a coloured disc turns under it, and the
// sensor browns out once half-way, so the whole loop can be watched on any
// machine:   tincta_robot_example [ITERATIONS]   (default 250, 5 seconds)

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <zoven/ColorMatch.h>
#include <zoven/Tincta.h>
#include <zoven/emulator/SensorEmulator.h>

namespace {

// The loop period most robot programs use.
constexpr std::chrono::milliseconds kPeriod{20};

struct NamedColour {
  const char* name;
  frc::Color colour;
};

// Targets as `tincta calibrate` measured them (see examples/targets.json).
const std::array<NamedColour, 4> kTargets = {{
    {"red", frc::Color(0.6117, 0.2316, 0.1566)},
    {"green", frc::Color(0.0253, 0.6776, 0.2972)},
    {"blue", frc::Color(0.3221, 0.2242, 0.4537)},
    {"yellow", frc::Color(0.2140, 0.6942, 0.0917)},
}};

// The sensor and what the program wants from it.
class ColourSensing {
 public:
  explicit ColourSensing(frc::I2C::Port port) : m_port(port) {
    m_sensor.emplace(port);
    for (const NamedColour& target : kTargets) {
      m_matcher.AddColorMatch(target.colour);
    }
    m_matcher.SetConfidenceThreshold(0.95);
    Configure();
  }

  // Short integration and a faster rate, so each 20 ms loop sees fresh colour.
  void Configure() {
    m_sensor->SetGain(zoven::Tincta::GainFactor::k6x);
    m_sensor->ConfigureColorSensor(zoven::Tincta::ColorResolution::k16bit,
                                  zoven::Tincta::ColorMeasurementRate::k25ms);
  }

  // One loop: the colour's name, or null when nothing matched.
  const char* Periodic() {
    if (m_sensor->HasReset()) {
      std::printf("sensor reset: started again and configuration re-applied\n");
      m_sensor.reset();  // Release the channel before opening it again.
      m_sensor.emplace(m_port);
      Configure();
      ++m_resets;
    }
    const std::optional<frc::Color> match = m_matcher.MatchColor(m_sensor->GetColor());
    if (!match) {
      return nullptr;
    }
    for (const NamedColour& target : kTargets) {
      if (target.colour == *match) {
        return target.name;
      }
    }
    return nullptr;
  }

  int Resets() const { return m_resets; }

 private:
  frc::I2C::Port m_port;
  std::optional<zoven::Tincta> m_sensor;  // Not movable; optional lets it restart.
  zoven::ColorMatch m_matcher;
  int m_resets = 0;
};

// Counts for each disc segment, as the emulated sensor sees them.
constexpr std::array<std::array<uint32_t, 4>, 4> kDisc = {{
    {9000, 3400, 2300, 1800},
    {300, 8000, 3500, 1500},
    {5300, 3700, 7500, 1400},
    {2100, 6800, 900, 2000},
}};
constexpr int kLoopsPerSegment = 25;

}  // namespace

int main(int argc, char** argv) {
  const long iterations = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 250;
  if (iterations <= 0) {
    std::fprintf(stderr, "usage: %s [ITERATIONS > 0]\n", argv[0]);
    return 2;
  }

  const auto chip = zoven::emulator::SensorEmulator::Attach(frc::I2C::kOnboard);
  ColourSensing sensing(frc::I2C::kOnboard);
  // The constructor consumed the power-on reset; HasReset from here on
  // reports only resets during the run.

  const char* last = nullptr;
  auto next = std::chrono::steady_clock::now();
  for (long i = 0; i < iterations; ++i) {
    const auto& counts = kDisc[static_cast<std::size_t>(i / kLoopsPerSegment) % kDisc.size()];
    chip->SetRawCounts(counts[0], counts[1], counts[2], counts[3]);
    if (i == iterations / 2) {
      chip->PowerOnReset();  // A brown-out half-way through.
    }

    const char* seen = sensing.Periodic();
    if (seen != last) {
      std::printf("%6.2f s  %s\n", static_cast<double>(i) * 0.02, seen ? seen : "(nothing)");
      last = seen;
    }

    next += kPeriod;
    std::this_thread::sleep_until(next);
  }
  std::printf("%ld loops, %d sensor reset(s) handled\n", iterations, sensing.Resets());
  return 0;
}
