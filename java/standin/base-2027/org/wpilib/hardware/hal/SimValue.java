package org.wpilib.hardware.hal;

/** Test stand-in for the platform's simulated value handle (WPILib 2027). */
public class SimValue {
  protected final int m_handle;

  /** Wrap a handle. */
  public SimValue(int handle) {
    m_handle = handle;
  }

  /** The platform's handle. */
  public int getNativeHandle() {
    return m_handle;
  }
}
