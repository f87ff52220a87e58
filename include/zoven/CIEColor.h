#pragma once

// A program built with MSVC cannot use the MinGW-built library's C++
// classes; there this header gives the same classes written inline over the
// C interface, so that robot code includes it unchanged on every compiler.
#if defined(_MSC_VER)
#include "zoven/TinctaInline.h"
#else

#include "zoven/TinctaPlatform.h"

#include "zoven/Export.h"

namespace zoven {

/// A colour as CIE XYZ tristimulus values, as the sensor measures them.
///
/// ToRGB takes 100 as full scale for each of X, Y and Z, but the sensor's
/// GetCIEColor gives counts mapped through a matrix: hundreds to hundreds of
/// thousands, so GetCIEColor().ToRGB() alone is near white for every colour.
/// Scale first:
/// - RelativeTo(white), white being a reading of a white surface under the
///   same light: colours as they look beside that white (the white itself
///   becomes Y = 100);
/// - ScaledToFullScale(), without a white reference: a reading brighter than
///   full scale is scaled down until its largest value is 100, so its hue
///   shows at full brightness and dim readings stay dim.
/// For example: sensor.GetCIEColor().RelativeTo(white).ToRGB().
class TINCTA_API CIEColor {
 public:
  /// A colour from X, Y and Z, stored unchanged.
  constexpr CIEColor(double X, double Y, double Z) : m_X(X), m_Y(Y), m_Z(Z) {}

  /// The sRGB colour (D65 white point) for these values: X, Y and Z are
  /// scaled by 1/100 and clamped to [0, 1], converted to linear sRGB,
  /// companded, then quantised and clipped by frc::Color.
  platform::Color ToRGB() const;

  /// These values times 100 / white's Y, so that white has Y = 100. Unchanged
  /// when white's Y is not positive (a dark or failed reading is no reference).
  constexpr CIEColor RelativeTo(const CIEColor& white) const {
    return white.m_Y > 0.0 ? Scaled(100.0 / white.m_Y) : *this;
  }

  /// These values scaled down so that the largest is 100, when it is above
  /// 100; unchanged otherwise.
  constexpr CIEColor ScaledToFullScale() const {
    const double xy = m_X > m_Y ? m_X : m_Y;
    const double largest = xy > m_Z ? xy : m_Z;
    return largest > 100.0 ? Scaled(100.0 / largest) : *this;
  }

  /// CIE X.
  constexpr double GetX() const { return m_X; }
  /// CIE Y, the luminance.
  constexpr double GetY() const { return m_Y; }
  /// CIE Z.
  constexpr double GetZ() const { return m_Z; }

 private:
  constexpr CIEColor Scaled(double factor) const {
    return CIEColor(m_X * factor, m_Y * factor, m_Z * factor);
  }

  // XYZ to linear sRGB for the D65 white point, row by row (red, green, blue).
  static const double XYZtoRGB[9];

  double m_X;
  double m_Y;
  double m_Z;
};

}  // namespace zoven

#endif  // defined(_MSC_VER)
