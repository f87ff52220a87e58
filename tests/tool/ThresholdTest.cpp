// The threshold suggestion on targets whose distances are known by hand.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Threshold.h"

namespace zoven::tool {
namespace {

struct SuggestionCase {
  const char* name;
  std::vector<Target> targets;
  double spread;
  const char* closestFirst;  // Null: fewer than two targets.
  const char* closestSecond;
  double separation;
  double threshold;
  bool crowded;
};
void PrintTo(const SuggestionCase& c, std::ostream* os) { *os << c.name; }


class SuggestThresholdTest : public ::testing::TestWithParam<SuggestionCase> {};

TEST_P(SuggestThresholdTest, LiesBetweenTheSpreadAndHalfTheSeparation) {
  const SuggestionCase& c = GetParam();
  const ThresholdSuggestion s = SuggestThreshold(c.targets, c.spread);
  if (c.closestFirst == nullptr) {
    EXPECT_FALSE(s.closest);
  } else {
    ASSERT_TRUE(s.closest);
    EXPECT_EQ(s.closest->first, c.closestFirst);
    EXPECT_EQ(s.closest->second, c.closestSecond);
  }
  EXPECT_NEAR(s.separation, c.separation, 1e-12);
  EXPECT_DOUBLE_EQ(s.threshold, c.threshold);
  EXPECT_EQ(s.crowded, c.crowded);
}

const Target kRed{"red", 1, 0, 0};
const Target kGreen{"green", 0, 1, 0};
const Target kOrange{"orange", 0.6, 0.3, 0.1};
const Target kAmber{"amber", 0.5, 0.4, 0.1};  // 0.1 from orange: sqrt((0.01 + 0.01) / 2).
const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    KnownTargets, SuggestThresholdTest,
    ::testing::Values(
        // Pure primaries are 1 apart: 1 - (0 + 0.5) / 2.
        SuggestionCase{"primaries", {kRed, kGreen}, 0.0, "red", "green", 1.0, 0.75, false},
        SuggestionCase{"primaries_noisy", {kRed, kGreen}, 0.1, "red", "green", 1.0, 0.7, false},
        // One target: separation taken as 1.
        SuggestionCase{"single", {kOrange}, 0.0, nullptr, nullptr, 1.0, 0.75, false},
        SuggestionCase{"none", {}, 0.02, nullptr, nullptr, 1.0, 0.74, false},
        // The closest pair of three decides: 1 - (0.02 + 0.05) / 2.
        SuggestionCase{"close_pair", {kRed, kOrange, kAmber}, 0.02, "orange", "amber", 0.1, 0.965,
                       false},
        // Readings spread past half the separation: still the middle, flagged.
        SuggestionCase{"crowded", {kOrange, kAmber}, 0.06, "orange", "amber", 0.1, 0.945, true},
        // Rounded to four decimals: 1 - (0.01234 + 0.5) / 2 = 0.74383.
        SuggestionCase{"rounded", {kRed, kGreen}, 0.01234, "red", "green", 1.0, 0.7438, false},
        // A spread that is no number counts as none.
        SuggestionCase{"nan_spread", {kRed, kGreen}, kNaN, "red", "green", 1.0, 0.75, false}),
    [](const ::testing::TestParamInfo<SuggestionCase>& p) {
      return std::string(p.param.name);
    });

}  // namespace
}  // namespace zoven::tool
