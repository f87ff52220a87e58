package com.zoven.tincta;

import static org.junit.jupiter.api.Assertions.assertEquals;

import edu.wpi.first.wpilibj.util.Color;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

// Expected components in 1/4096 steps. The C++ library stores step t as
// (t + 0.5) / 4096, wpilibj's Color as (t + 1) / 4096; 4096 is 1.0 and 0 is 0.0.
class CIEColorTest {
  @ParameterizedTest(name = "({0}, {1}, {2})")
  @CsvSource({
    "0, 0, 0, 1, 1, 1",
    // equal X, Y and Z are not grey, and red clips
    "100, 100, 100, 4096, 4002, 3928",
    "50, 50, 50, 3274, 2942, 2886",
    // negative linear red and blue clip to 0
    "0, 100, 0, 0, 4096, 0",
    // out-of-range inputs are clamped to 0..100 first
    "200, -5, 1e9, 4096, 0, 4096",
    "Infinity, -Infinity, 108.884, 4096, 0, 4096",
    // a NaN anywhere makes every component 0.0, as in the C++ library
    "NaN, NaN, NaN, 0, 0, 0",
    "NaN, 100, NaN, 0, 0, 0",
    "50, NaN, 50, 0, 0, 0",
  })
  void toRGB(double x, double y, double z, int red, int green, int blue) {
    Color color = new CIEColor(x, y, z).toRGB();
    assertEquals(red / 4096.0, color.red);
    assertEquals(green / 4096.0, color.green);
    assertEquals(blue / 4096.0, color.blue);
  }

  @ParameterizedTest(name = "compand({0})")
  @CsvSource({"0.0031308, 0.040449936", "0, 0", "-1, -12.92", "1, 1"})
  void companding(double linear, double companded) {
    assertEquals(companded, CIEColor.compand(linear), 1e-12);
  }
}
