package org.wpilib.hardware.hal.util;

/** Test stand-in for the platform's exception for a value out of its bounds (WPILib 2027). */
public class BoundaryException extends RuntimeException {
  private static final long serialVersionUID = 1L;

  /** An exception with message. */
  public BoundaryException(String message) {
    super(message);
  }
}
