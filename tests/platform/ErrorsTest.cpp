// frc/Errors.h's reports (from 2022; wpi/system/Errors.hpp's in 2027) and
// the {fmt} under them: what the driver station receives, formatted as {fmt}
// formats it, and what a format string that does not fit its arguments does.

#if __has_include(<wpi/system/Errors.hpp>)
#include <wpi/hal/DriverStation.h>
#include <wpi/system/Errors.hpp>

// 2027's reports under the names of 2022 to 2026.
namespace frc {
using wpi::ReportError;
namespace err = wpi::err;
namespace warn = wpi::warn;
}  // namespace frc
#define FRC_ReportError WPILIB_ReportError
#define FRC_ReportWarning WPILIB_ReportWarning
#else
#include <frc/Errors.h>
#include <hal/DriverStation.h>
#endif

#include <cstdint>
#include <string>
#include <string_view>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <standin/Reports.h>

#include "QuietReports.h"

namespace {

using ::testing::ElementsAre;

using ErrorsTest = standin::testing::QuietReportsTest;

TEST_F(ErrorsTest, CodesKeepThePlatformsValues) {
  // Programs compare and pass these numbers; the driver station logs them.
  EXPECT_EQ(frc::err::Error, -111);
  EXPECT_EQ(frc::err::AssertionFailure, -110);
  EXPECT_EQ(frc::warn::Warning, 16);
}

TEST_F(ErrorsTest, ReportsCarryTheCodesNameBeforeTheText) {
  const std::string name = "Intake";
  FRC_ReportError(frc::err::Error, "{}", "targets.json: no such file");
  FRC_ReportError(frc::warn::Warning, "{}: {}", name, std::string_view("red"));
  FRC_ReportError(frc::err::AssertionFailure, "{} < {}", 3, 2);
  FRC_ReportError(-1234, "{}", "a code with no name");
  EXPECT_THAT(standin::GetDriverStationReports(),
              ElementsAre("Error: targets.json: no such file", "Warning: Intake: red",
                          "Assertion failed: 3 < 2", "Unknown error status: a code with no name"));
}

TEST_F(ErrorsTest, StatusZeroReportsNothing) {
  int32_t status = 0;
  FRC_ReportError(status, "{}", "not sent");
  frc::ReportError(status, __FILE__, __LINE__, __FUNCTION__, "{}", "not sent either");
  EXPECT_TRUE(standin::GetDriverStationReports().empty());
}

#ifdef FRC_ReportWarning
TEST_F(ErrorsTest, ReportWarningIsAWarningWithOrWithoutArguments) {
  FRC_ReportWarning("{} pieces", 2);
  FRC_ReportWarning("no arguments");
  EXPECT_THAT(standin::GetDriverStationReports(),
              ElementsAre("Warning: 2 pieces", "Warning: no arguments"));
}
#endif

TEST_F(ErrorsTest, NegativeCodesAreKeptAsErrorsPositiveAsWarnings) {
  FRC_ReportError(frc::err::Error, "{}", "lost");
  FRC_ReportError(frc::warn::Warning, "{}", "late");
  HAL_SendError(1, 1, 0, "straight to the HAL", "", "", 1);
  HAL_SendError(0, 1, 0, "a HAL warning", "", "", 0);
  using Report = standin::DriverStationReport;
  EXPECT_THAT(standin::GetDriverStationReportRecords(),
              ElementsAre(Report{"Error: lost", true}, Report{"Warning: late", false},
                          Report{"straight to the HAL", true}, Report{"a HAL warning", false}));
}

TEST_F(ErrorsTest, NegativeCodesReachTheDriverStationAsErrorsPositiveAsWarnings) {
  standin::SetReportsEchoedToStderr(true);
  ::testing::internal::CaptureStderr();
  FRC_ReportError(frc::err::Error, "{}", "lost");
  FRC_ReportError(frc::warn::Warning, "{}", "late");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Error: Error: lost\nWarning: Warning: late\n");
}

TEST_F(ErrorsTest, ReportsAreFormattedAsFmtFormats) {
  // The fields that teams' reports use: a precision, an index, a width.
  // A literal format goes through FMT_STRING in the seasons whose macros wrap it.
  const double volts = 12.3456;
  const std::string name = "arm";
  FRC_ReportError(frc::err::Error, "{:.2f} V", volts);
  FRC_ReportError(frc::err::Error, "{0} at {1}, {0} again", name, 3);
  FRC_ReportError(frc::err::Error, "[{:>5}]", 42);
  // The same formats given at run time, and the rest of the field syntax.
  const auto report = [](std::string_view format, const auto&... args) {
    frc::ReportError(frc::warn::Warning, __FILE__, __LINE__, __FUNCTION__, format, args...);
  };
  const char terminatedEarly[8] = "ab";  // a C string: up to its NUL
  report("{:.2f}|{:.0f}|{:e}", 2.0 / 3.0, 2.5, 1500.0);
  report("{1}-{0}", "a", "b");
  report("{:>5}|{:<5}|{:^5}|{:*^7}", 1, "ab", 'c', "mid");
  report("{:#x} {:08.3f} {:+d}", 255, -3.14159, 7);
  report("{} {} {} {}", 0.1, 0.1f, 1e16, -0.0);
  report("{} {} {}", true, std::string_view("view"), terminatedEarly);
  report("{{{}}}", "braces");
  EXPECT_THAT(standin::GetDriverStationReports(),
              ElementsAre("Error: 12.35 V", "Error: arm at 3, arm again", "Error: [   42]",
                          "Warning: 0.67|2|1.500000e+03", "Warning: b-a",
                          "Warning:     1|ab   |  c  |**mid**", "Warning: 0xff -003.142 +7",
                          "Warning: 0.1 0.1 1e+16 -0", "Warning: true view ab",
                          "Warning: {braces}"));
}

TEST_F(ErrorsTest, FormatStringsThatDoNotFitTheirArgumentsThrowAndLeaveTheReportUnsent) {
  const char* const missing = nullptr;
  const char* const formats[] = {
      "{} and {}",  // more fields than arguments
      "{1}",        // an index past the arguments
      "{0} {}",     // an index, then none
      "{:d}",       // a number's type for text
      "open {",
      "{",
      "close } alone",
  };
  for (const char* format : formats) {
    SCOPED_TRACE(format);
    EXPECT_THROW(frc::ReportError(frc::err::Error, __FILE__, __LINE__, __FUNCTION__, format, "x"),
                 fmt::format_error);
  }
  EXPECT_THROW(frc::ReportError(frc::err::Error, __FILE__, __LINE__, __FUNCTION__, "{}", missing),
               fmt::format_error);
  EXPECT_TRUE(standin::GetDriverStationReports().empty());
}

}  // namespace
