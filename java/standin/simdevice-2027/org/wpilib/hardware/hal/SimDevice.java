package org.wpilib.hardware.hal;

import com.zoven.standin.Simulation;

/**
 * Test stand-in for WPILib 2027's simulated device (org.wpilib): create()
 * gives null when no device is granted, createDouble() null when the value
 * is not created. Values take a direction, now spelt INPUT, OUTPUT and
 * BIDIR, whose code is in {@code value}.
 */
public class SimDevice implements AutoCloseable {
  /** Which side sets a value, from the robot program's point of view. */
  public enum Direction {
    INPUT(Simulation.kInput),
    OUTPUT(Simulation.kOutput),
    BIDIR(Simulation.kBidir);

    /** The platform's code for the direction. */
    public final int value;

    Direction(int value) {
      this.value = value;
    }
  }

  private final int m_handle;

  /** The device named name, or null when none is granted. */
  public static SimDevice create(String name) {
    int handle = Simulation.createDevice(name);
    return handle <= 0 ? null : new SimDevice(handle);
  }

  /** The device named "name[index]", or null. */
  public static SimDevice create(String name, int index) {
    return create(name + "[" + index + "]");
  }

  /** The device named "name[index,channel]", or null. */
  public static SimDevice create(String name, int index, int channel) {
    return create(name + "[" + index + "," + channel + "]");
  }

  /** Wrap a handle. */
  public SimDevice(int handle) {
    m_handle = handle;
  }

  @Override
  public void close() {
    Simulation.freeDevice(m_handle);
  }

  /** The platform's handle. */
  public int getNativeHandle() {
    return m_handle;
  }

  /** A double value on this device, or null when the platform does not create it. */
  public SimDouble createDouble(String name, Direction direction, double initialValue) {
    int handle = Simulation.createDouble(m_handle, name, direction.value, initialValue);
    return handle <= 0 ? null : new SimDouble(handle);
  }
}
