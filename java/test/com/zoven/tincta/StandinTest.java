package com.zoven.tincta;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.zoven.standin.Bus;
import com.zoven.standin.Simulation;
import edu.wpi.first.hal.SimDevice;
import edu.wpi.first.hal.SimDouble;
import edu.wpi.first.hal.util.BoundaryException;
import edu.wpi.first.wpilibj.I2C;
import edu.wpi.first.wpilibj.util.Color;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

// The wpilibj facts the library's numbers and failure handling rest on.
class StandinTest {
  @AfterEach
  void reset() {
    Bus.reset();
    Simulation.reset();
  }

  // The component stored for value, in 1/4096 steps: before 2024, and from
  // 2024 (which keeps a NaN).
  @ParameterizedTest(name = "{0}")
  @CsvSource({
    "0, 1, 0", "0.6, 2458, 2458", "0.5, 2049, 2048", "0.99999, 4096, 4096", "1, 4096, 4096",
    "2, 4096, 4096", "Infinity, 4096, 4096", "-0.0001, 0, 0", "-1, 0, 0", "-Infinity, 0, 0",
    "NaN, 0, NaN",
  })
  void colorRoundsAsTheSeasonsWpilibjDoes(double value, double midpoint, double ceiling) {
    assertEquals(WpilibSeason.byRounding(midpoint, ceiling) / 4096.0,
        new Color(value, value, value).red);
  }

  @Test
  void failedReadLeavesZerosAndCountBelowOneThrows() {
    I2C channel = new I2C(Ports.kPort0, 0x52);
    byte[] buffer = {0x55, 0x55, 0x55};
    assertTrue(channel.read(0x0A, 2, buffer));
    assertArrayEquals(new byte[] {0, 0, 0x55}, buffer);
    assertThrows(BoundaryException.class, () -> channel.read(0x0A, 0, buffer));
    assertThrows(IllegalArgumentException.class, () -> channel.read(0x0A, 4, buffer));
  }

  @Test
  void simulatedDevicesAreGrantedOnlyWhenEnabled() {
    assertNull(SimDevice.create("x", 1, 82));
    Simulation.setEnabled(true);
    Simulation.setRefusedValueName("Red");
    SimDevice device = SimDevice.create("x", 1, 82);
    assertEquals("x[1,82]", Simulation.deviceNames().get(0));
    // Values made as the library makes them, in the form this season's wpilibj has.
    assertNull(SimInputs.createDouble(device, "Red"));
    SimDouble blue = SimInputs.createDouble(device, "Blue");
    assertEquals(0.0, blue.get());
    assertTrue(Simulation.set("x[1,82]", "Blue", 2.5));
    assertEquals(2.5, blue.get());
    assertEquals(Simulation.kInput, Simulation.values("x[1,82]").get(0).direction);

    // What the platform's call throws comes through as it is, not wrapped by
    // the run-time lookup.
    IllegalStateException failure = new IllegalStateException("simulator gone");
    Simulation.setValueFailure(failure);
    assertSame(failure, assertThrows(IllegalStateException.class,
        () -> SimInputs.createDouble(device, "Green")));
  }
}
