package com.zoven.tincta;

import edu.wpi.first.hal.SimDevice;
import edu.wpi.first.hal.SimDouble;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;

// A simulated value that the simulator sets and the robot program reads.
// wpilibj names that direction differently by season: 2020 has only
// SimDevice.createDouble(String, boolean readonly, double); 2021 adds
// createDouble(String, SimDevice.Direction, double) and deprecates the
// boolean form; 2023 removes it. The form is looked up once, at run time, so
// that one jar serves every season; where both exist, Direction wins.
final class SimInputs {
  private SimInputs() {}

  // Null when this wpilibj has neither form: values are then never created.
  private static final Method kCreateDouble;
  // SimDevice.Direction.kInput, or false (not read-only) for the boolean form.
  private static final Object kInput;

  static {
    Method method = null;
    Object input = null;
    try {
      Class<?> direction = Class.forName("edu.wpi.first.hal.SimDevice$Direction", true,
          SimDevice.class.getClassLoader());
      method = SimDevice.class.getMethod("createDouble", String.class, direction, double.class);
      input = direction.getField("kInput").get(null);
    } catch (ReflectiveOperationException | LinkageError noDirection) {
      try {
        method = SimDevice.class.getMethod("createDouble", String.class, boolean.class,
            double.class);
        input = Boolean.FALSE;
      } catch (NoSuchMethodException noFlag) {
        method = null;
      }
    }
    kCreateDouble = method;
    kInput = input;
  }

  /**
   * A value named name on device, starting at 0, that the simulator sets;
   * null when the platform does not create it. What the platform's own call
   * throws is thrown unchanged.
   */
  static SimDouble createDouble(SimDevice device, String name) {
    if (kCreateDouble == null) {
      return null;
    }
    try {
      return (SimDouble) kCreateDouble.invoke(device, name, kInput, 0.0);
    } catch (InvocationTargetException e) {
      Throwable cause = e.getCause();
      if (cause instanceof RuntimeException) {
        throw (RuntimeException) cause;
      }
      if (cause instanceof Error) {
        throw (Error) cause;
      }
      return null;
    } catch (IllegalAccessException e) {
      return null;
    }
  }
}
