package com.zoven.tincta;

import org.wpilib.hardware.hal.SimDevice;
import org.wpilib.hardware.hal.SimDouble;

// A simulated value that the simulator sets and the robot program reads:
// WPILib 2027 has one form, with the direction spelt SimDevice.Direction.INPUT.
final class SimInputs {
  private SimInputs() {}

  /**
   * A value named name on device, starting at 0, that the simulator sets;
   * null when the platform does not create it. What the platform's call
   * throws is thrown unchanged.
   */
  static SimDouble createDouble(SimDevice device, String name) {
    return device.createDouble(name, SimDevice.Direction.INPUT, 0.0);
  }
}
