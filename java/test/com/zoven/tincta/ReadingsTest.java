package com.zoven.tincta;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.zoven.standin.Simulation;
import com.zoven.tincta.Tincta.RawColor;
import com.zoven.tincta.Tincta.Snapshot;
import edu.wpi.first.wpilibj.util.Color;
import java.util.List;
import java.util.Optional;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

class ReadingsTest extends SensorTestBase {
  // wpilibj's Color stores (floor(4096 v) + 1) / 4096 for v in [0, 1) before
  // 2024, ceil(4096 v) / 4096 from 2024.
  static final double kStep = 1.0 / 4096;

  @Test
  void rawColorComesFromOneBlockRead() {
    Tincta sensor = openConfigured();
    chip.setRegisters(0x0A, 0x10, 0x27, 0x00, 0x20, 0x4E, 0x00, 0x30, 0x75, 0x00, 0x40, 0x9C, 0x00);
    assertEquals(new RawColor(40000, 20000, 30000, 10000), sensor.getRawColor());
    assertEquals(List.of("read 0a 12: 10 27 00 20 4e 00 30 75 00 40 9c 00"), chip.transferLines());
  }

  @Test
  void countsOfEighteenBitsAndMoreComeThroughWhole() {
    Tincta sensor = openConfigured();
    chip.setRawCounts(300000, 1048575, 262144, 524287);
    assertEquals(new RawColor(300000, 1048575, 262144, 524287), sensor.getRawColor());
    chip.setRegisters(0x0A, 0xFF, 0xFF, 0xFF);
    assertEquals(1048575.0, sensor.getIR());
  }

  @Test
  void failedReadsGiveZerosAndDarkness() {
    Tincta sensor = openConfigured();
    chip.setRawCounts(100, 200, 300, 400);
    chip.setProximity(500);
    chip.setFailReads(true);
    assertEquals(new RawColor(0, 0, 0, 0), sensor.getRawColor());
    assertEquals(new CIEColor(0.0, 0.0, 0.0), sensor.getCIEColor());
    assertEquals(new Color(0.0, 0.0, 0.0), sensor.getColor());
    assertEquals(WpilibSeason.byRounding(kStep, 0.0), sensor.getColor().red);
    assertEquals(0.0, sensor.getIR());
    assertEquals(0, sensor.getProximity());
    assertEquals(Optional.empty(), sensor.getSnapshot());
    assertFalse(sensor.isConnected());
  }

  // Counts, then the colour in 1/4096 steps before 2024 and from 2024.
  @ParameterizedTest(name = "counts {0} {1} {2}")
  @CsvSource({
    // v = 1/3: floor(1365.33) + 1 = ceil(1365.33) = 1366 steps
    "100, 100, 100, 1366, 1366, 1366, 1366, 1366, 1366",
    // 1.0 clamps to 1; 0 becomes one step before 2024 and stays 0 from 2024
    "500, 0, 0, 4096, 1, 1, 4096, 0, 0",
    // 0.6, 0.3, 0.1 of the sum
    "6000, 3000, 1000, 2458, 1229, 410, 2458, 1229, 410",
  })
  void colorIsNormalisedAndRoundedAsWpilibjDoes(long r, long g, long b, int red, int green,
      int blue, int redFrom2024, int greenFrom2024, int blueFrom2024) {
    Tincta sensor = openConfigured();
    chip.setRawCounts(r, g, b, 7);
    Color color = sensor.getColor();
    assertEquals(WpilibSeason.byRounding(red, redFrom2024) * kStep, color.red);
    assertEquals(WpilibSeason.byRounding(green, greenFrom2024) * kStep, color.green);
    assertEquals(WpilibSeason.byRounding(blue, blueFrom2024) * kStep, color.blue);
  }

  @Test
  void cieColorMapsUnnormalisedCounts() {
    Tincta sensor = openConfigured();
    chip.setRawCounts(1000, 1000, 1000, 0);
    CIEColor grey = sensor.getCIEColor();
    assertEquals(252.615458, grey.getX(), 5e-7);
    assertEquals(237.355529, grey.getY(), 5e-7);
    assertEquals(319.140475, grey.getZ(), 5e-7);
    chip.setRawCounts(0, 0, 1000, 0);
    CIEColor blue = sensor.getCIEColor();
    assertEquals(-84.950826, blue.getX(), 5e-7);
    assertEquals(-71.569905, blue.getY(), 5e-7);
    assertEquals(340.24948, blue.getZ(), 5e-7);
  }

  @Test
  void irAndProximityReadTheirOwnRegisters() {
    Tincta sensor = openConfigured();
    chip.setRegisters(0x08, 0xFF, 0xFF, 0x56, 0x34, 0xF2);
    assertEquals(0x23456, sensor.getIR());
    assertEquals(2047, sensor.getProximity());
    assertEquals(List.of("read 0a 3: 56 34 f2", "read 08 2: ff ff"), chip.transferLines());
  }

  @Test
  void snapshotIsOneFourteenByteRead() {
    Tincta sensor = openConfigured();
    chip.setRawCounts(40000, 20000, 30000, 10000);
    chip.setProximity(0x234);
    assertEquals(Optional.of(new Snapshot(new RawColor(40000, 20000, 30000, 10000), 0x234)),
        sensor.getSnapshot());
    assertEquals(List.of("read 08 14: 34 02 10 27 00 20 4e 00 30 75 00 40 9c 00"),
        chip.transferLines());
  }

  @Test
  void simulatedValuesBecomeCounts() {
    Tincta sensor = openSimulated(kPort);
    setSimulated(kPort, "Red", 100.9);
    setSimulated(kPort, "Green", -1.0);
    setSimulated(kPort, "Blue", 4294967296.0);
    setSimulated(kPort, "IR", 12.75);
    setSimulated(kPort, "Proximity", Double.NaN);
    assertEquals(new RawColor(100, 0, 4294967295L, 12), sensor.getRawColor());
    assertEquals(12.75, sensor.getIR());
    assertEquals(0, sensor.getProximity());
    setSimulated(kPort, "Proximity", 4294967295.5);
    assertEquals(Optional.of(new Snapshot(new RawColor(100, 0, 4294967295L, 12), 4294967295L)),
        sensor.getSnapshot());
    assertEquals(List.of(), chip.transfers());
  }

  @Test
  void simulatedDarknessIsTheDarkestColor() {
    Tincta sensor = openSimulated(kPort);
    setSimulated(kPort, "Red", 0.5);
    assertEquals(new Color(0.0, 0.0, 0.0), sensor.getColor());
  }

  @Test
  void missingSimulatedProximityIsReadFromTheBus() {
    Simulation.setRefusedValueName("Proximity");
    Tincta sensor = openSimulated(kPort);
    chip.setRegisters(0x00, 0x07);
    chip.setProximity(77);
    setSimulated(kPort, "Green", 5);
    assertEquals(77, sensor.getProximity());
    assertEquals(Optional.of(new Snapshot(new RawColor(0, 5, 0, 0), 77)), sensor.getSnapshot());
    assertEquals(List.of("read 08 2: 4d 00", "read 08 2: 4d 00"), chip.transferLines());
    chip.setFailReads(true);
    assertEquals(Optional.empty(), sensor.getSnapshot());
  }

  @Test
  void missingSimulatedInfraredReadsZero() {
    Simulation.setRefusedValueName("IR");
    Tincta sensor = openSimulated(kPort);
    assertEquals(0.0, sensor.getIR());
    assertEquals(0, sensor.getRawColor().ir);
    assertTrue(chip.transfers().isEmpty());
  }
}
