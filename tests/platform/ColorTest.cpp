/*
 * These tests pin down how frc::Color quantises each component to one of 4096 steps and clamps it
 * to the range 0 to 1. One build rounds up to the next step and leaves a step exactly where it is,
 * while the other stores the middle of the step that the truncated product falls in. Static
 * asserts check the same rule in constant expressions, where inputs that would overflow the
 * integer conversion, as well as NaN and infinities, fail to compile if they are not handled.
 * Whole-number constructors from 2023 on, the default colour and the type's layout are checked as
 * well.
 */
#include <frc/util/Color.h>

#include <cmath>
#include <limits>
#include <type_traits>

#include <gtest/gtest.h>

namespace {

constexpr double kStep = 1.0 / 4096.0;
// This constant goes unused in the rounding-up build of a season before 2023.
[[maybe_unused]] constexpr double kHalfStep = 1.0 / 8192.0;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The whole rule, including the inputs whose integer conversion would
// overflow, must hold in a constant expression (where undefined behaviour
// does not compile).
#if defined(STANDIN_COLOR_ROUNDS_UP)
static_assert(frc::Color(0.0, 0.0, 0.0).red == 0.0);
#else
// In the midpoint build, 0 and a half step both fall in step 0, whose middle is stored.
static_assert(frc::Color(0.0, 0.0, 0.0).red == frc::Color(kHalfStep, 0.0, 0.0).red);
#endif
#if !defined(STANDIN_COLOR_AS_PLATFORM)
// NaN goes to 0, +inf to 1 and -inf to 0, all in a constant expression, so none of them reaches an
// undefined conversion.
static_assert(frc::Color(kNaN, kInf, -kInf).red == 0.0);
static_assert(frc::Color(kNaN, kInf, -kInf).green == 1.0);
static_assert(frc::Color(kNaN, kInf, -kInf).blue == 0.0);
// 524287.99 times 4096 is just under 2^31 and still fits in an int; the clamp then gives 1. 1e308
// far exceeds that limit and must clamp without converting.
static_assert(frc::Color(524287.99, -524287.99, 1e308).red == 1.0);
static_assert(frc::Color(524287.99, -524287.99, 1e308).green == 0.0);
static_assert(frc::Color(524287.99, -524287.99, 1e308).blue == 1.0);
#endif
// Color is exactly three doubles with no hidden state, and it can be copied as raw bytes.
static_assert(sizeof(frc::Color) == 3 * sizeof(double));
static_assert(std::is_standard_layout_v<frc::Color>);
static_assert(std::is_trivially_copyable_v<frc::Color>);

struct ColorCase {
  const char* name;
  double input;
  double expected;
};

#if defined(STANDIN_COLOR_ROUNDS_UP)
// 2024 on: up to the next step, then clamped; a step itself stays.
constexpr ColorCase kCases[] = {
    {"zero", 0.0, 0.0},
    {"negative zero", -0.0, 0.0},
    {"smallest denormal", std::numeric_limits<double>::denorm_min(), kStep},
    {"tiny negative", -1e-300, 0.0},
    {"-1/4096", -kStep, 0.0},
    {"-0.5", -0.5, 0.0},
    {"one step", kStep, kStep},
    {"just above one step", kStep * 1.0001, 2 * kStep},
    {"0.1", 0.1, 410 * kStep},
    {"0.5", 0.5, 0.5},
    {"just below 1", 0.9999, 1.0},
    {"1", 1.0, 1.0},
    {"1.5", 1.5, 1.0},
    {"largest before the integer limit", 524287.99, 1.0},
    {"negative integer limit", -524288.0, 0.0},
    {"huge", 1e300, 1.0},
    {"huge negative", -1e300, 0.0},
    {"largest double", std::numeric_limits<double>::max(), 1.0},
    {"lowest double", std::numeric_limits<double>::lowest(), 0.0},
    {"+inf", kInf, 1.0},
    {"-inf", -kInf, 0.0},
#if !defined(STANDIN_COLOR_AS_PLATFORM)  // NaN stays NaN on the platform
    {"NaN", kNaN, 0.0},
    {"negative NaN", -kNaN, 0.0},
#endif
};
constexpr double kQuarter = 0.25;
#else
constexpr ColorCase kCases[] = {
    {"zero", 0.0, kHalfStep},
    {"negative zero", -0.0, kHalfStep},
    {"smallest denormal", std::numeric_limits<double>::denorm_min(), kHalfStep},
    {"tiny negative", -1e-300, kHalfStep},
    {"just above -1/4096", -0.9999 * kStep, kHalfStep},
    {"-1/4096", -kStep, 0.0},
    {"-0.5", -0.5, 0.0},
    {"one step", kStep, 1.5 * kStep},
    {"0.5", 0.5, 2048.5 * kStep},
    {"just below 1", 0.9999, 4095.5 * kStep},
    {"1", 1.0, 1.0},
    {"1.5", 1.5, 1.0},
    {"largest before the integer limit", 524287.99, 1.0},
    {"negative integer limit", -524288.0, 0.0},
    {"largest before the negative limit", -524287.99, 0.0},
#if !defined(STANDIN_COLOR_AS_PLATFORM)  // undefined on the platform
    {"integer limit", 524288.0, 1.0},
    {"huge", 1e300, 1.0},
    {"huge negative", -1e300, 0.0},
    {"largest double", std::numeric_limits<double>::max(), 1.0},
    {"lowest double", std::numeric_limits<double>::lowest(), 0.0},
    {"+inf", kInf, 1.0},
    {"-inf", -kInf, 0.0},
    {"NaN", kNaN, 0.0},
    {"negative NaN", -kNaN, 0.0},
#endif
};
// 0.25 is exactly step 1024, so the midpoint build stores 1024.5 steps.
constexpr double kQuarter = 1024.5 * kStep;
#endif

TEST(ColorTest, QuantisesEachComponentToItsStepAndClamps) {
  for (const ColorCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // The same rule for every component, each on its own.
    const frc::Color color(c.input, 0.25, c.input);
    EXPECT_EQ(color.red, c.expected);
    EXPECT_EQ(color.green, kQuarter);
    EXPECT_EQ(color.blue, c.expected);
  }
}

TEST(ColorTest, QuantisingAStoredComponentAgainKeepsItExceptZero) {
  // A stored middle (k + 0.5)/4096 truncates back to step k, so re-quantising it does not change
  // it. ASSERT stops at the first step that fails rather than reporting all 4096.
  for (int step = 0; step < 4096; ++step) {
    const double stored = frc::Color(step * kStep, 0.0, 0.0).red;
    ASSERT_EQ(frc::Color(stored, 0.0, 0.0).red, stored) << "step " << step;
  }
  EXPECT_EQ(frc::Color(1.0, 0.0, 0.0).red, 1.0);
#if defined(STANDIN_COLOR_ROUNDS_UP)
  EXPECT_EQ(frc::Color(0.0, 0.0, 0.0).red, 0.0);
#else
  // 0.0 is only stored after clamping, and quantises to the first step's middle.
  EXPECT_EQ(frc::Color(0.0, 0.0, 0.0).red, kHalfStep);
#endif
}

#if STANDIN_WPILIB_SEASON >= 2023
// From 2023 whole numbers are 0-255 components, divided by 255 and then
// rounded as doubles are; the comparison is constexpr.
static_assert(frc::Color(255, 0, 255) == frc::Color(1.0, 0.0, 1.0));
// The int 1 means 1/255, so this is far from 1.0.
static_assert(frc::Color(1, 0, 0) != frc::Color(1.0, 0.0, 0.0), "whole numbers are not 0-1");

TEST(ColorTest, WholeNumbersAreEightBitComponents) {
  const struct {
    const char* name;
    int input;
    double midpoint;   // up to 2023
    double roundedUp;  // from 2024
  } cases[] = {
      {"0", 0, kHalfStep, 0.0},
      {"1 is 16.06 steps", 1, 16.5 * kStep, 17 * kStep},
      {"128 is 2056.03 steps", 128, 2056.5 * kStep, 2057 * kStep},
      {"255", 255, 1.0, 1.0},
      {"below the range", -1, 0.0, 0.0},
      {"above the range", 256, 1.0, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
#if defined(STANDIN_COLOR_ROUNDS_UP)
    const double expected = c.roundedUp;
#else
    const double expected = c.midpoint;
#endif
    const frc::Color color(c.input, 255, c.input);
    EXPECT_EQ(color.red, expected);
    EXPECT_EQ(color.green, 1.0);
    EXPECT_EQ(color.blue, expected);
  }
}
#endif

// Unlike Color(0, 0, 0), which the midpoint build stores as a half step, the default constructor
// yields exact zeros.
TEST(ColorTest, DefaultColourIsExactBlack) {
  constexpr frc::Color black;
  EXPECT_EQ(black.red, 0.0);
  EXPECT_EQ(black.green, 0.0);
  EXPECT_EQ(black.blue, 0.0);
}

}  // namespace
