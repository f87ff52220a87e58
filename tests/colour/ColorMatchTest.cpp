#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "zoven/ColorMatch.h"

namespace {

#if defined(STANDIN_COLOR_ROUNDS_UP)
constexpr bool kRoundsUp = true;
#else
constexpr bool kRoundsUp = false;
#endif
// What frc::Color stores for 0: the middle of the first step up to 2023, 0
// once it rounds up (2024 on).
constexpr double kZeroLevel = kRoundsUp ? 0.0 : 1.0 / 8192.0;
// An expected value under each season's rounding: the middle of the step up
// to 2023, rounded up from 2024.
constexpr double BySeason(double midpoint, double roundedUp) {
  return kRoundsUp ? roundedUp : midpoint;
}
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The confidences below are given to six places.
constexpr double kSixPlaces = 5e-7;

const frc::Color kRed(1.0, 0.0, 0.0);
const frc::Color kGreen(0.0, 1.0, 0.0);
const frc::Color kBlack(0.0, 0.0, 0.0);  // what a colour that matches nothing gives

void ExpectSameColor(const frc::Color& actual, const frc::Color& expected) {
  EXPECT_EQ(actual.red, expected.red);
  EXPECT_EQ(actual.green, expected.green);
  EXPECT_EQ(actual.blue, expected.blue);
}

frc::Color Unquantised(double red, double green, double blue) {
  frc::Color color;
  color.red = red;
  color.green = green;
  color.blue = blue;
  return color;
}

// A matcher holding the two primaries, red first.
class RedGreenMatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_matcher.AddColorMatch(kRed);
    m_matcher.AddColorMatch(kGreen);
  }

  zoven::ColorMatch m_matcher;
};

TEST(ColorMatchTest, EmptyMatcherMatchesNothing) {
  zoven::ColorMatch matcher;
  double confidence = -1.0;
  ExpectSameColor(matcher.MatchClosestColor(frc::Color(0.6, 0.3, 0.1), confidence),
                  frc::Color(kZeroLevel, kZeroLevel, kZeroLevel));
  EXPECT_EQ(confidence, 0.0);

  confidence = -1.0;
  EXPECT_FALSE(matcher.MatchColor(frc::Color(0.6, 0.3, 0.1), confidence).has_value());
  EXPECT_EQ(confidence, 0.0);
  EXPECT_FALSE(matcher.MatchColor(frc::Color(0.6, 0.3, 0.1)).has_value());
}

TEST_F(RedGreenMatchTest, ColourWithoutPositiveSumMatchesNothing) {
  const struct {
    const char* name;
    frc::Color color;
  } cases[] = {
      {"exactly zero components", frc::Color(-1.0, -1.0, -1.0)},
      {"negative sum", Unquantised(0.2, -0.5, 0.1)},
      {"NaN component", Unquantised(0.5, kNaN, 0.5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    double confidence = -1.0;
    ExpectSameColor(m_matcher.MatchClosestColor(c.color, confidence),
                    frc::Color(0.0, 0.0, 0.0));
    EXPECT_EQ(confidence, 0.0);
    confidence = -1.0;
    EXPECT_FALSE(m_matcher.MatchColor(c.color, confidence).has_value());
    EXPECT_EQ(confidence, 0.0);
  }
}

TEST_F(RedGreenMatchTest, ClosestTargetAndConfidence) {
  const struct {
    const char* name;
    frc::Color input;
    frc::Color expected;
    double confidence;
  } cases[] = {
      // Up to 2023 each component is 1/8192, not zero, so this is a grey
      // like any other; from 2024 it is zero and matches nothing.
      {"the platform's black", frc::Color(0.0, 0.0, 0.0), kRoundsUp ? kBlack : kRed,
       BySeason(0.422720, 0.0)},
      {"mostly red", frc::Color(0.6, 0.3, 0.1), kRed, BySeason(0.639533, 0.639465)},
      {"mostly green", frc::Color(0.2, 0.7, 0.1), kGreen, BySeason(0.735513, 0.735305)},
      // Grey is equally far from both; the target added first wins.
      {"tie", frc::Color(0.5, 0.5, 0.5), kRed, BySeason(0.422720, 0.422650)},
      // Brightness is divided out; only the quantisation of the dimmer
      // colour can move the confidence (it does up to 2023).
      {"dim red", frc::Color(0.06, 0.03, 0.01), kRed, BySeason(0.640176, 0.639465)},
      // Divided by their sum of 1, the components lie far beyond what the
      // platform's colour can convert; they count as 1 and 0.
      {"components far outside [0, 1]", Unquantised(1e6, 1.0 - 1e6, 0.0), kRed,
       BySeason(0.999914, 1.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    double confidence = -1.0;
    ExpectSameColor(m_matcher.MatchClosestColor(c.input, confidence), c.expected);
    EXPECT_NEAR(confidence, c.confidence, kSixPlaces);
  }
}

TEST(ColorMatchTest, TieGoesToTheTargetAddedFirst) {
  zoven::ColorMatch matcher;
  matcher.AddColorMatch(kGreen);
  matcher.AddColorMatch(kRed);
  double confidence = 0.0;
  ExpectSameColor(matcher.MatchClosestColor(frc::Color(0.5, 0.5, 0.5), confidence), kGreen);
  EXPECT_NEAR(confidence, BySeason(0.422720, 0.422650), kSixPlaces);
}

TEST_F(RedGreenMatchTest, MatchColorRequiresConfidenceAboveThreshold) {
  const frc::Color input(0.6, 0.3, 0.1);  // confidence about 0.6395 to red
  double confidence = -1.0;
  EXPECT_FALSE(m_matcher.MatchColor(input, confidence).has_value());
  EXPECT_EQ(confidence, 0.0);

  m_matcher.SetConfidenceThreshold(0.6);
  const std::optional<frc::Color> match = m_matcher.MatchColor(input, confidence);
  ASSERT_TRUE(match.has_value());
  ExpectSameColor(*match, kRed);
  EXPECT_NEAR(confidence, BySeason(0.639533, 0.639465), kSixPlaces);
  EXPECT_TRUE(m_matcher.MatchColor(input).has_value());

  m_matcher.SetConfidenceThreshold(0.64);
  EXPECT_FALSE(m_matcher.MatchColor(input, confidence).has_value());
  EXPECT_EQ(confidence, 0.0);
}

TEST(ColorMatchTest, ExactMatchHasFullConfidenceButNotAboveOne) {
  const frc::Color target(0.6, 0.3, 0.1);
  zoven::ColorMatch matcher;
  matcher.AddColorMatch(target);

  for (const double threshold : {0.0, 0.5, 0.95, 0.999999}) {
    SCOPED_TRACE(threshold);
    matcher.SetConfidenceThreshold(threshold);
    double confidence = -1.0;
    const std::optional<frc::Color> match = matcher.MatchColor(target, confidence);
    ASSERT_TRUE(match.has_value());
    ExpectSameColor(*match, target);
    EXPECT_EQ(confidence, 1.0);
  }

  // 1.0 is not greater than 1.0; 1.5 is stored as 1.0 and behaves the same.
  for (const double threshold : {1.0, 1.5}) {
    SCOPED_TRACE(threshold);
    matcher.SetConfidenceThreshold(threshold);
    double confidence = -1.0;
    EXPECT_FALSE(matcher.MatchColor(target, confidence).has_value());
    EXPECT_EQ(confidence, 0.0);
  }
}

TEST(ColorMatchTest, TargetOneOrMoreAwayIsNeverMatched) {
  const frc::Color target(0.0, 1.0, 1.0);
  zoven::ColorMatch matcher;
  matcher.AddColorMatch(target);
  const frc::Color input(1.0, 0.0, 0.0);  // about 1.2245 from the target

  double confidence = -1.0;
  ExpectSameColor(matcher.MatchClosestColor(input, confidence), target);
  EXPECT_EQ(confidence, 0.0);

  // A threshold below 0 is stored as 0, so a confidence of 0 still fails it.
  for (const double threshold : {0.95, 0.0, -0.3}) {
    SCOPED_TRACE(threshold);
    matcher.SetConfidenceThreshold(threshold);
    confidence = -1.0;
    EXPECT_FALSE(matcher.MatchColor(input, confidence).has_value());
    EXPECT_EQ(confidence, 0.0);
  }
}

TEST(ColorMatchTest, ZeroThresholdMatchesAnyTargetCloserThanOne) {
  zoven::ColorMatch matcher;
  matcher.AddColorMatch(frc::Color(0.0, 1.0, 1.0));
  matcher.SetConfidenceThreshold(0.0);
  const struct {
    const char* name;
    frc::Color input;
    bool matches;
  } cases[] = {
      // Distances up to 2023, then from 2024.
      {"0.994935 or 0.995039 away", frc::Color(0.70, 0.0, 0.30), true},
      {"1.002003 or 1.002107 away", frc::Color(0.71, 0.0, 0.29), false},
      {"1.224546 or 1.224745 away", frc::Color(1.0, 0.0, 0.0), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(matcher.MatchColor(c.input).has_value(), c.matches);
  }
}

TEST(ColorMatchTest, TargetsAreComparedAsAdded) {
  // The same grey at another brightness: the input is normalised, the target is not.
  zoven::ColorMatch matcher;
  matcher.AddColorMatch(frc::Color(0.2, 0.2, 0.2));
  double confidence = 0.0;
  matcher.MatchClosestColor(frc::Color(0.5, 0.5, 0.5), confidence);
  EXPECT_NEAR(confidence, 0.836741, kSixPlaces);
}

TEST(ColorMatchTest, DistanceIsRoundedInAFixedOrder) {
  // Results must agree bit for bit on every target. A target off the 1/4096
  // grid makes the rounding of each step visible: summing the squares in
  // another order, or fusing a product into an addition, changes the last bit
  // under either season's rounding of the input. The expected confidences
  // were computed independently in IEEE doubles.
  const frc::Color target = Unquantised(0x1.24d49ad4b0fc2p-1, 0x1.647e32d21cd27p-2,
                                        0x1.3a083cc23a48dp-2);
  zoven::ColorMatch matcher;
  matcher.AddColorMatch(target);
  double confidence = 0.0;
  // Returned exactly as stored, not requantised.
  ExpectSameColor(matcher.MatchClosestColor(frc::Color(0.6, 0.3, 0.1), confidence), target);
  EXPECT_EQ(confidence, BySeason(0x1.b27dd7a533f8ep-1, 0x1.b289d343d49e0p-1));
}

TEST(ColorMatchTest, ColourIsSummedRedPlusBlueThenGreen) {
  // Red on a step, green and blue one double above theirs; their sum is
  // exactly 1 when red and blue are added first, but 1 + 2^-52 when red and
  // green are. The larger sum moves red just below its step, which the
  // middle-of-step rounding shows, and green and blue down onto theirs, which
  // rounding up shows; either way the confidence moves. The expected values
  // were computed independently in IEEE doubles.
  zoven::ColorMatch matcher;
  matcher.AddColorMatch(kRed);
  double confidence = 0.0;
  matcher.MatchClosestColor(
      Unquantised(1500.0 / 4096.0, 0x1.0140000000001p-1, 0x1.0d00000000001p-3), confidence);
  EXPECT_EQ(confidence, BySeason(0x1.aec5983ed9eaep-2, 0x1.ae91144d93b72p-2));
}

TEST_F(RedGreenMatchTest, NaNThresholdMatchesNothing) {
  m_matcher.SetConfidenceThreshold(kNaN);
  for (const frc::Color& input : {kRed, kGreen, frc::Color(0.6, 0.3, 0.1)}) {
    double confidence = -1.0;
    EXPECT_FALSE(m_matcher.MatchColor(input, confidence).has_value());
    EXPECT_EQ(confidence, 0.0);
  }
  // A valid threshold afterwards restores matching.
  m_matcher.SetConfidenceThreshold(0.5);
  EXPECT_TRUE(m_matcher.MatchColor(kRed).has_value());
}

}  // namespace
