// Reads the emulated sensor through an installed Tincta and names the colour
// it sees. Exits 0 when the reading matches the colour the chip was given.
#include <cstdint>
#include <cstdio>

#include <frc/I2C.h>
#include <frc/util/Color.h>
#include <zoven/ColorMatch.h>
#include <zoven/Tincta.h>
#include <zoven/emulator/SensorEmulator.h>

int main() {
  // The chip must be on the bus before the sensor opens its channel.
  auto chip = zoven::emulator::SensorEmulator::Attach(frc::I2C::kOnboard);
  // Counts in the ratio 6 : 3 : 1, an orange-red surface.
  chip->SetRawCounts(60000, 30000, 10000, 2000);
  chip->SetProximity(1500);

  zoven::Tincta sensor{frc::I2C::kOnboard};

  const frc::Color kRed{0.6, 0.3, 0.1};
  const frc::Color kGreen{0.2, 0.6, 0.2};
  const frc::Color kBlue{0.15, 0.3, 0.55};
  zoven::ColorMatch matcher;
  matcher.AddColorMatch(kRed);
  matcher.AddColorMatch(kGreen);
  matcher.AddColorMatch(kBlue);

  const frc::Color seen = sensor.GetColor();
  double confidence = 0.0;
  const auto match = matcher.MatchColor(seen, confidence);
  const uint32_t proximity = sensor.GetProximity();
  std::printf("colour %.4f %.4f %.4f, confidence %.4f, proximity %u\n", seen.red, seen.green,
              seen.blue, confidence, static_cast<unsigned>(proximity));

  if (!match || !(*match == kRed)) {
    std::fprintf(stderr, "expected the red target, got %s\n", match ? "another target" : "no match");
    return 1;
  }
  if (proximity != 1500) {
    std::fprintf(stderr, "expected proximity 1500\n");
    return 1;
  }
  std::puts("matched red");
  return 0;
}
