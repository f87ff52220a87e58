package com.zoven.tincta;

import static org.junit.jupiter.api.Assertions.assertEquals;

import edu.wpi.first.wpilibj.util.Color;
import java.util.stream.Stream;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;

// Expected components in 1/4096 steps: 4096 is 1.0 and 0 is 0.0. Before 2024
// wpilibj's Color stores step t = floor(4096 v) as (t + 1) / 4096 (the C++
// library as (t + 0.5) / 4096); from 2024 both store ceil(4096 v) / 4096,
// which differs only where 4096 v is whole, as at 0.
class CIEColorTest {
  // X, Y, Z, then the colour before 2024 and from 2024.
  @ParameterizedTest(name = "({0}, {1}, {2})")
  @CsvSource({
    "0, 0, 0, 1, 1, 1, 0, 0, 0",
    // equal X, Y and Z are not grey, and red clips
    "100, 100, 100, 4096, 4002, 3928, 4096, 4002, 3928",
    "50, 50, 50, 3274, 2942, 2886, 3274, 2942, 2886",
    // negative linear red and blue clip to 0
    "0, 100, 0, 0, 4096, 0, 0, 4096, 0",
    // out-of-range inputs are clamped to 0..100 first
    "200, -5, 1e9, 4096, 0, 4096, 4096, 0, 4096",
    "Infinity, -Infinity, 108.884, 4096, 0, 4096, 4096, 0, 4096",
    // a NaN anywhere makes every component 0.0, as in the C++ library
    "NaN, NaN, NaN, 0, 0, 0, 0, 0, 0",
    "NaN, 100, NaN, 0, 0, 0, 0, 0, 0",
    "50, NaN, 50, 0, 0, 0, 0, 0, 0",
  })
  void toRGB(double x, double y, double z, int red, int green, int blue, int redFrom2024,
      int greenFrom2024, int blueFrom2024) {
    Color color = new CIEColor(x, y, z).toRGB();
    assertEquals(WpilibSeason.byRounding(red, redFrom2024) / 4096.0, color.red);
    assertEquals(WpilibSeason.byRounding(green, greenFrom2024) / 4096.0, color.green);
    assertEquals(WpilibSeason.byRounding(blue, blueFrom2024) / 4096.0, color.blue);
  }

  @ParameterizedTest(name = "compand({0})")
  @CsvSource({"0.0031308, 0.040449936", "0, 0", "-1, -12.92", "1, 1"})
  void companding(double linear, double companded) {
    assertEquals(companded, CIEColor.compand(linear), 1e-12);
  }

  static final CIEColor kWhite = new CIEColor(1900, 2000, 2100);

  static Stream<Arguments> scalings() {
    return Stream.of(
        Arguments.of("relative to white: white's Y becomes 100", kWhite.relativeTo(kWhite),
            95.0, 100.0, 105.0),
        Arguments.of("relative to white: a colour beside it",
            new CIEColor(400, 200, 100).relativeTo(kWhite), 20.0, 10.0, 5.0),
        Arguments.of("a white of Y 0 is no reference",
            new CIEColor(400, 200, 100).relativeTo(new CIEColor(5, 0, 5)), 400.0, 200.0, 100.0),
        Arguments.of("a NaN white is no reference",
            new CIEColor(400, 200, 100).relativeTo(new CIEColor(5, Double.NaN, 5)),
            400.0, 200.0, 100.0),
        Arguments.of("full scale: the largest value becomes 100",
            new CIEColor(400, 200, -100).scaledToFullScale(), 100.0, 50.0, -25.0),
        Arguments.of("full scale: Z the largest",
            new CIEColor(50, 100, 1000).scaledToFullScale(), 5.0, 10.0, 100.0),
        Arguments.of("full scale: a dim colour stays",
            new CIEColor(40, 20, 10).scaledToFullScale(), 40.0, 20.0, 10.0));
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("scalings")
  void scalingBringsSensorValuesToFullScale(String name, CIEColor scaled, double x, double y,
      double z) {
    assertEquals(x, scaled.getX(), 1e-12);
    assertEquals(y, scaled.getY(), 1e-12);
    assertEquals(z, scaled.getZ(), 1e-12);
  }
}
