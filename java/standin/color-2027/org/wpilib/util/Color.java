package org.wpilib.util;

import java.util.Objects;

/**
 * Test stand-in for WPILib 2027's colour value, now in wpiutil
 * (org.wpilib.util): it rounds as 2024's does, each component v becoming
 * ceil(v * 4096) / 4096 clamped to [0, 1] (0.0 stays 0.0, a NaN stays a
 * NaN), and keeps the constructor from 8-bit ints. Its named colours are in
 * capitals (RED, FIRST_BLUE); the stand-in has none.
 */
public class Color {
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

  /**
   * A colour from 8-bit red, green and blue (0 to 255 each), so that
   * {@code new Color(1, 0, 0)} is a very dark red, not red.
   */
  public Color(int red, int green, int blue) {
    this(red / 255.0, green / 255.0, blue / 255.0);
  }

  private static double quantise(double value) {
    // WPILib writes Math.clamp (Java 21), which keeps a NaN and gives 0.0 for
    // -0.0 as this does.
    return Math.max(0.0, Math.min(Math.ceil(value * 4096) / 4096, 1.0));
  }

  @Override
  public boolean equals(Object other) {
    if (this == other) {
      return true;
    }
    if (!(other instanceof Color)) {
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
