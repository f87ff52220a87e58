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
import com.zoven.tincta.Tincta.LEDCurrent;
import com.zoven.tincta.Tincta.LEDPulseFrequency;
import com.zoven.tincta.Tincta.ProximityMeasurementRate;
import com.zoven.tincta.Tincta.ProximityResolution;
import edu.wpi.first.hal.util.BoundaryException;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Collectors;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

class LifecycleTest extends SensorTestBase {
  @Test
  void identifiedChipIsConfiguredAndItsResetFlagCleared() {
    Tincta sensor = open(kPort);
    List<String> startUp = new ArrayList<>();
    startUp.add("read 06 1: c2");
    startUp.addAll(configurationWrites(Tincta.Settings.kDefaults));
    startUp.add("read 07 1: 20");
    assertEquals(startUp, chip.transferLines());
    assertEquals(List.of(), Reports.get());
    assertEquals(0, chip.register(0x07) & Tincta.kStatusResetFlag);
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
    Bus.setOpenFailure(Ports.kPort1.value, new BoundaryException("MXP pins in use"));
    Tincta sensor = open(Ports.kPort1);
    assertEquals(List.of(Tincta.kNotFoundMessage), Reports.errorTexts());
    assertEquals(new Tincta.RawColor(0, 0, 0, 0), sensor.getRawColor());
    assertEquals(0, sensor.getProximity());
    assertFalse(sensor.hasReset());
    assertFalse(sensor.isConnected());
    assertFalse(sensor.reinitialize());
    assertEquals(1, Reports.get().size());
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
      assertEquals(Simulation.kInput, value.direction, value.name);
      assertEquals(0.0, value.value, value.name);
    }
    assertFalse(sensor.hasReset());
    assertTrue(sensor.isConnected());
    assertTrue(sensor.reinitialize());
    Tincta.Snapshot dark = new Tincta.Snapshot(new Tincta.RawColor(0, 0, 0, 0), 0);
    assertEquals(new Tincta.StatusSnapshot(0, dark), sensor.getStatusSnapshot().orElseThrow());
    assertEquals(List.of(), chip.transfers());
  }

  @Test
  void portsAskForDevicesByIndex() {
    Simulation.setEnabled(true);
    open(Ports.kPort0);
    open(Ports.kPort1);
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
    open(Ports.kPort1).close();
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
    chip.setAbsent(true);
    Tincta sensor = open(kPort);
    assertFalse(sensor.isConnected(), "nothing has answered yet");
    chip.setAbsent(false);
    sensor.getProximity();
    assertTrue(sensor.isConnected());
    chip.failNextTransfers(1);
    sensor.getRawColor();
    assertFalse(sensor.isConnected());
    sensor.setGain(GainFactor.k1x);
    assertTrue(sensor.isConnected());
    chip.setFailWrites(true);
    sensor.setGain(GainFactor.k1x);
    assertFalse(sensor.isConnected());
  }

  @Test
  void simulationIsConnectedAndRemembersWhatTheBusRefused() {
    chip.setAbsent(true);
    Tincta sensor = openSimulated(kPort);
    sensor.setGain(GainFactor.k9x);
    assertTrue(sensor.isConnected());
    assertEquals(GainFactor.k9x, sensor.getSettings().gain);
  }

  @Test
  void settingsAreRememberedOnlyOnceTheirWriteSucceeded() {
    Tincta sensor = openConfigured();
    assertEquals(Tincta.Settings.kDefaults, sensor.getSettings());
    sensor.setGain(GainFactor.k18x);
    chip.failNextTransfers(1);
    sensor.configureProximitySensorLED(LEDPulseFrequency.k90kHz, LEDCurrent.kPulse25mA, 7);
    chip.setFailWrites(true);
    sensor.configureColorSensor(ColorResolution.k16bit, ColorMeasurementRate.k25ms);
    Tincta.Settings settings = sensor.getSettings();
    assertEquals(GainFactor.k18x, settings.gain);
    assertEquals(LEDPulseFrequency.k60kHz, settings.ledFrequency, "its write failed");
    assertEquals(7, settings.ledPulses, "its own write succeeded");
    assertEquals(ColorResolution.k19bit, settings.colorResolution);
  }

  @Test
  void reinitializeRestoresTheSettingsLastWritten() {
    Tincta sensor = openConfigured();
    sensor.setGain(GainFactor.k18x);
    sensor.configureColorSensor(ColorResolution.k16bit, ColorMeasurementRate.k25ms);
    sensor.configureProximitySensor(ProximityResolution.k9bit, ProximityMeasurementRate.k200ms);
    sensor.configureProximitySensorLED(LEDPulseFrequency.k90kHz, LEDCurrent.kPulse25mA, 7);
    chip.setFailWrites(true);
    sensor.setGain(GainFactor.k1x);
    chip.setFailWrites(false);

    chip.powerOnReset();
    chip.clearTransfers();
    assertTrue(sensor.reinitialize());
    List<String> restore = new ArrayList<>();
    restore.add("read 06 2: c2 20");
    restore.addAll(configurationWrites(Tincta.Settings.kDefaults
        .withGain(GainFactor.k18x)
        .withColorRate(ColorResolution.k16bit, ColorMeasurementRate.k25ms)
        .withProximityRate(ProximityResolution.k9bit, ProximityMeasurementRate.k200ms)
        .withLED(LEDPulseFrequency.k90kHz, LEDCurrent.kPulse25mA)
        .withPulses(7)));
    assertEquals(restore, chip.transferLines());
    assertFalse(sensor.hasReset(), "the identity read cleared the flag");
    assertEquals(List.of(), Reports.get());
  }

  @ParameterizedTest(name = "{0}")
  @CsvSource({"absent chip, false, 194, false", "foreign chip, false, 195, false",
              "failed write, true, 194, true"})
  void reinitializeFailsQuietly(String name, boolean present, int id, boolean failWrites) {
    Tincta sensor = openConfigured();
    chip.setAbsent(!present && id == 194);
    chip.setDeviceId(id);
    chip.setFailWrites(failWrites);
    assertFalse(sensor.reinitialize());
    assertEquals(List.of(), Reports.get());
    if (!failWrites) {
      assertEquals(1, chip.transfers().size(), "no write after a failed identity check");
    }
  }

  @Test
  void statusSnapshotIsOneFifteenByteRead() {
    Tincta sensor = openConfigured();
    chip.setRawCounts(1, 2, 3, 4);
    chip.setProximity(5);
    chip.powerOnReset();
    chip.setRegisters(0x00, 0x07);
    Tincta.StatusSnapshot snapshot = sensor.getStatusSnapshot().orElseThrow();
    assertTrue(snapshot.resetFlag());
    assertEquals(new Tincta.Snapshot(new Tincta.RawColor(1, 2, 3, 4), 5), snapshot.snapshot);
    assertEquals("read 07 15: 20 05 00 04 00 00 02 00 00 03 00 00 01 00 00",
        chip.transferLines().get(0));
    assertFalse(sensor.hasReset());
    chip.setFailReads(true);
    assertTrue(sensor.getStatusSnapshot().isEmpty());
  }
}
