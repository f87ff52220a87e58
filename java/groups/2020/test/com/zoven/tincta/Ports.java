package com.zoven.tincta;

import edu.wpi.first.wpilibj.I2C;

// The controller's two I2C ports as the tests name them, whatever the
// season calls them: the roboRIO's onboard and MXP ports (2020 to 2026).
final class Ports {
  private Ports() {}

  /** Port value 0: kOnboard. */
  static final I2C.Port kPort0 = I2C.Port.kOnboard;
  /** Port value 1: kMXP. */
  static final I2C.Port kPort1 = I2C.Port.kMXP;
}
