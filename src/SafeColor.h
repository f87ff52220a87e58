#pragma once

// Every colour the library builds goes through SafeColor. The platform's
// frc::Color converts each component times 4096 to an int without a check,
// which is undefined for a NaN and for magnitudes beyond the int range (and
// measured to differ between targets). Within [-1, 2] the conversion is
// defined and gives what any value further out on the same side would give
// (0.0 below zero, 1.0 above one), so components are clamped into that span
// first; a NaN gives 0.0, the colour's floor.

#include "zoven/TinctaPlatform.h"

namespace zoven::detail {

inline double SafeComponent(double value) {
  constexpr double kLowest = -1.0;
  constexpr double kHighest = 2.0;
  if (!(value >= kLowest)) {  // below the span, or NaN
    return kLowest;
  }
  return value > kHighest ? kHighest : value;
}

inline platform::Color SafeColor(double red, double green, double blue) {
  return platform::Color(SafeComponent(red), SafeComponent(green), SafeComponent(blue));
}

}  // namespace zoven::detail
