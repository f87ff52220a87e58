// The game-piece robot example: pieces seen by proximity with hysteresis,
// named from the deployed targets, on both sensors, published and reported on
// change. Each step waits for the sensor's reader to complete two polls after
// the emulated chip changed, so the reading the robot takes holds the change.


#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <frc/smartdashboard/SmartDashboard.h>
#include <gtest/gtest.h>
#include <standin/Reports.h>
#include <zoven/emulator/SensorEmulator.h>

#include "Robot.h"

namespace {

using zoven::emulator::SensorEmulator;

constexpr auto kCap = std::chrono::seconds(30);  // For a reader that never polls; not a wait.

// From 2022 the driver station shows a report's code name before its text.
#if __has_include(<frc/Errors.h>) || __has_include(<wpi/system/Errors.hpp>)
const std::string kWarning = "Warning: ";
const std::string kError = "Error: ";
#else
const std::string kWarning;
const std::string kError;
#endif

class GamePieceRobotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::SetReportsEchoedToStderr(false);
    standin::ClearDriverStationReports();
    // The chips measure in real time, as the readers expect of a chip: a
    // reading is new when the chip has completed a measurement.
    m_intake->SetClock(SensorEmulator::SteadyClock());
    m_indexer->SetClock(SensorEmulator::SteadyClock());
    m_intake->SetProximity(100);
    m_indexer->SetProximity(100);
    // The robot sets itself up as it is constructed: after the chips.
    m_robot = std::make_unique<Robot>(TINCTA_ROBOT_EXAMPLE_DIR "/src/main/deploy");
  }
  // Let sensor's reader take in what its chip now shows, then run one loop.
  void Loop(PieceSensor& sensor) {
    zoven::TinctaReader& reader = sensor.GetReader();
    ASSERT_TRUE(reader.WaitForPolls(reader.GetReading().polls + 2, kCap));
    m_robot->RobotPeriodic();
  }

  std::shared_ptr<SensorEmulator> m_intake = SensorEmulator::Attach(kIntakePort);
  std::shared_ptr<SensorEmulator> m_indexer = SensorEmulator::Attach(kIndexerPort);
  // On the example's own deploy folder, as a GradleRIO simulation started in
  // the example's folder finds it.
  std::unique_ptr<Robot> m_robot;
};

TEST_F(GamePieceRobotTest, TellsPiecesApartAndHoldsThemThroughAWobble) {
  PieceSensor& intake = m_robot->GetIntake();
  m_intake->SetRawCounts(9000, 3400, 2300, 1800);  // red, but nothing near yet

  const struct {
    uint32_t proximity;
    bool present;
    const char* piece;
  } steps[] = {
      {100, false, "none"},
      {PieceSensor::kArrivedAbove, false, "none"},  // At the limit is not past it.
      {PieceSensor::kArrivedAbove + 1, true, "red"},
      {400, true, "red"},  // Between the limits: still there.
      {PieceSensor::kGoneBelow, true, "red"},
      {PieceSensor::kGoneBelow - 1, false, "none"},
      {400, false, "none"},  // Between the limits: still gone.
      {900, true, "red"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.proximity);
    m_intake->SetProximity(step.proximity);
    Loop(intake);
    EXPECT_EQ(intake.IsPiecePresent(), step.present);
    EXPECT_EQ(intake.GetPiece(), step.piece);
    EXPECT_EQ(frc::SmartDashboard::GetString("Intake/Piece", ""), step.piece);
    EXPECT_EQ(frc::SmartDashboard::GetBoolean("Intake/Piece present", !step.present),
              step.present);
    EXPECT_EQ(frc::SmartDashboard::GetNumber("Intake/Proximity", -1), step.proximity);
  }
  // The driver station heard each change once.
  EXPECT_EQ(standin::GetDriverStationReports(),
            (std::vector<std::string>{kWarning + "Intake: none", kWarning + "Indexer: none",
                                      kWarning + "Intake: red", kWarning + "Intake: none",
                                      kWarning + "Intake: red"}));

  m_intake->SetRawCounts(5000, 5000, 5000, 1000);  // Grey: no target is close enough.
  Loop(intake);
  EXPECT_EQ(intake.GetPiece(), "unknown");
  EXPECT_EQ(frc::SmartDashboard::GetNumber("Intake/Confidence", -1), 0.0);
}

TEST_F(GamePieceRobotTest, EachSensorHasItsOwnReader) {
  m_intake->SetRawCounts(2100, 6800, 900, 2000);  // yellow
  m_intake->SetProximity(800);
  m_indexer->SetRawCounts(300, 8000, 3500, 1500);  // green
  m_indexer->SetProximity(800);
  Loop(m_robot->GetIntake());
  Loop(m_robot->GetIndexer());
  EXPECT_EQ(frc::SmartDashboard::GetString("Intake/Piece", ""), "yellow");
  EXPECT_EQ(frc::SmartDashboard::GetString("Indexer/Piece", ""), "green");
  EXPECT_GT(frc::SmartDashboard::GetNumber("Indexer/Confidence", 0), 0.95);

  m_indexer->SetAbsent(true);  // Unplugged: the intake goes on alone.
  Loop(m_robot->GetIndexer());
  EXPECT_EQ(frc::SmartDashboard::GetString("Indexer/Piece", ""), "no sensor");
  EXPECT_FALSE(frc::SmartDashboard::GetBoolean("Indexer/Connected", true));
  EXPECT_EQ(frc::SmartDashboard::GetString("Intake/Piece", ""), "yellow");
}

TEST_F(GamePieceRobotTest, WithoutDeployedTargetsPiecesAreSeenButNotNamed) {
  m_robot.reset();  // One robot owns the two sensors at a time.
  m_robot = std::make_unique<Robot>("/nonexistent/deploy");
  const std::vector<std::string> reports = standin::GetDriverStationReports();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports[0], kError + "/nonexistent/deploy/targets.json: no such file");
  m_intake->SetRawCounts(9000, 3400, 2300, 1800);
  m_intake->SetProximity(900);
  Loop(m_robot->GetIntake());
  EXPECT_TRUE(m_robot->GetIntake().IsPiecePresent());
  EXPECT_EQ(m_robot->GetIntake().GetPiece(), "unknown");
}

}  // namespace
