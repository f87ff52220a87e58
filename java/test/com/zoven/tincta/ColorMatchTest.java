package com.zoven.tincta;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import edu.wpi.first.wpilibj.util.Color;
import java.util.Optional;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

// The numbers are recomputed for wpilibj's Color. Before 2024 it stores
// (floor(4096 v) + 1) / 4096: pure red is (1, 1/4096, 1/4096), and every grey
// normalises to 1366/4096 per component. From 2024 it stores
// ceil(4096 v) / 4096, as frc::Color does: pure red is (1, 0, 0), and the
// numbers are the C++ library's of those seasons. Components are written with
// a decimal point: from 2023 whole numbers choose Color's 0..255 constructor.
class ColorMatchTest {
  static final Color kRed = new Color(1.0, 0.0, 0.0);
  static final Color kGreen = new Color(0.0, 1.0, 0.0);

  static ColorMatch redAndGreen() {
    ColorMatch matcher = new ColorMatch();
    matcher.addColorMatch(kRed);
    matcher.addColorMatch(kGreen);
    return matcher;
  }

  static void assertDarkest(ColorMatch.Result result) {
    assertEquals(new Color(0.0, 0.0, 0.0), result.color);
    assertEquals(WpilibSeason.byRounding(1.0 / 4096, 0.0), result.color.red);
    assertEquals(0.0, result.confidence);
  }

  @Test
  void emptyMatcherAndZeroSumColoursMatchNothing() {
    ColorMatch empty = new ColorMatch();
    assertEquals(0.95, empty.getConfidenceThreshold());
    assertDarkest(empty.matchClosestColor(new Color(0.6, 0.3, 0.1)));
    assertEquals(Optional.empty(), empty.matchColor(new Color(0.6, 0.3, 0.1)));

    // Before 2024, (-1, -1, -1) and NaN are the only colours wpilibj stores as
    // exact zeros; from 2024 a NaN stays a NaN, whose sum is no more positive.
    assertDarkest(redAndGreen().matchClosestColor(new Color(-1.0, -1.0, -1.0)));
    assertDarkest(redAndGreen().matchClosestColor(new Color(Double.NaN, Double.NaN, Double.NaN)));
  }

  // The confidence before 2024, and from 2024.
  @ParameterizedTest(name = "({0}, {1}, {2})")
  @CsvSource({
    "0.6, 0.3, 0.1, 0.639601, 0.639465",
    // a tie: both targets equally far, the first added wins
    "0.5, 0.5, 0.5, 0.422791, 0.422650",
  })
  void closestTargetAndConfidence(double r, double g, double b, double midpoint, double ceiling) {
    ColorMatch.Result result = redAndGreen().matchClosestColor(new Color(r, g, b));
    assertSame(kRed, result.color);
    assertEquals(WpilibSeason.byRounding(midpoint, ceiling), result.confidence, 5e-7);
  }

  @Test
  void blackIsAGreyBefore2024AndMatchesNothingFrom2024() {
    // Before 2024 (0, 0, 0) holds one step per component: a grey like any other.
    ColorMatch.Result result = redAndGreen().matchClosestColor(new Color(0.0, 0.0, 0.0));
    if (WpilibSeason.ceilingRounding()) {
      assertDarkest(result);
    } else {
      assertSame(kRed, result.color);
      assertEquals(0.422791, result.confidence, 5e-7);
    }
  }

  @Test
  void tieGoesToTheTargetAddedFirst() {
    ColorMatch matcher = new ColorMatch();
    matcher.addColorMatch(kGreen);
    matcher.addColorMatch(kRed);
    assertSame(kGreen, matcher.matchClosestColor(new Color(0.5, 0.5, 0.5)).color);
  }

  @Test
  void matchColorNeedsMoreThanTheThreshold() {
    ColorMatch matcher = redAndGreen();
    Color input = new Color(0.6, 0.3, 0.1);
    assertEquals(Optional.empty(), matcher.matchColor(input));
    matcher.setConfidenceThreshold(0.6);
    Optional<ColorMatch.Result> match = matcher.matchColor(input);
    assertTrue(match.isPresent());
    assertSame(kRed, match.get().color);
    assertEquals(WpilibSeason.byRounding(0.639601, 0.639465), match.get().confidence, 5e-7);
    matcher.setConfidenceThreshold(0.0);
    assertTrue(matcher.matchColor(input).isPresent());
  }

  @Test
  void exactMatchHasConfidenceOne() {
    ColorMatch matcher = new ColorMatch();
    Color target = new Color(0.6, 0.3, 0.1);
    matcher.addColorMatch(target);
    // 2458 + 1229 + 410 steps normalise back onto themselves
    assertEquals(1.0, matcher.matchClosestColor(target).confidence);
    matcher.setConfidenceThreshold(0.999);
    assertTrue(matcher.matchColor(target).isPresent());
    matcher.setConfidenceThreshold(1.0);
    assertEquals(Optional.empty(), matcher.matchColor(target));
  }

  @Test
  void farTargetIsReturnedWithConfidenceZeroButNeverMatches() {
    ColorMatch matcher = new ColorMatch();
    Color cyan = new Color(0.0, 1.0, 1.0);
    matcher.addColorMatch(cyan);
    ColorMatch.Result result = matcher.matchClosestColor(kRed);
    assertSame(cyan, result.color);
    assertEquals(0.0, result.confidence);
    matcher.setConfidenceThreshold(0.0);
    assertEquals(Optional.empty(), matcher.matchColor(kRed));
  }

  @Test
  void targetsAreNotNormalised() {
    ColorMatch matcher = new ColorMatch();
    matcher.addColorMatch(new Color(0.2, 0.2, 0.2));
    assertEquals(0.836741, matcher.matchClosestColor(new Color(0.5, 0.5, 0.5)).confidence, 5e-7);
  }

  @ParameterizedTest(name = "threshold {0}")
  @CsvSource({"1.5, 1.0", "-0.3, 0.0", "0.5, 0.5", "NaN, NaN"})
  void thresholdIsClamped(double given, double stored) {
    ColorMatch matcher = redAndGreen();
    matcher.setConfidenceThreshold(given);
    assertEquals(stored, matcher.getConfidenceThreshold());
  }

  @Test
  void nanThresholdMatchesNothing() {
    ColorMatch matcher = redAndGreen();
    matcher.setConfidenceThreshold(Double.NaN);
    assertEquals(Optional.empty(), matcher.matchColor(kRed));
  }

  @Test
  void nullColoursAreRejected() {
    ColorMatch matcher = new ColorMatch();
    assertThrows(NullPointerException.class, () -> matcher.addColorMatch(null));
    assertThrows(NullPointerException.class, () -> matcher.matchClosestColor(null));
  }
}
