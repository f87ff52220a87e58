package com.zoven.tincta;

import edu.wpi.first.wpilibj.I2C;
import java.util.HashMap;
import java.util.Map;
import java.util.Objects;
import java.util.function.BooleanSupplier;

/**
 * An 8-channel I2C switch (a multiplexer at 0x70 to 0x77), so that several
 * sensors, each at the fixed address 0x52, share one I2C port: build each
 * sensor with {@link Tincta#Tincta(I2CMux, int)} on its own channel.
 *
 * <p>The switch routes the bus to the channels set in a one-byte mask,
 * written with no register address. Before a sensor's transfer the
 * multiplexer writes that sensor's channel alone, unless it is the one it
 * last selected; the selection and the transfer happen under this object's
 * one lock, so no other sensor on it, on whichever thread, can come between
 * them. Any failed transfer through it forgets the selection: after a power
 * glitch, which closes every channel, the next transfer fails (nothing
 * answers, nothing is read) and the one after selects again. A reading
 * therefore never comes from another channel's sensor.
 *
 * <p>Objects for the same port and address share that lock and selection,
 * so two parts of a program that each build one for the same switch cannot
 * come between each other's transfers either. Nothing goes on the bus until a
 * sensor does.
 */
public class I2CMux implements AutoCloseable {
  /** The switch's address with its address pins low. */
  public static final int kDefaultAddress = 0x70;
  /** The lowest address the switch can be strapped to. */
  public static final int kFirstAddress = 0x70;
  /** The highest address the switch can be strapped to. */
  public static final int kLastAddress = 0x77;
  /** Channels on the switch, numbered 0 to kChannelCount - 1. */
  public static final int kChannelCount = 8;

  private static final int kNone = -1;

  // What one physical switch has, whichever objects stand for it: its lock,
  // which spans a sensor's select and transfer, and the channel it was last
  // set to (kNone when unknown), guarded by itself.
  private static final class Switch {
    int selected = kNone;
  }

  // By port and address; at most 2 x 8 entries, kept for the program's life.
  private static final Map<Long, Switch> s_switches = new HashMap<>();

  private static Switch switchAt(I2C.Port port, int address) {
    synchronized (s_switches) {
      return s_switches.computeIfAbsent(((long) port.value << 8) | address, k -> new Switch());
    }
  }

  private final I2C.Port m_port;
  private final int m_address;
  private final Switch m_switch;
  // Null when the platform refused the channel or after close(); every select
  // then fails. Guarded by m_switch.
  private I2C m_i2c;

  /** The switch at kDefaultAddress (0x70) on port. */
  public I2CMux(I2C.Port port) {
    this(port, kDefaultAddress);
  }

  /**
   * The switch at address on port.
   *
   * @throws IllegalArgumentException when address is outside 0x70 to 0x77
   * @throws NullPointerException when port is null
   */
  public I2CMux(I2C.Port port, int address) {
    m_port = Objects.requireNonNull(port, "port");
    if (address < kFirstAddress || address > kLastAddress) {
      // The text every language gives.
      throw new IllegalArgumentException("I2CMux: address " + address
          + " is outside the multiplexer's range 0x70 to 0x77 (112 to 119)");
    }
    m_address = address;
    m_switch = switchAt(port, address);
    I2C channel;
    try {
      channel = new I2C(port, address);
    } catch (RuntimeException e) {
      // As a sensor's channel: the switch then never answers, which its sensors report.
      channel = null;
    }
    synchronized (m_switch) {
      m_i2c = channel;
      // Whatever an earlier object set, the switch may have lost since.
      m_switch.selected = kNone;
    }
  }

  /** The port the switch is on. */
  public I2C.Port getPort() {
    return m_port;
  }

  /** The switch's address, 0x70 to 0x77. */
  public int getAddress() {
    return m_address;
  }

  /** Release the switch's channel; later transfers of its sensors fail. */
  @Override
  public void close() {
    synchronized (m_switch) {
      if (m_i2c != null) {
        try {
          m_i2c.close();
        } catch (RuntimeException e) {
          // Nothing is left to release; the channel is dropped either way.
        }
        m_i2c = null;
      }
    }
  }

  /** The mask that opens channel alone. */
  static int maskOf(int channel) {
    return 1 << channel;
  }

  /** Throws unless channel is one of the switch's, 0 to 7. */
  static int checkChannel(int channel) {
    if (channel < 0 || channel >= kChannelCount) {
      throw new IllegalArgumentException("Tincta: multiplexer channel " + channel
          + " is outside the range 0 to 7");
    }
    return channel;
  }

  /**
   * Run transfer (true when it failed) with channel selected, as one step.
   * True when the select or the transfer failed; either forgets the
   * selection. A failed select skips the transfer.
   */
  boolean transfer(int channel, BooleanSupplier transfer) {
    synchronized (m_switch) {
      if (m_switch.selected != channel) {
        if (select(channel)) {
          m_switch.selected = kNone;
          return true;
        }
        m_switch.selected = channel;
      }
      final boolean failed = transfer.getAsBoolean();
      if (failed) {
        m_switch.selected = kNone;
      }
      return failed;
    }
  }

  // The one-byte mask, with no register address; true when it failed.
  private boolean select(int channel) {
    if (m_i2c == null) {
      return true;
    }
    try {
      return m_i2c.writeBulk(new byte[] {(byte) maskOf(channel)}, 1);
    } catch (RuntimeException e) {
      return true;
    }
  }
}
