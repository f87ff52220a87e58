// The three-sensor variant of the game-piece robot: three emulated sensors
// behind one emulated multiplexer, each with its own reader, each naming the
// piece its own chip sees, through a power glitch of the switch.

#include <array>
#include <chrono>
#include <memory>
#include <string>

#include <frc/smartdashboard/SmartDashboard.h>
#include <gtest/gtest.h>
#include <standin/Reports.h>
#include <zoven/emulator/I2CMuxEmulator.h>
#include <zoven/emulator/SensorEmulator.h>

#include "ThreeSensorRobot.h"

namespace {

using zoven::emulator::I2CMuxEmulator;
using zoven::emulator::SensorEmulator;

constexpr auto kCap = std::chrono::seconds(30);  // For a reader that never polls; not a wait.

class ThreeSensorRobotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::SetReportsEchoedToStderr(false);
    standin::ClearDriverStationReports();
    const int channels[] = {ThreeSensorRobot::kLeftChannel, ThreeSensorRobot::kCenterChannel,
                            ThreeSensorRobot::kRightChannel};
    for (std::size_t i = 0; i < m_chips.size(); ++i) {
      m_chips[i] = std::make_shared<SensorEmulator>();
      m_chips[i]->SetClock(SensorEmulator::SteadyClock());
      m_chips[i]->SetProximity(100);
      m_switch->AddDevice(channels[i], zoven::Tincta::kAddress, m_chips[i]);
    }
    m_robot = std::make_unique<ThreeSensorRobot>(TINCTA_ROBOT_EXAMPLE_DIR "/src/main/deploy");
  }
  void TearDown() override {
    m_robot.reset();
    m_switch->Detach();
  }

  // Let every reader take in what its chip now shows, then run one loop.
  void Loop() {
    for (PieceSensor* sensor : {&m_robot->GetLeft(), &m_robot->GetCenter(), &m_robot->GetRight()}) {
      zoven::TinctaReader& reader = sensor->GetReader();
      ASSERT_TRUE(reader.WaitForPolls(reader.GetReading().polls + 2, kCap));
    }
    m_robot->RobotPeriodic();
  }

  void ExpectPieces(const char* left, const char* center, const char* right) {
    EXPECT_EQ(frc::SmartDashboard::GetString("Left/Piece", ""), left);
    EXPECT_EQ(frc::SmartDashboard::GetString("Center/Piece", ""), center);
    EXPECT_EQ(frc::SmartDashboard::GetString("Right/Piece", ""), right);
  }

  std::shared_ptr<I2CMuxEmulator> m_switch =
      I2CMuxEmulator::Attach(kIntakePort, ThreeSensorRobot::kMuxAddress);
  std::array<std::shared_ptr<SensorEmulator>, 3> m_chips;
  std::unique_ptr<ThreeSensorRobot> m_robot;
};

TEST_F(ThreeSensorRobotTest, EachSensorNamesWhatItsOwnChipSeesThroughAGlitch) {
  m_chips[0]->SetRawCounts(9000, 3400, 2300, 1800);  // red
  m_chips[1]->SetRawCounts(300, 8000, 3500, 1500);   // green
  m_chips[2]->SetRawCounts(2100, 6800, 900, 2000);   // yellow
  for (const auto& chip : m_chips) {
    chip->SetProximity(900);
  }
  Loop();
  ExpectPieces("red", "green", "yellow");

  // The switch loses power: at most one poll fails, then every reader reads
  // its own chip again; none ever shows another's piece.
  m_switch->PowerGlitch();
  m_chips[0]->SetRawCounts(5300, 3700, 7500, 1400);  // blue
  for (int loop = 0; loop < 3; ++loop) {
    Loop();
    const std::string center = frc::SmartDashboard::GetString("Center/Piece", "");
    const std::string right = frc::SmartDashboard::GetString("Right/Piece", "");
    EXPECT_TRUE(center == "green" || center == "no sensor") << center;
    EXPECT_TRUE(right == "yellow" || right == "no sensor") << right;
  }
  Loop();
  ExpectPieces("blue", "green", "yellow");
  for (const char* name : {"Left", "Center", "Right"}) {
    EXPECT_TRUE(frc::SmartDashboard::GetBoolean(std::string(name) + "/Connected", false)) << name;
  }
  EXPECT_EQ(m_switch->Conflicts(), 0u);
}

TEST_F(ThreeSensorRobotTest, ASensorMissingFromItsChannelLeavesTheOthersAlone) {
  m_switch->RemoveDevice(ThreeSensorRobot::kCenterChannel, zoven::Tincta::kAddress);
  m_chips[0]->SetRawCounts(9000, 3400, 2300, 1800);  // red
  m_chips[2]->SetRawCounts(300, 8000, 3500, 1500);   // green
  m_chips[0]->SetProximity(900);
  m_chips[2]->SetProximity(900);
  Loop();
  ExpectPieces("red", "no sensor", "green");
}

}  // namespace
