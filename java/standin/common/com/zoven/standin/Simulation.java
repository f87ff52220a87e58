package com.zoven.standin;

import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * The stand-in's simulated devices: whether devices are granted, values it
 * refuses to create, and a simulator's view of the values. Handles start at 1
 * and are never reused; 0 means none, as the platform's do.
 */
public final class Simulation {
  private Simulation() {}

  /**
   * Direction codes, from the robot program's side, as the platform's C
   * interface has them in every season: 2020's readonly flag is kOutput when
   * true and kInput when false.
   */
  public static final int kInput = 0;
  /** The robot program sets the value; the simulator only shows it. */
  public static final int kOutput = 1;
  /** Either side sets the value. */
  public static final int kBidir = 2;

  /** A value of a simulated device as a simulator sees it. */
  public static final class Value {
    /** The value's name. */
    public final String name;
    /** The direction it was created with: kInput, kOutput or kBidir. */
    public final int direction;
    /** Its current content. */
    public double value;

    Value(String name, int direction, double value) {
      this.name = name;
      this.direction = direction;
      this.value = value;
    }
  }

  private static final class Device {
    final String name;
    final Map<String, Integer> valueHandles = new LinkedHashMap<>();
    boolean freed;

    Device(String name) {
      this.name = name;
    }
  }

  private static boolean s_enabled;
  private static String s_refusedValueName = "";
  private static RuntimeException s_valueFailure;
  private static int s_nextHandle = 1;
  private static int s_freeCount;
  private static final Map<Integer, Device> s_devices = new LinkedHashMap<>();
  private static final Map<Integer, Value> s_values = new LinkedHashMap<>();

  /** Whether devices are granted; off by default, as on a robot controller. */
  public static synchronized void setEnabled(boolean enabled) {
    s_enabled = enabled;
  }

  /** Refuse (create as none) every value named name from now on; "" refuses none. */
  public static synchronized void setRefusedValueName(String name) {
    s_refusedValueName = name;
  }

  /** Make every value creation from now on throw failure (null: create normally). */
  public static synchronized void setValueFailure(RuntimeException failure) {
    s_valueFailure = failure;
  }

  /** Forget every device and value, refuse and fail nothing, grant no devices. */
  public static synchronized void reset() {
    s_enabled = false;
    s_refusedValueName = "";
    s_valueFailure = null;
    s_devices.clear();
    s_values.clear();
    s_freeCount = 0;
  }

  /** How many devices were freed since the last reset. */
  public static synchronized int freeCount() {
    return s_freeCount;
  }

  /** The names of the live devices, in creation order. */
  public static synchronized List<String> deviceNames() {
    List<String> names = new ArrayList<>();
    for (Device device : s_devices.values()) {
      if (!device.freed) {
        names.add(device.name);
      }
    }
    return names;
  }

  /** The values of the live device named deviceName in creation order; empty when none. */
  public static synchronized List<Value> values(String deviceName) {
    List<Value> values = new ArrayList<>();
    Device device = find(deviceName);
    if (device != null) {
      for (int handle : device.valueHandles.values()) {
        values.add(s_values.get(handle));
      }
    }
    return values;
  }

  /** Set a value as a simulator would; false when no live device has such a value. */
  public static synchronized boolean set(String deviceName, String valueName, double value) {
    Device device = find(deviceName);
    Integer handle = device == null ? null : device.valueHandles.get(valueName);
    if (handle == null) {
      return false;
    }
    s_values.get(handle).value = value;
    return true;
  }

  private static Device find(String name) {
    for (Device device : s_devices.values()) {
      if (!device.freed && device.name.equals(name)) {
        return device;
      }
    }
    return null;
  }

  // Used by the hal stand-in classes only.

  /** A new device's handle, or 0 when none is granted or the name is taken. */
  public static synchronized int createDevice(String name) {
    if (!s_enabled || name == null || find(name) != null) {
      return 0;
    }
    int handle = s_nextHandle++;
    s_devices.put(handle, new Device(name));
    return handle;
  }

  /** Free a device and its values; a freed or unknown handle is ignored. */
  public static synchronized void freeDevice(int handle) {
    Device device = s_devices.get(handle);
    if (device == null || device.freed) {
      return;
    }
    device.freed = true;
    s_freeCount++;
    for (int valueHandle : device.valueHandles.values()) {
      s_values.remove(valueHandle);
    }
  }

  /**
   * A new double value's handle, or 0 for a bad device, a duplicate or a
   * refused name; throws the failure set by setValueFailure.
   */
  public static synchronized int createDouble(int deviceHandle, String name, int direction,
      double initialValue) {
    if (s_valueFailure != null) {
      throw s_valueFailure;
    }
    Device device = s_devices.get(deviceHandle);
    if (device == null || device.freed || name == null || device.valueHandles.containsKey(name)
        || name.equals(s_refusedValueName)) {
      return 0;
    }
    int handle = s_nextHandle++;
    device.valueHandles.put(name, handle);
    s_values.put(handle, new Value(name, direction, initialValue));
    return handle;
  }

  /** The value behind handle; 0.0 for an unknown handle. */
  public static synchronized double getDouble(int handle) {
    Value value = s_values.get(handle);
    return value == null ? 0.0 : value.value;
  }

  /** Set the value behind handle; an unknown handle is ignored. */
  public static synchronized void setDouble(int handle, double newValue) {
    Value value = s_values.get(handle);
    if (value != null) {
      value.value = newValue;
    }
  }
}
