package com.zoven.tincta;

import edu.wpi.first.wpilibj.util.Color;

// Every colour the library builds goes through here, as in the C++ library:
// each component is clamped into [-1, 2] and a NaN becomes -1, so wpilibj's
// Color never sees a NaN (it would store 0.0 for one today, but that is its
// choice, not ours) and the result equals the C++ library's whenever the two
// platforms' roundings agree.
final class SafeColor {
  private SafeColor() {}

  static double component(double value) {
    if (!(value >= -1.0)) {  // below the span, or NaN
      return -1.0;
    }
    return value > 2.0 ? 2.0 : value;
  }

  static Color of(double red, double green, double blue) {
    return new Color(component(red), component(green), component(blue));
  }
}
