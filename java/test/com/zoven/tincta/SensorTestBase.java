package com.zoven.tincta;

import com.zoven.standin.Bus;
import com.zoven.standin.Reports;
import com.zoven.standin.Simulation;
import edu.wpi.first.wpilibj.I2C;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;

/**
 * A chip model attached at the sensor's address on the onboard port, a clean
 * stand-in (no reports, no simulated devices) before each test, and every
 * sensor a test opens closed after it.
 */
abstract class SensorTestBase {
  static final I2C.Port kPort = Ports.kPort0;

  ChipModel chip;
  private final List<Tincta> m_sensors = new ArrayList<>();

  @BeforeEach
  void attachChip() {
    Bus.reset();
    Reports.clear();
    Simulation.reset();
    chip = new ChipModel();
    Bus.attach(kPort.value, Tincta.kAddress, chip);
  }

  @AfterEach
  void closeSensors() {
    for (Tincta sensor : m_sensors) {
      sensor.close();
    }
    m_sensors.clear();
    Bus.reset();
    Simulation.reset();
  }

  /**
   * The writes of start-up, and of a restore, with these settings: main
   * control, then each configuration group's register in table order.
   */
  static List<String> configurationWrites(Tincta.Settings settings) {
    List<String> writes = new ArrayList<>();
    writes.add("write 00: " + TransferLog.hex(Tincta.kMainControlOn));
    for (Tincta.ConfigGroup group : Tincta.kConfigGroups) {
      writes.add("write " + TransferLog.hex(group.register) + ": "
          + TransferLog.hex(group.encode(settings)));
    }
    return writes;
  }

  /** A sensor on port, closed after the test. */
  Tincta open(I2C.Port port) {
    return keep(new Tincta(port));
  }

  /** sensor, closed after the test. */
  Tincta keep(Tincta sensor) {
    m_sensors.add(sensor);
    return sensor;
  }

  /** A sensor on the chip's port, with the construction's transfers forgotten. */
  Tincta openConfigured() {
    Tincta sensor = open(kPort);
    chip.clearTransfers();
    return sensor;
  }

  /** A sensor in simulation mode on port, with its device's name. */
  Tincta openSimulated(I2C.Port port) {
    Simulation.setEnabled(true);
    return open(port);
  }

  static String simDeviceName(I2C.Port port) {
    return Tincta.kSimDeviceName + "[" + port.value + "," + Tincta.kAddress + "]";
  }

  static void setSimulated(I2C.Port port, String value, double content) {
    if (!Simulation.set(simDeviceName(port), value, content)) {
      throw new IllegalStateException("no simulated value " + value);
    }
  }
}
