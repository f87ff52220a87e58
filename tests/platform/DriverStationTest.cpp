#include <frc/DriverStation.h>

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <standin/Reports.h>

#include "QuietReports.h"

namespace {

using ::testing::ElementsAre;

using DriverStationTest = standin::testing::QuietReportsTest;

TEST_F(DriverStationTest, KeepsReportsOldestFirstWithTheirText) {
  const std::string built = "from a string";
  frc::DriverStation::ReportError("Could not find the sensor");
  frc::DriverStation::ReportWarning(built);
  EXPECT_THAT(standin::GetDriverStationReports(),
              ElementsAre("Could not find the sensor", "from a string"));
}

TEST_F(DriverStationTest, DropsTheOldestReportBeyondTheBound) {
  for (std::size_t i = 0; i <= standin::kMaxKeptReports; ++i) {
    frc::DriverStation::ReportError(std::to_string(i));
  }
  const auto reports = standin::GetDriverStationReports();
  ASSERT_EQ(reports.size(), standin::kMaxKeptReports);
  EXPECT_EQ(reports.front(), "1");
  EXPECT_EQ(reports.back(), std::to_string(standin::kMaxKeptReports));
}

TEST_F(DriverStationTest, EchoesEachReportToStderrOnALineOfItsOwn) {
  standin::SetReportsEchoedToStderr(true);
  ::testing::internal::CaptureStderr();
  frc::DriverStation::ReportError("first");
  frc::DriverStation::ReportError("split\nin two");
  const std::string echoed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(echoed, "Error: first\nError: split in two\n");
  // The kept text is what was reported.
  EXPECT_EQ(standin::GetDriverStationReports().back(), "split\nin two");
}

}  // namespace
