#pragma once

// How the platform's colour types store a component: quantised to 1/4096
// steps and clamped to [0, 1]. frc::Color and, from 2027, wpi::util::Color
// share it; the season (standin/Season.h) picks the rounding.

#if __has_include(<standin/Season.h>)
#include <standin/Season.h>
#endif

namespace standin::detail {

inline constexpr double kStepsPerUnit = 4096.0;
inline constexpr double kStep = 0.000244140625;  // 1/4096, exact in binary
// Beyond this magnitude c * 4096 no longer fits a 32-bit integer.
inline constexpr double kConvertibleLimit = 524288.0;

#if defined(STANDIN_COLOR_ROUNDS_UP)
// 2024 on: rounded up to the next step, then clamped. Defined for every
// input on the platform too (no integer conversion); a NaN stays NaN there,
// and in the stand-in's platform-faithful build.
constexpr double Ceiling(double value) {
  // Beyond 2^52 every double is a whole number already.
  if (!(value > -4503599627370496.0 && value < 4503599627370496.0)) {
    return value;
  }
  const auto whole = static_cast<long long>(value);  // truncates toward zero
  return static_cast<double>(whole) < value ? static_cast<double>(whole + 1)
                                            : static_cast<double>(whole);
}
constexpr double QuantiseColorComponent(double value) {
#if !defined(STANDIN_COLOR_AS_PLATFORM)
  if (value != value) {  // NaN
    return 0.0;
  }
#endif
  // Far outside [0, 1] the result is clear without the product, which
  // could overflow.
  if (value > 1.0) {
    return 1.0;
  }
  if (value < -1.0) {
    return 0.0;
  }
  const double rounded = Ceiling(value * kStepsPerUnit) / kStepsPerUnit;
  // As std::clamp(rounded, 0.0, 1.0): -0.0 stays -0.0.
  return rounded < 0.0 ? 0.0 : (1.0 < rounded ? 1.0 : rounded);
}
#elif defined(STANDIN_COLOR_AS_PLATFORM)
// The platform's own conversion, unguarded: undefined for a NaN and for
// magnitudes beyond the int range. Sanitizer builds use it to prove that
// the library never hands such values in.
constexpr double QuantiseColorComponent(double value) {
  const double quantised = (static_cast<int>(value * kStepsPerUnit) + 0.5) * kStep;
  return quantised > 1.0 ? 1.0 : (quantised < 0.0 ? 0.0 : quantised);
}
#else
constexpr double QuantiseColorComponent(double value) {
  if (value != value) {  // NaN
    return 0.0;
  }
  if (value >= kConvertibleLimit) {
    return 1.0;
  }
  if (value <= -kConvertibleLimit) {
    return 0.0;
  }
  const int steps = static_cast<int>(value * kStepsPerUnit);  // truncates toward zero
  const double quantised = (steps + 0.5) * kStep;
  if (quantised > 1.0) {
    return 1.0;
  }
  if (quantised < 0.0) {
    return 0.0;
  }
  return quantised;
}
#endif

}  // namespace standin::detail
