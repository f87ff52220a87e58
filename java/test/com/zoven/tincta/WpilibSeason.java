package com.zoven.tincta;

// What a test needs to know about the season whose wpilibj stand-in it runs
// on: how that season's Color rounds, as cmake/seasons.tsv gives it (the
// build passes it as -Dtincta.colorRounding). Before 2024 wpilibj stores
// (floor(4096 v) + 1) / 4096 for v in [0, 1) ("midpoint"); from 2024
// ceil(4096 v) / 4096 ("ceiling").
final class WpilibSeason {
  private WpilibSeason() {}

  /** True when Color rounds up to the next 1/4096 step only when needed (2024 on). */
  static boolean ceilingRounding() {
    String rounding = System.getProperty("tincta.colorRounding");
    if ("midpoint".equals(rounding)) {
      return false;
    }
    if ("ceiling".equals(rounding)) {
      return true;
    }
    throw new IllegalStateException(
        "tincta.colorRounding is " + rounding + ", not midpoint or ceiling");
  }

  /** The value for this season's rounding: before 2024, or from 2024. */
  static double byRounding(double midpoint, double ceiling) {
    return ceilingRounding() ? ceiling : midpoint;
  }
}
