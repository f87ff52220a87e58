#pragma once

#if __has_include(<standin/Season.h>)
#include <standin/Season.h>
#endif

#include <standin/ColorComponent.h>

namespace frc {

/// An RGB colour with components in [0, 1], quantised to 1/4096 steps.
///
/// Up to the 2023 season every component is stored at the middle of its
/// 1/4096 step; from 2024 it is rounded up to the next step (0.0 stays 0.0).
/// Either way it is clamped to [0, 1], so values from a sensor compare stably. The stand-in's conversion
/// is defined for every input (NaN gives 0.0, huge positive values 1.0, huge
/// negative values 0.0); the platform's is not (NaN and values beyond the int
/// range are undefined there), so code meant for the platform must not rely
/// on it. Built with STANDIN_COLOR_AS_PLATFORM, the stand-in converts as the
/// platform does.
class Color {
 public:
  /// Black with exactly zero components (no quantisation applied).
  constexpr Color() = default;

  /// A colour from red, green and blue; each component is quantised and clamped.
  constexpr Color(double r, double g, double b)
      : red(RoundAndClamp(r)), green(RoundAndClamp(g)), blue(RoundAndClamp(b)) {}

#if defined(STANDIN_WPILIB_SEASON) && STANDIN_WPILIB_SEASON >= 2023
  /// A colour from 0-255 components: each is divided by 255 and then
  /// quantised and clamped as the double constructor does. Whole-number
  /// literals choose this one, so Color(1, 0, 0) is a near-black, not red.
  constexpr Color(int r, int g, int b) : Color(r / 255.0, g / 255.0, b / 255.0) {}

  /// Component-wise equality (!= follows from it).
  constexpr bool operator==(const Color&) const = default;
#endif

  double red = 0.0;    ///< Red component in [0, 1].
  double green = 0.0;  ///< Green component in [0, 1].
  double blue = 0.0;   ///< Blue component in [0, 1].

 private:
  static constexpr double RoundAndClamp(double value) {
    return standin::detail::QuantiseColorComponent(value);
  }
};

#if !defined(STANDIN_WPILIB_SEASON) || STANDIN_WPILIB_SEASON < 2023
// Up to 2022 the comparisons are free functions and not constexpr.

/// Component-wise equality of two colours.
inline bool operator==(const Color& a, const Color& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

#if defined(STANDIN_WPILIB_SEASON) && STANDIN_WPILIB_SEASON >= 2021
/// Component-wise inequality of two colours (2020 has none).
inline bool operator!=(const Color& a, const Color& b) { return !(a == b); }
#endif
#endif

}  // namespace frc
