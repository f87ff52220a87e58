#include "zoven/CIEColor.h"

#include <cmath>

#include "SafeColor.h"

namespace zoven {

// sRGB (IEC 61966-2-1) from XYZ for the D65 white point.
const double CIEColor::XYZtoRGB[9] = {
    3.2404542,  -1.5371385, -0.4985314,  //
    -0.969266,  1.8760108,  0.041556,    //
    0.0556434,  -0.2040259, 1.0572252,   //
};

namespace {

// The sRGB transfer function: linear below the knee, a 1/2.4 power above it.
double CIERGB_f(double v) {
  if (v > 0.0031308) {
    return 1.055 * std::pow(v, 0.4166666666666667) - 0.055;
  }
  return 12.92 * v;
}

// Comparisons written so that a NaN passes through unchanged.
double ClampUnit(double v) {
  if (v > 1.0) {
    return 1.0;
  }
  if (v < 0.0) {
    return 0.0;
  }
  return v;
}

}  // namespace

platform::Color CIEColor::ToRGB() const {
  const double x = ClampUnit(m_X / 100.0);
  const double y = ClampUnit(m_Y / 100.0);
  const double z = ClampUnit(m_Z / 100.0);

  // Each product is rounded before the sums; the build forbids contraction so
  // results match bit for bit on every target.
  const double r = (XYZtoRGB[0] * x + XYZtoRGB[1] * y) + XYZtoRGB[2] * z;
  const double g = (XYZtoRGB[3] * x + XYZtoRGB[4] * y) + XYZtoRGB[5] * z;
  const double b = (XYZtoRGB[6] * x + XYZtoRGB[7] * y) + XYZtoRGB[8] * z;

  return detail::SafeColor(CIERGB_f(r), CIERGB_f(g), CIERGB_f(b));
}

}  // namespace zoven
