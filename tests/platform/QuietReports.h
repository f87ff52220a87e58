#pragma once

#include <gtest/gtest.h>
#include <standin/Reports.h>

namespace standin::testing {

/// Starts and ends each test with an empty driver-station log, and keeps the
/// reports the test provokes off stderr meanwhile.
class QuietReportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    standin::ClearDriverStationReports();
    standin::SetReportsEchoedToStderr(false);
  }
  void TearDown() override {
    standin::ClearDriverStationReports();
    standin::SetReportsEchoedToStderr(true);
  }
};

}  // namespace standin::testing
