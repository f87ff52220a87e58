// Runs the Robot as a timed robot would: RobotInit, then RobotPeriodic every
// 20 ms, printing the dashboard whenever the colour changes. On a robot,
// frc::StartRobot<Robot>() does this. Here an emulated sensor stands in, a
// coloured disc turns under it, and it browns out once half-way, which the
// reader heals by itself:   tincta_robot_example [ITERATIONS]   (default 250)

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <frc/I2C.h>
#include <zoven/emulator/SensorEmulator.h>

#include "Robot.h"

namespace {

constexpr std::chrono::milliseconds kPeriod{20};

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
  chip->SetProximity(400);
  Robot robot(frc::I2C::kOnboard);
  robot.RobotInit();

  std::string shown;
  uint64_t resetsShown = 0;
  auto next = std::chrono::steady_clock::now();
  for (long i = 0; i < iterations; ++i) {
    const auto& counts = kDisc[static_cast<std::size_t>(i / kLoopsPerSegment) % kDisc.size()];
    chip->SetRawCounts(counts[0], counts[1], counts[2], counts[3]);
    if (i == iterations / 2) {
      chip->PowerOnReset();  // a brown-out half-way through
    }

    robot.RobotPeriodic();

    const Dashboard& dashboard = robot.GetDashboard();
    if (dashboard.resets != resetsShown) {
      std::printf("%6.2f s  sensor reset: the reader restored its settings\n",
                  static_cast<double>(i) * 0.02);
      resetsShown = dashboard.resets;
    }
    if (dashboard.colour != shown) {
      std::printf("%6.2f s  Colour: %-9s Confidence: %.3f  Proximity: %4u  Age: %3.0f ms\n",
                  static_cast<double>(i) * 0.02, dashboard.colour.c_str(), dashboard.confidence,
                  static_cast<unsigned>(dashboard.proximity), dashboard.ageMs);
      shown = dashboard.colour;
    }

    next += kPeriod;
    std::this_thread::sleep_until(next);
  }
  std::printf("%ld loops, %llu sensor reset(s) healed\n", iterations,
              static_cast<unsigned long long>(robot.GetDashboard().resets));
  return 0;
}
