#pragma once

namespace frc {

/// An RGB colour with components in [0, 1], quantised to 1/4096 steps.
///
/// Every component is stored at the middle of its 1/4096 step and clamped to
/// [0, 1], so values from a sensor compare stably. The stand-in's conversion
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

  double red = 0.0;    ///< Red component in [0, 1].
  double green = 0.0;  ///< Green component in [0, 1].
  double blue = 0.0;   ///< Blue component in [0, 1].

 private:
  static constexpr double kStepsPerUnit = 4096.0;
  static constexpr double kStep = 0.000244140625;  // 1/4096, exact in binary
  // Beyond this magnitude c * 4096 no longer fits a 32-bit integer.
  static constexpr double kConvertibleLimit = 524288.0;

#if defined(STANDIN_COLOR_AS_PLATFORM)
  // The platform's own conversion, unguarded: undefined for a NaN and for
  // magnitudes beyond the int range. Sanitizer builds use it to prove that
  // the library never hands such values in.
  static constexpr double RoundAndClamp(double value) {
    const double quantised = (static_cast<int>(value * kStepsPerUnit) + 0.5) * kStep;
    return quantised > 1.0 ? 1.0 : (quantised < 0.0 ? 0.0 : quantised);
  }
#else
  static constexpr double RoundAndClamp(double value) {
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
};

/// Component-wise equality of two colours.
constexpr bool operator==(const Color& a, const Color& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

/// Component-wise inequality of two colours.
constexpr bool operator!=(const Color& a, const Color& b) { return !(a == b); }

}  // namespace frc
