#pragma once

// WPILib 2027 moved the colour value into wpiutil, as wpi::util::Color.

#include <standin/ColorComponent.h>

namespace wpi::util {

/// An RGB colour with components in [0, 1], each rounded up to the next
/// 1/4096 step and clamped (0.0 stays 0.0), so values from a sensor compare
/// stably. The stand-in's conversion is defined for every input (a NaN gives
/// 0.0); the platform's keeps a NaN, so code meant for the platform must not
/// rely on it.
class Color {
 public:
  /// Black with exactly zero components.
  constexpr Color() = default;

  /// A colour from red, green and blue; each component is quantised and clamped.
  constexpr Color(double r, double g, double b)
      : red(Quantise(r)), green(Quantise(g)), blue(Quantise(b)) {}

  /// A colour from 0-255 components, each divided by 255 first. Whole-number
  /// literals choose this one, so Color(1, 0, 0) is a near-black, not red.
  constexpr Color(int r, int g, int b) : Color(r / 255.0, g / 255.0, b / 255.0) {}

  /// Component-wise equality (!= follows from it).
  constexpr bool operator==(const Color&) const = default;

  double red = 0.0;    ///< Red component in [0, 1].
  double green = 0.0;  ///< Green component in [0, 1].
  double blue = 0.0;   ///< Blue component in [0, 1].

 private:
  static constexpr double Quantise(double value) {
    return standin::detail::QuantiseColorComponent(value);
  }
};

}  // namespace wpi::util
