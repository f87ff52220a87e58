package edu.wpi.first.wpilibj.util;

import java.util.Objects;

/**
 * Test stand-in for wpilibj 2020's colour value (the same to 2022), with its
 * rounding: each component v becomes round((v + 1/8192) * 4096) / 4096,
 * clamped to [0, 1]. For v in [0, 1) that is (floor(4096 v) + 1) / 4096, so
 * 0.0 holds 1/4096; a NaN becomes 0.0.
 */
public class Color {
  private static final double kStep = 1.0 / 4096.0;

  /** Red in [0, 1]. */
  public final double red;
  /** Green in [0, 1]. */
  public final double green;
  /** Blue in [0, 1]. */
  public final double blue;

  /** A colour from red, green and blue, each rounded and clamped. */
  public Color(double red, double green, double blue) {
    this.red = quantise(red);
    this.green = quantise(green);
    this.blue = quantise(blue);
  }

  private static double quantise(double value) {
    // Math.round gives 0 for a NaN and saturates for huge values; both then clamp.
    double stepped = Math.round((value + kStep / 2) / kStep) * kStep;
    return Math.max(0.0, Math.min(stepped, 1.0));
  }

  @Override
  public boolean equals(Object other) {
    if (this == other) {
      return true;
    }
    if (other == null || getClass() != other.getClass()) {
      return false;
    }
    Color that = (Color) other;
    return Double.compare(that.red, red) == 0 && Double.compare(that.green, green) == 0
        && Double.compare(that.blue, blue) == 0;
  }

  @Override
  public int hashCode() {
    return Objects.hash(red, green, blue);
  }

  // For test messages only; programs never rely on it.
  @Override
  public String toString() {
    return "Color(" + red + ", " + green + ", " + blue + ")";
  }
}
