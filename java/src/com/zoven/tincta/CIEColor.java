package com.zoven.tincta;

import edu.wpi.first.wpilibj.util.Color;

/**
 * A colour as CIE XYZ tristimulus values, as the sensor measures them.
 *
 * <p>{@link #toRGB()} takes 100 as full scale for each of X, Y and Z, but the
 * sensor's {@link Tincta#getCIEColor()} gives counts mapped through a matrix:
 * hundreds to hundreds of thousands, so {@code getCIEColor().toRGB()} alone
 * is near white for every colour. Scale first:
 * <ul>
 *   <li>{@link #relativeTo(CIEColor)}, given a reading of a white surface
 *       under the same light: colours as they look beside that white (the
 *       white itself becomes Y = 100);
 *   <li>{@link #scaledToFullScale()}, without a white reference: a reading
 *       brighter than full scale is scaled down until its largest value is
 *       100, so its hue shows at full brightness and dim readings stay dim.
 * </ul>
 * For example: {@code sensor.getCIEColor().relativeTo(white).toRGB()}. A plain
 * immutable value; safe to share between threads.
 */
public final class CIEColor {
  // XYZ to linear sRGB for the D65 white point, row by row (red, green, blue).
  private static final double[] XYZtoRGB = {
    3.2404542, -1.5371385, -0.4985314,
    -0.969266, 1.8760108, 0.041556,
    0.0556434, -0.2040259, 1.0572252,
  };

  private final double m_X;
  private final double m_Y;
  private final double m_Z;

  /** A colour from X, Y and Z, stored unchanged. */
  public CIEColor(double X, double Y, double Z) {
    m_X = X;
    m_Y = Y;
    m_Z = Z;
  }

  /** CIE X. */
  public double getX() {
    return m_X;
  }

  /** CIE Y, the luminance. */
  public double getY() {
    return m_Y;
  }

  /** CIE Z. */
  public double getZ() {
    return m_Z;
  }

  /**
   * These values times 100 / white's Y, so that white has Y = 100. Unchanged
   * when white's Y is not positive (a dark or failed reading is no reference).
   */
  public CIEColor relativeTo(CIEColor white) {
    return white.m_Y > 0.0 ? scaled(100.0 / white.m_Y) : this;
  }

  /**
   * These values scaled down so that the largest is 100, when it is above
   * 100; unchanged otherwise.
   */
  public CIEColor scaledToFullScale() {
    final double xy = m_X > m_Y ? m_X : m_Y;
    final double largest = xy > m_Z ? xy : m_Z;
    return largest > 100.0 ? scaled(100.0 / largest) : this;
  }

  private CIEColor scaled(double factor) {
    return new CIEColor(m_X * factor, m_Y * factor, m_Z * factor);
  }

  /**
   * The sRGB colour (D65 white point) for these values: X, Y and Z are scaled
   * by 1/100 and clamped to [0, 1], converted to linear sRGB, companded, then
   * rounded and clipped by wpilibj's {@link Color}. A NaN in X, Y or Z makes
   * every component 0.0, as in the C++ library, without handing Color a NaN.
   */
  public Color toRGB() {
    final double x = clampUnit(m_X / 100.0);
    final double y = clampUnit(m_Y / 100.0);
    final double z = clampUnit(m_Z / 100.0);

    // Java never fuses a multiply and an add, so each product is rounded
    // before the sums, as the C++ library builds it.
    final double r = (XYZtoRGB[0] * x + XYZtoRGB[1] * y) + XYZtoRGB[2] * z;
    final double g = (XYZtoRGB[3] * x + XYZtoRGB[4] * y) + XYZtoRGB[5] * z;
    final double b = (XYZtoRGB[6] * x + XYZtoRGB[7] * y) + XYZtoRGB[8] * z;

    return SafeColor.of(compand(r), compand(g), compand(b));
  }

  // The sRGB transfer function: linear below the knee, a 1/2.4 power above it.
  // StrictMath so that the result does not depend on the JVM's intrinsics.
  static double compand(double v) {
    if (v > 0.0031308) {
      return 1.055 * StrictMath.pow(v, 0.4166666666666667) - 0.055;
    }
    return 12.92 * v;
  }

  // Clamp to [0, 1]; a NaN passes unchanged.
  private static double clampUnit(double v) {
    if (v > 1.0) {
      return 1.0;
    }
    if (v < 0.0) {
      return 0.0;
    }
    return v;
  }

  @Override
  public boolean equals(Object other) {
    if (!(other instanceof CIEColor)) {
      return false;
    }
    CIEColor that = (CIEColor) other;
    return Double.compare(m_X, that.m_X) == 0 && Double.compare(m_Y, that.m_Y) == 0
        && Double.compare(m_Z, that.m_Z) == 0;
  }

  @Override
  public int hashCode() {
    return java.util.Objects.hash(m_X, m_Y, m_Z);
  }

  @Override
  public String toString() {
    return "CIEColor(" + m_X + ", " + m_Y + ", " + m_Z + ")";
  }
}
