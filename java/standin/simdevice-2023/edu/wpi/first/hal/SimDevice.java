package edu.wpi.first.hal;

import com.zoven.standin.Simulation;

/**
 * Test stand-in for wpilibj 2023's simulated device (the same to 2026):
 * create() gives null when no device is granted, createDouble() null when the
 * value is not created. Values take a direction; the readonly flag is gone.
 */
public class SimDevice implements AutoCloseable {
  /** Which side sets a value, from the robot program's point of view. */
  public enum Direction {
    kInput(Simulation.kInput),
    kOutput(Simulation.kOutput),
    kBidir(Simulation.kBidir);

    /** The platform's code for the direction. */
    public final int m_value;

    Direction(int value) {
      m_value = value;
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
    int handle = Simulation.createDouble(m_handle, name, direction.m_value, initialValue);
    return handle <= 0 ? null : new SimDouble(handle);
  }
}
