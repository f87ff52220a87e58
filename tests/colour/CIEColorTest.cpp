#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "zoven/CIEColor.h"

namespace {

constexpr double kStep = 1.0 / 4096.0;
#if defined(STANDIN_COLOR_ROUNDS_UP)
// From 2024 frc::Color rounds up: 0 stays 0, and a component inside a step
// is stored at the step's top, half a step above its middle.
constexpr double kZeroLevel = 0.0;  // what frc::Color stores for 0
constexpr double kInsideStep = 1.0 / 8192.0;
#else
constexpr double kZeroLevel = 1.0 / 8192.0;  // what frc::Color stores for 0
constexpr double kInsideStep = 0.0;
#endif

// A component that lies inside a step, given as that step's middle (the
// value up to 2023), as this season's frc::Color stores it.
constexpr double Inside(double middle) { return middle + kInsideStep; }
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct ToRGBCase {
  const char* name;
  double x, y, z;
  double red, green, blue;
};

void ExpectColor(const frc::Color& actual, double red, double green, double blue) {
  EXPECT_EQ(actual.red, red);
  EXPECT_EQ(actual.green, green);
  EXPECT_EQ(actual.blue, blue);
}

TEST(CIEColorTest, KeepsValuesUnchanged) {
  const zoven::CIEColor color(-3.5, 1e9, 108.884);
  EXPECT_EQ(color.GetX(), -3.5);
  EXPECT_EQ(color.GetY(), 1e9);
  EXPECT_EQ(color.GetZ(), 108.884);
}

TEST(CIEColorTest, ToRGBKnownAnswers) {
  const ToRGBCase cases[] = {
      {"black is the platform's zero", 0, 0, 0, kZeroLevel, kZeroLevel, kZeroLevel},
      {"equal XYZ is not grey and red clips", 100, 100, 100, 1.0, Inside(0.9769287109375),
       Inside(0.9588623046875)},
      {"grey 50", 50, 50, 50, Inside(0.7991943359375), Inside(0.7181396484375),
       Inside(0.7044677734375)},
      {"pure Y clips negative red and blue", 0, 100, 0, 0.0, 1.0, 0.0},
      {"inputs out of range are clamped", 200, -5, 1e9, 1.0, 0.0, 1.0},
      {"the clamped form of the same", 100, 0, 100, 1.0, 0.0, 1.0},
      {"infinities are clamped", kInf, -kInf, kInf, 1.0, 0.0, 1.0},
      // Dark green on either side of the companding knee (linear 0.0031308):
      // below it the linear segment gives 99.5 steps where the power curve
      // would give 90.5; above it the power curve gives 196.5 where the
      // linear segment would give 198.5.
      {"linear segment below the knee", 0, 0.1, 0, 0.0, Inside(99.5 * kStep), 0.0},
      {"power curve above the knee", 0, 0.2, 0, 0.0, Inside(196.5 * kStep), 0.0},
      // Exact results a few ten-millionths from a step boundary, above it and
      // below it: a slightly different exponent or scale moves them across.
      {"just above step 353", 0, 0.427, 0, 0.0, Inside(353.5 * kStep), 0.0},
      {"just below step 475", 0, 0.676, 0, 0.0, Inside(474.5 * kStep), 0.0},
      // Green lands on the linear segment a rounding error above step 63
      // only when each row adds its x and y products first, then z; adding
      // y and z first (or x and z) gives step 62. No pow is involved, so the
      // answer is exact on every platform.
      {"rows add x and y, then z", 0x1.27bc9f9ec2333p-8, 0x1.00e78b6a5bb36p-4,
       0x1.1baa63b4e64f0p-3, 0.0, Inside(63.5 * kStep), Inside(70.5 * kStep)},
  };
  for (const ToRGBCase& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectColor(zoven::CIEColor(c.x, c.y, c.z).ToRGB(), c.red, c.green, c.blue);
  }
}

TEST(CIEColorTest, EachMatrixRowIsExactToTheLastBit) {
  // Inputs one double apart, on either side of a step boundary of the row's
  // own component, in the linear segment (no pow, so exact on every
  // platform). Making any entry of the row larger or smaller, even in its
  // eighth significant digit, moves one of them across the boundary. Red and
  // blue straddle their boundary, which both roundings tell apart; green's
  // middle input lands exactly on it, where rounding up stays, so a third
  // input one double further shows that rounding's boundary.
  const struct {
    const char* name;
    double x, y, z;
    int component;   // 0 red, 1 green, 2 blue
    int step;        // the component's step, truncated (up to 2023)
    int roundedUp;   // the same rounded up (from 2024)
  } cases[] = {
      {"red row, below step 77", 0x1.99b8e98e49479p-4, 0x1.999999999999ap-4, 0x1.999999999999ap-5,
       0, 76, 77},
      {"red row, past step 77", 0x1.99b8e98e4947ap-4, 0x1.999999999999ap-4, 0x1.999999999999ap-5,
       0, 77, 78},
      {"green row, below step 75", 0x1.999999999999ap-5, 0x1.9ab4efda51ec8p-4,
       0x1.999999999999ap-5, 1, 74, 75},
      {"green row, at step 75", 0x1.999999999999ap-5, 0x1.9ab4efda51ec9p-4, 0x1.999999999999ap-5,
       1, 75, 75},
      {"green row, past step 75", 0x1.999999999999ap-5, 0x1.9ab4efda51ecap-4,
       0x1.999999999999ap-5, 1, 75, 76},
      {"blue row, below step 56", 0x1.999999999999ap-5, 0x1.47ae147ae147bp-6,
       0x1.9f017a9f2576cp-4, 2, 55, 56},
      {"blue row, past step 56", 0x1.999999999999ap-5, 0x1.47ae147ae147bp-6, 0x1.9f017a9f2576dp-4,
       2, 56, 57},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const frc::Color rgb = zoven::CIEColor(c.x, c.y, c.z).ToRGB();
    const double components[] = {rgb.red, rgb.green, rgb.blue};
#if defined(STANDIN_COLOR_ROUNDS_UP)
    EXPECT_EQ(components[c.component], c.roundedUp * kStep);
#else
    EXPECT_EQ(components[c.component], (c.step + 0.5) * kStep);
#endif
  }
}

TEST(CIEColorTest, ScalingBringsSensorValuesToToRGBsFullScale) {
  const zoven::CIEColor white(1900.0, 2000.0, 2100.0);
  const struct {
    const char* name;
    zoven::CIEColor scaled;
    double x, y, z;
  } cases[] = {
      {"relative to white: white's Y becomes 100", white.RelativeTo(white), 95.0, 100.0, 105.0},
      {"relative to white: a colour beside it", zoven::CIEColor(400, 200, 100).RelativeTo(white),
       20.0, 10.0, 5.0},
      {"a white of Y 0 is no reference", zoven::CIEColor(400, 200, 100).RelativeTo({5, 0, 5}),
       400.0, 200.0, 100.0},
      {"a NaN white is no reference",
       zoven::CIEColor(400, 200, 100).RelativeTo({5, kNaN, 5}), 400.0, 200.0, 100.0},
      {"full scale: the largest value becomes 100", zoven::CIEColor(400, 200, -100).ScaledToFullScale(),
       100.0, 50.0, -25.0},
      {"full scale: Z the largest", zoven::CIEColor(50, 100, 1000).ScaledToFullScale(), 5.0, 10.0,
       100.0},
      {"full scale: a dim colour stays", zoven::CIEColor(40, 20, 10).ScaledToFullScale(), 40.0,
       20.0, 10.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(c.scaled.GetX(), c.x);
    EXPECT_DOUBLE_EQ(c.scaled.GetY(), c.y);
    EXPECT_DOUBLE_EQ(c.scaled.GetZ(), c.z);
  }
  // Unscaled, any reading above 100 converts to the same near-white.
  const frc::Color nearWhite = zoven::CIEColor(100, 100, 100).ToRGB();
  EXPECT_TRUE(zoven::CIEColor(400, 200, 100).ToRGB() == nearWhite);
  EXPECT_FALSE(zoven::CIEColor(400, 200, 100).ScaledToFullScale().ToRGB() == nearWhite);
}

TEST(CIEColorTest, ZAboveFullScaleConvertsAsFullScale) {
  // 108.884 is the Z of the D65 white point on this scale.
  const frc::Color clamped = zoven::CIEColor(95.047, 100, 108.884).ToRGB();
  const frc::Color full = zoven::CIEColor(95.047, 100, 100).ToRGB();
  ExpectColor(clamped, full.red, full.green, full.blue);
}

TEST(CIEColorTest, NaNInputGivesADefinedColour) {
  // A NaN makes every linear component NaN; the platform colour stores 0 for it.
  const double values[][3] = {{kNaN, 50, 50}, {50, kNaN, 50}, {50, 50, kNaN}};
  for (const auto& v : values) {
    SCOPED_TRACE(std::to_string(v[0]) + ", " + std::to_string(v[1]) + ", " +
                 std::to_string(v[2]));
    ExpectColor(zoven::CIEColor(v[0], v[1], v[2]).ToRGB(), 0.0, 0.0, 0.0);
  }
}

// An independent route to sRGB: derive the RGB-to-XYZ matrix from the sRGB
// primaries and the D65 white point (IEC 61966-2-1), invert it by cofactors,
// and apply the standard's transfer function through exp and log.
class SRGBReference {
 public:
  SRGBReference() {
    const double primaries[3][2] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
    const double white[3] = {0.95047, 1.0, 1.08883};
    Matrix p{};
    for (std::size_t column = 0; column < 3; ++column) {
      const double px = primaries[column][0];
      const double py = primaries[column][1];
      p[0][column] = px / py;
      p[1][column] = 1.0;
      p[2][column] = (1.0 - px - py) / py;
    }
    // Scale each primary so that full red + green + blue is the white point.
    const Matrix pInverse = Invert(p);
    double scale[3];
    for (std::size_t row = 0; row < 3; ++row) {
      scale[row] = pInverse[row][0] * white[0] + pInverse[row][1] * white[1] +
                   pInverse[row][2] * white[2];
    }
    Matrix rgbToXyz{};
    for (std::size_t row = 0; row < 3; ++row) {
      for (std::size_t column = 0; column < 3; ++column) {
        rgbToXyz[row][column] = p[row][column] * scale[column];
      }
    }
    m_xyzToRgb = Invert(rgbToXyz);
  }

  // The exact sRGB components, clipped to [0, 1] but not quantised.
  std::array<double, 3> Convert(double X, double Y, double Z) const {
    const double xyz[3] = {Clip(X / 100.0), Clip(Y / 100.0), Clip(Z / 100.0)};
    std::array<double, 3> rgb{};
    for (std::size_t row = 0; row < 3; ++row) {
      double linear = 0.0;
      for (std::size_t column = 0; column < 3; ++column) {
        linear += m_xyzToRgb[row][column] * xyz[column];
      }
      rgb[row] = Clip(Encode(linear));
    }
    return rgb;
  }

 private:
  using Matrix = std::array<std::array<double, 3>, 3>;

  static Matrix Invert(const Matrix& m) {
    Matrix cofactors{};
    for (std::size_t row = 0; row < 3; ++row) {
      for (std::size_t column = 0; column < 3; ++column) {
        const std::size_t r1 = (row + 1) % 3;
        const std::size_t r2 = (row + 2) % 3;
        const std::size_t c1 = (column + 1) % 3;
        const std::size_t c2 = (column + 2) % 3;
        cofactors[row][column] =
            m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1];
      }
    }
    const double determinant =
        m[0][0] * cofactors[0][0] + m[0][1] * cofactors[0][1] + m[0][2] * cofactors[0][2];
    Matrix inverse{};
    for (std::size_t row = 0; row < 3; ++row) {
      for (std::size_t column = 0; column < 3; ++column) {
        inverse[row][column] = cofactors[column][row] / determinant;
      }
    }
    return inverse;
  }

  static double Encode(double linear) {
    if (linear <= 0.0031308) {
      return linear * 12.92;
    }
    return 1.055 * std::exp(std::log(linear) / 2.4) - 0.055;
  }

  static double Clip(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

  Matrix m_xyzToRgb{};
};

TEST(CIEColorTest, ToRGBAgreesWithTheSRGBStandard) {
  const SRGBReference reference;
  std::mt19937_64 generator(0x5eed'c01fULL);
  // Mostly the working range with some overshoot to reach the clamps, plus a
  // share of dark colours, where the linear segment and the steepest part of
  // the curve sit.
  std::uniform_real_distribution<double> wide(-20.0, 130.0);
  std::uniform_real_distribution<double> dark(0.0, 2.0);
  // frc::Color stores the middle of the 1/4096 step, half a step from the
  // exact value at most; the other half covers the last bits of the two
  // formulations landing on either side of a step boundary.
  const double tolerance = kStep;
  for (int i = 0; i < 5000; ++i) {
    auto& distribution = (i % 4 == 0) ? dark : wide;
    const double X = distribution(generator);
    const double Y = distribution(generator);
    const double Z = distribution(generator);
    const frc::Color actual = zoven::CIEColor(X, Y, Z).ToRGB();
    const std::array<double, 3> expected = reference.Convert(X, Y, Z);
    SCOPED_TRACE("X=" + std::to_string(X) + " Y=" + std::to_string(Y) + " Z=" + std::to_string(Z));
    EXPECT_NEAR(actual.red, expected[0], tolerance);
    EXPECT_NEAR(actual.green, expected[1], tolerance);
    EXPECT_NEAR(actual.blue, expected[2], tolerance);
    if (HasFailure()) {
      break;
    }
  }
}

}  // namespace
