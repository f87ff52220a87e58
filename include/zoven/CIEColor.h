#pragma once

#include <frc/util/Color.h>

#include "zoven/Export.h"

namespace zoven {

/// A colour as CIE XYZ tristimulus values, as the sensor measures them.
///
/// ToRGB takes 100 as full scale for each of X, Y and Z.
class TINCTA_API CIEColor {
 public:
  /// A colour from X, Y and Z, stored unchanged.
  constexpr CIEColor(double X, double Y, double Z) : m_X(X), m_Y(Y), m_Z(Z) {}

  /// The sRGB colour (D65 white point) for these values: X, Y and Z are
  /// scaled by 1/100 and clamped to [0, 1], converted to linear sRGB,
  /// companded, then quantised and clipped by frc::Color.
  frc::Color ToRGB() const;

  /// CIE X.
  constexpr double GetX() const { return m_X; }
  /// CIE Y, the luminance.
  constexpr double GetY() const { return m_Y; }
  /// CIE Z.
  constexpr double GetZ() const { return m_Z; }

 private:
  // XYZ to linear sRGB for the D65 white point, row by row (red, green, blue).
  static const double XYZtoRGB[9];

  double m_X;
  double m_Y;
  double m_Z;
};

}  // namespace zoven
