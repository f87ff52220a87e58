// frc/Errors.h's reports (from 2022) and the {fmt} subset under them: what
// the driver station receives, and format strings the subset cannot fill.

#include <frc/Errors.h>
#include <hal/DriverStation.h>

#include <cstdint>
#include <limits>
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

TEST(FormatTest, FillsEachFieldAsFmtWritesIt) {
  const char unterminated[4] = {'a', 'b', 'c', 'd'};  // read up to its end, no further
  const char terminatedEarly[8] = "ab";
  const struct {
    std::string expected;
    std::string actual;
  } cases[] = {
      {"a b c", fmt::format("{} {} {}", "a", std::string("b"), 'c')},
      {"{x} }", fmt::format("{{{}}} }}", "x")},
      {"true false", fmt::format("{} {}", true, false)},
      {"-7 42 255", fmt::format("{} {} {}", -7, 42U, static_cast<uint8_t>(255))},
      {"-9223372036854775808 18446744073709551615",
       fmt::format("{} {}", std::numeric_limits<int64_t>::min(),
                   std::numeric_limits<uint64_t>::max())},
      {"0.1 0.1 1 -2.25 100", fmt::format("{} {} {} {} {}", 0.1, 0.1f, 1.0, -2.25, 100.0)},
      {"0.0001 1e-05 1.5e-07", fmt::format("{} {} {}", 0.0001, 0.00001, 1.5e-7)},
      {"1000000000000000 1e+16 1.2345e+20", fmt::format("{} {} {}", 1e15, 1e16, 1.2345e20)},
      {"0.30000000000000004 1.7976931348623157e+308",
       fmt::format("{} {}", 0.1 + 0.2, std::numeric_limits<double>::max())},
      {"0 -0 inf -inf nan",
       fmt::format("{} {} {} {} {}", 0.0, -0.0, std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN())},
      {"0x0 0x10", fmt::format("{} {}", nullptr, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(16)))},
      {"extra arguments are left out", fmt::format("extra arguments are left out", 1, 2)},
      {"abcd|ab", fmt::format("{}|{}", unterminated, terminatedEarly)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.actual, c.expected);
  }
}

TEST(FormatTest, FormatStringsItCannotFillThrowAndLeaveTheReportUnsent) {
  standin::ClearDriverStationReports();
  const char* const missing = nullptr;
  const char* const formats[] = {
      "{} and {}",  // more fields than arguments
      "{0}",        // indexes are not supported
      "{:.2f}",     // nor a precision after a colon
      "open {",
      "{",
      "close } alone",
  };
  for (const char* format : formats) {
    SCOPED_TRACE(format);
    EXPECT_THROW(fmt::format(format, 1.5), fmt::format_error);
    EXPECT_THROW(frc::ReportError(frc::err::Error, __FILE__, __LINE__, __FUNCTION__, format, 1.5),
                 fmt::format_error);
  }
  EXPECT_THROW(fmt::format("{}", missing), fmt::format_error);
  EXPECT_THROW(fmt::format(missing), fmt::format_error);
  EXPECT_TRUE(standin::GetDriverStationReports().empty());
}

}  // namespace
