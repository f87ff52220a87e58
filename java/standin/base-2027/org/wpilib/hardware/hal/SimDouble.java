package org.wpilib.hardware.hal;

import com.zoven.standin.Simulation;

/** Test stand-in for the platform's simulated double (WPILib 2027). */
public class SimDouble extends SimValue {
  /** Wrap a handle. */
  public SimDouble(int handle) {
    super(handle);
  }

  /** The value; 0.0 once its device is freed. */
  public double get() {
    return Simulation.getDouble(m_handle);
  }

  /** Set the value. */
  public void set(double value) {
    Simulation.setDouble(m_handle, value);
  }
}
