package com.zoven.tincta;

import org.wpilib.hardware.bus.I2C;

// The controller's two I2C ports as the tests name them, whatever the
// season calls them: Systemcore's PORT_0 and PORT_1 (2027).
final class Ports {
  private Ports() {}

  /** Port value 0: PORT_0. */
  static final I2C.Port kPort0 = I2C.Port.PORT_0;
  /** Port value 1: PORT_1. */
  static final I2C.Port kPort1 = I2C.Port.PORT_1;
}
