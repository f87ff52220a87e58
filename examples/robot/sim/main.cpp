// Runs the game-piece robot in simulation, as a timed robot would: the robot
// is constructed, then RobotPeriodic runs every 20 ms. On a robot,
// frc::StartRobot<Robot>() (wpi::StartRobot in 2027) does
// this. Emulated sensors stand in on both ports: pieces of each colour pass
// the intake and then the indexer, one wobbles at the edge of the proximity
// range, one matches no target, and the intake sensor browns out half-way,
// which its reader heals by itself. Run it from this folder, so that it finds
// src/main/deploy/targets.json as a GradleRIO simulation would:
//   tincta_robot_example [ITERATIONS]   (default 250)

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <standin/Reports.h>
#include <zoven/emulator/SensorEmulator.h>

#include "Robot.h"

namespace {

constexpr std::chrono::milliseconds kPeriod{20};
constexpr int kLoopsPerStage = 25;

struct Stage {
  std::array<uint32_t, 4> counts;  // Red, green, blue, infrared.
  uint32_t proximity;              // Nearest; a wobbling piece swings below it.
  bool wobbles;
};

constexpr std::array<uint32_t, 4> kBackground = {1500, 1500, 1400, 900};
constexpr Stage kNothing = {kBackground, 120, false};

// What passes the intake, stage by stage; the indexer sees each stage's
// piece one stage later.
constexpr std::array<Stage, 10> kStages = {{
    kNothing,
    {{9000, 3400, 2300, 1800}, 900, false},  // red
    kNothing,
    {{300, 8000, 3500, 1500}, 850, false},   // green
    kNothing,
    {{5300, 3700, 7500, 1400}, 800, false},  // blue, as the intake browns out
    kNothing,
    {{2100, 6800, 900, 2000}, 650, true},    // yellow, at the edge of the range
    kNothing,
    {{5000, 5000, 5000, 1000}, 900, false},  // a piece no target matches
}};

void Show(const Stage& stage, long loop, zoven::emulator::SensorEmulator& chip) {
  chip.SetRawCounts(stage.counts[0], stage.counts[1], stage.counts[2], stage.counts[3]);
  // A wobbling piece swings between just above "arrived" and between the two
  // limits, where the hysteresis keeps it present.
  const uint32_t proximity =
      stage.wobbles && loop % 4 >= 2 ? (PieceSensor::kArrivedAbove + PieceSensor::kGoneBelow) / 2
                                     : stage.proximity;
  chip.SetProximity(proximity);
}

}  // namespace

int main(int argc, char** argv) {
  const long iterations = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 250;
  if (iterations <= 0) {
    std::fprintf(stderr, "usage: %s [ITERATIONS > 0]\n", argv[0]);
    return 2;
  }
  // The robot's driver-station messages are printed below with their times.
  standin::SetReportsEchoedToStderr(false);

  const auto intakeChip = zoven::emulator::SensorEmulator::Attach(kIntakePort);
  const auto indexerChip = zoven::emulator::SensorEmulator::Attach(kIndexerPort);
  // The project's own deploy folder, also when this runs on the controller's
  // architecture (under an emulator), where the library names the robot's.
  Robot robot{"src/main/deploy"};

  uint64_t resetsShown = 0;
  std::size_t reportsShown = 0;
  auto next = std::chrono::steady_clock::now();
  for (long i = 0; i < iterations; ++i) {
    const auto stage = static_cast<std::size_t>(i / kLoopsPerStage);
    Show(kStages[stage % kStages.size()], i, *intakeChip);
    Show(stage == 0 ? kNothing : kStages[(stage - 1) % kStages.size()], i, *indexerChip);
    if (i == iterations / 2) {
      intakeChip->PowerOnReset();  // a brown-out half-way through
    }

    robot.RobotPeriodic();

    const double seconds = static_cast<double>(i) * 0.02;
    const uint64_t resets = robot.GetIntake().GetReader().GetResetCount();
    if (resets != resetsShown) {
      std::printf("%6.2f s  intake sensor reset: the reader restored its settings\n", seconds);
      resetsShown = resets;
    }
    const std::vector<std::string> reports = standin::GetDriverStationReports();
    for (; reportsShown < reports.size(); ++reportsShown) {
      std::printf("%6.2f s  %s\n", seconds, reports[reportsShown].c_str());
    }

    next += kPeriod;
    std::this_thread::sleep_until(next);
  }
  std::printf("%ld loops, %llu intake sensor reset(s) healed\n", iterations,
              static_cast<unsigned long long>(resetsShown));
  return 0;
}
