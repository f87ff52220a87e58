package com.zoven.tincta;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.zoven.standin.Bus;
import com.zoven.standin.Reports;
import com.zoven.standin.Simulation;
import com.zoven.tincta.Tincta.ColorMeasurementRate;
import com.zoven.tincta.Tincta.ColorResolution;
import com.zoven.tincta.Tincta.GainFactor;
import edu.wpi.first.hal.util.BoundaryException;
import edu.wpi.first.wpilibj.I2C;
import java.util.List;
import java.util.stream.Collectors;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

class LifecycleTest extends SensorTestBase {
  static final List<String> kStartUp = List.of(
      "read 06 1: c2",
      "write 00: 07", "write 01: 1e", "write 02: 20", "write 03: 1c", "write 04: 12",
      "write 05: 01",
      "read 07 1: 20");

  @Test
  void identifiedChipIsConfiguredAndItsResetFlagCleared() {
    Tincta sensor = open(kPort);
    assertEquals(kStartUp, chip.transferLines());
    assertEquals(List.of(), Reports.get());
    assertEquals(0, chip.register(0x07) & Tincta.kResetFlag);
    assertTrue(sensor.isConnected());
  }

  @ParameterizedTest(name = "identity {0}")
  @CsvSource({"195, read 06 1: c3", "0, read 06 1: 00"})
  void foreignDeviceIsReportedAndLeftAlone(int id, String identityRead) {
    chip.setDeviceId(id);
    open(kPort);
    assertEquals(List.of(identityRead), chip.transferLines());
    assertEquals(List.of(Tincta.kUnknownDeviceMessage), Reports.errorTexts());
  }

  @Test
  void missingDeviceIsReportedOnceWithoutTrace() {
    chip.setAbsent(true);
    Tincta sensor = open(kPort);
    assertEquals(List.of("read 06 1: failed"), chip.transferLines());
    assertEquals(1, Reports.get().size());
    assertTrue(Reports.get().get(0).error);
    assertEquals(Tincta.kNotFoundMessage, Reports.get().get(0).text);
    assertFalse(Reports.get().get(0).printTrace);
    assertFalse(sensor.isConnected());
  }

  @Test
  void channelThatCannotOpenIsReportedAndReadsNothing() {
    Bus.setOpenFailure(I2C.Port.kMXP.value, new BoundaryException("MXP pins in use"));
    Tincta sensor = open(I2C.Port.kMXP);
    assertEquals(List.of(Tincta.kNotFoundMessage), Reports.errorTexts());
    assertEquals(new Tincta.RawColor(0, 0, 0, 0), sensor.getRawColor());
    assertEquals(0, sensor.getProximity());
    assertFalse(sensor.hasReset());
    assertFalse(sensor.isConnected());
    assertFalse(sensor.reinitialize());
    sensor.setGain(GainFactor.k1x);
    sensor.close();
  }

  @Test
  void channelThatCannotOpenStillSimulates() {
    Bus.setOpenFailure(kPort.value, new IllegalStateException("port busy"));
    Tincta sensor = openSimulated(kPort);
    setSimulated(kPort, Tincta.kSimRedName, 7);
    assertEquals(7, sensor.getRawColor().red);
    assertEquals(List.of(), Reports.get());
  }

  @Test
  void simulationCreatesFiveValuesAndLeavesTheBusAlone() {
    Tincta sensor = openSimulated(kPort);
    List<Simulation.Value> values = Simulation.values(simDeviceName(kPort));
    assertEquals(List.of("Red", "Green", "Blue", "IR", "Proximity"),
        values.stream().map(v -> v.name).collect(Collectors.toList()));
    for (Simulation.Value value : values) {
      assertFalse(value.readonly, value.name);
      assertEquals(0.0, value.value, value.name);
    }
    assertFalse(sensor.hasReset());
    assertTrue(sensor.isConnected());
    assertTrue(sensor.reinitialize());
    assertEquals(List.of(), chip.transfers());
  }

  @Test
  void portsAskForDevicesByIndex() {
    Simulation.setEnabled(true);
    open(I2C.Port.kOnboard);
    open(I2C.Port.kMXP);
    assertEquals(List.of("ZOVEN Tincta[0,82]", "ZOVEN Tincta[1,82]"), Simulation.deviceNames());
  }

  @Test
  void closeReleasesTheSimulatedDeviceOnce() {
    Tincta simulated = openSimulated(kPort);
    simulated.close();
    simulated.close();
    assertEquals(1, Simulation.freeCount());
    assertEquals(List.of(), Simulation.deviceNames());

    Simulation.setEnabled(false);
    open(I2C.Port.kMXP).close();
    assertEquals(1, Simulation.freeCount());
  }

  @ParameterizedTest(name = "status {0}")
  @CsvSource({"0x20, true", "0xFF, true", "0xDF, false", "0x00, false"})
  void hasResetReadsBitFive(String status, boolean expected) {
    Tincta sensor = openConfigured();
    chip.setRegisters(0x07, Integer.decode(status));
    assertEquals(expected, sensor.hasReset());
    assertEquals(List.of("read 07 1: " + TransferLog.hex(Integer.decode(status))),
        chip.transferLines());
  }

  @Test
  void failedStatusReadIsNoReset() {
    Tincta sensor = openConfigured();
    chip.setRegisters(0x07, 0x20);
    chip.failNextTransfers(1);
    assertFalse(sensor.hasReset());
  }

  @Test
  void connectedFollowsTheLastTransfer() {
    Tincta sensor = openConfigured();
    chip.failNextTransfers(1);
    sensor.getRawColor();
    assertFalse(sensor.isConnected());
    sensor.getProximity();
    assertTrue(sensor.isConnected());
    chip.setFailWrites(true);
    sensor.setGain(GainFactor.k1x);
    assertFalse(sensor.isConnected());
  }

  @Test
  void reinitializeRestoresTheSettingsLastWritten() {
    Tincta sensor = openConfigured();
    sensor.setGain(GainFactor.k18x);
    sensor.configureColorSensor(ColorResolution.k16bit, ColorMeasurementRate.k25ms);
    chip.setFailWrites(true);
    sensor.setGain(GainFactor.k1x);  // not taken by the chip, so not remembered
    chip.setFailWrites(false);

    chip.powerOnReset();
    assertTrue(sensor.hasReset());
    chip.clearTransfers();
    assertTrue(sensor.reinitialize());
    assertEquals(List.of(
        "read 06 1: c2",
        "write 00: 07", "write 01: 1e", "write 02: 20", "write 03: 1c", "write 04: 40",
        "write 05: 04",
        "read 07 1: 00"), chip.transferLines());
    assertEquals(List.of(), Reports.get());
  }

  @Test
  void reinitializeReportsAMissingChipAndFailedWrites() {
    Tincta sensor = openConfigured();
    chip.setAbsent(true);
    assertFalse(sensor.reinitialize());
    assertEquals(List.of("read 06 1: failed"), chip.transferLines());
    assertEquals(List.of(Tincta.kNotFoundMessage), Reports.errorTexts());

    chip.setAbsent(false);
    chip.setFailWrites(true);
    assertFalse(sensor.reinitialize());
  }
}
