// The threshold suggestion on targets whose distances are known by hand.

#include <cmath>
#include <limits>
#include <optional>
#include <random>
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
        // Readings spread past half the separation: the middle, 0.945, would
        // reject samples of confidence 0.94; a step below that, flagged.
        SuggestionCase{"crowded", {kOrange, kAmber}, 0.06, "orange", "amber", 0.1, 0.9399, true},
        // The same colour twice: the middle is 1, which nothing exceeds.
        SuggestionCase{"twins", {kOrange, {"copy", 0.6, 0.3, 0.1}}, 0.0, "orange", "copy", 0.0,
                       0.9999, true},
        // Rounded to four decimals: 1 - (0.01234 + 0.5) / 2 = 0.74383.
        SuggestionCase{"rounded", {kRed, kGreen}, 0.01234, "red", "green", 1.0, 0.7438, false},
        // A spread that is no number counts as none.
        SuggestionCase{"nan_spread", {kRed, kGreen}, kNaN, "red", "green", 1.0, 0.75, false}),
    [](const ::testing::TestParamInfo<SuggestionCase>& p) {
      return std::string(p.param.name);
    });

}  // namespace
}  // namespace zoven::tool

namespace zoven::tool {
namespace {

// The grid search against every pair, on sets full of ties and near ties
// (components on a coarse lattice), so that the first-in-the-list rule
// shows as well as the distance.
TEST(ClosestPairTest, AgreesWithEveryPairComparedInOrder) {
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> lattice(0, 6);
  for (int round = 0; round < 200; ++round) {
    std::vector<Target> targets;
    const int count = 2 + round % 60;
    for (int i = 0; i < count; ++i) {
      targets.push_back({std::to_string(i), lattice(random) / 6.0, lattice(random) / 6.0,
                         round % 2 == 0 ? lattice(random) / 6.0 : 0.25});
    }
    std::optional<ClosestPair> expected;
    for (std::size_t i = 0; i < targets.size(); ++i) {
      for (std::size_t j = i + 1; j < targets.size(); ++j) {
        const Target& a = targets[i];
        const Target& b = targets[j];
        const double d = ColourDistance(a.red, a.green, a.blue, b.red, b.green, b.blue);
        if (!expected || d < expected->distance) {
          expected = ClosestPair{a.name, b.name, d};
        }
      }
    }
    const std::optional<ClosestPair> found = FindClosestPair(targets);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->distance, expected->distance) << round;
    EXPECT_EQ(found->first, expected->first) << round;
    EXPECT_EQ(found->second, expected->second) << round;
  }
}

// Whatever the targets and the spread, a sample as far as the spread from
// its target still matches.
TEST(SuggestThresholdTest, NeverRejectsTheSamples) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int round = 0; round < 2000; ++round) {
    std::vector<Target> targets;
    for (int i = 0; i < 1 + round % 5; ++i) {
      targets.push_back({std::to_string(i), unit(random), unit(random), unit(random)});
    }
    const double spread = round % 3 == 0 ? 0.0 : unit(random) * 0.6;
    const ThresholdSuggestion s = SuggestThreshold(targets, spread);
    EXPECT_LT(s.threshold, 1.0 - spread) << round;
    EXPECT_GE(s.threshold, 0.0) << round;
    EXPECT_LE(s.threshold, s.middle) << round;
  }
}

}  // namespace
}  // namespace zoven::tool
