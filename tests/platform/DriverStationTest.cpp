#include <frc/DriverStation.h>
#include <hal/DriverStation.h>

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <standin/Reports.h>

#include "QuietReports.h"

namespace {

using ::testing::ElementsAre;

using DriverStationTest = standin::testing::QuietReportsTest;
using Report = standin::DriverStationReport;

TEST_F(DriverStationTest, KeepsReportsOldestFirstWithTheirText) {
  const std::string built = "from a string";
  frc::DriverStation::ReportError("Could not find the sensor");
  // A std::string argument is kept the same way as a literal.
  frc::DriverStation::ReportWarning(built);
  EXPECT_THAT(standin::GetDriverStationReports(),
              ElementsAre("Could not find the sensor", "from a string"));
}

TEST_F(DriverStationTest, ErrorsArriveAsErrorsAndWarningsAsWarnings) {
  frc::DriverStation::ReportError("an error");
  frc::DriverStation::ReportWarning("a warning");
  // In this overload, and in HAL_SendError, the first argument alone decides between error and
  // warning, whatever the code.
  frc::DriverStation::ReportError(true, 1, "an error with a code", "", "");
  frc::DriverStation::ReportError(false, 1, "a warning with a code", "", "");
  HAL_SendError(1, 1, 0, "straight to the HAL", "", "", 1);
  HAL_SendError(0, 1, 0, "a HAL warning", "", "", 0);
  EXPECT_THAT(standin::GetDriverStationReportRecords(),
              ElementsAre(Report{"an error", true}, Report{"a warning", false},
                          Report{"an error with a code", true},
                          Report{"a warning with a code", false},
                          Report{"straight to the HAL", true}, Report{"a HAL warning", false}));
}

TEST_F(DriverStationTest, DropsTheOldestReportBeyondTheBound) {
  // This sends kMaxKeptReports + 1 reports, numbered 0 to kMaxKeptReports, so only "0" is dropped.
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
  // A newline in the text becomes a space in the echo, so each report takes exactly one line.
  frc::DriverStation::ReportError("split\nin two");
  const std::string echoed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(echoed, "Error: first\nError: split in two\n");
  // The kept text is what was reported.
  EXPECT_EQ(standin::GetDriverStationReports().back(), "split\nin two");
}

}  // namespace
