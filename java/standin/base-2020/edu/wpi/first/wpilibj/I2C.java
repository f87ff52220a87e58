package edu.wpi.first.wpilibj;

import com.zoven.standin.Bus;
import edu.wpi.first.hal.util.BoundaryException;
import java.util.Objects;

/**
 * Test stand-in for wpilibj 2020's I2C channel: the members the library
 * uses, with the platform's signatures and outcomes (true means the transfer
 * failed; a failed read leaves zeros; a count below 1 throws), over the
 * in-process devices of {@link Bus}.
 */
public class I2C implements AutoCloseable {
  /** The controller's I2C ports. */
  public enum Port {
    kOnboard(0),
    kMXP(1);

    /** The port's number. */
    public final int value;

    Port(int value) {
      this.value = value;
    }
  }

  private final int m_port;
  private final int m_deviceAddress;

  /** Open a channel to deviceAddress on port; throws what the platform throws. */
  public I2C(Port port, int deviceAddress) {
    Bus.open(port.value);
    m_port = port.value;
    m_deviceAddress = deviceAddress;
  }

  @Override
  public void close() {}

  /** Write one byte to a register; true when the transfer failed. */
  public synchronized boolean write(int registerAddress, int data) {
    return Bus.write(m_port, m_deviceAddress, registerAddress, data);
  }

  /** Read count bytes from registerAddress onward into buffer; true when the transfer failed. */
  public boolean read(int registerAddress, int count, byte[] buffer) {
    checkReadArguments(buffer, count);
    synchronized (this) {
      return Bus.read(m_port, m_deviceAddress, registerAddress, count, buffer);
    }
  }

  /** Write data with no register address (as a switch takes its mask); true when it failed. */
  public synchronized boolean writeBulk(byte[] data) {
    return writeBulk(data, data.length);
  }

  /** Write data[0..size) with no register address; true when the transfer failed. */
  public synchronized boolean writeBulk(byte[] data, int size) {
    if (data.length < size) {
      throw new IllegalArgumentException("buffer is too small, must be at least " + size);
    }
    return Bus.writeBulk(m_port, m_deviceAddress, data, size);
  }

  /** Read count bytes with no register address into buffer; true when the transfer failed. */
  public boolean readOnly(byte[] buffer, int count) {
    checkReadArguments(buffer, count);
    synchronized (this) {
      return Bus.readOnly(m_port, m_deviceAddress, count, buffer);
    }
  }

  // A read's buffer and count, checked as WPILib checks them, before any transfer.
  private static void checkReadArguments(byte[] buffer, int count) {
    Objects.requireNonNull(buffer, "buffer");
    if (count < 1) {
      throw new BoundaryException("Value must be at least 1, " + count + " given");
    }
    if (buffer.length < count) {
      throw new IllegalArgumentException("buffer is too small, must be at least " + count);
    }
  }
}
