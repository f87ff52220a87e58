package com.zoven.tincta;

import com.zoven.standin.Bus;
import java.util.ArrayList;
import java.util.List;
import java.util.function.IntConsumer;

/**
 * A model of the 8-channel I2C switch for the Java tests, attached to the
 * stand-in's bus at its own address and, in front of the devices behind it,
 * at the address they share. As the switch: a one-byte write with no register
 * address sets the mask of open channels, a one-byte read with none returns
 * it; register-addressed transfers to it fail. A transfer to the shared
 * address reaches the devices on every open channel: none there, it fails
 * (no acknowledge); two or more answering at once is a bus conflict, which
 * fails too and is counted. A power glitch closes every channel; an absent
 * (unpowered) switch answers nothing and connects nothing.
 */
final class SwitchModel {
  private final Bus.Device[] m_devices = new Bus.Device[I2CMux.kChannelCount];
  private int m_mask;
  private boolean m_absent;
  private int m_conflicts;
  private final List<Integer> m_selects = new ArrayList<>();
  // Called with the channel mask a transfer to the shared address is about
  // to be routed by, outside this object's lock: a test's gate.
  private volatile IntConsumer m_beforeRoute;

  /** A switch at address on port, in front of the devices at deviceAddress. */
  SwitchModel(int port, int address, int deviceAddress) {
    Bus.attach(port, address, new Bus.Device() {
      @Override
      public boolean read(int registerAddress, int count, byte[] data) {
        return true;
      }

      @Override
      public boolean write(int registerAddress, int data) {
        return true;
      }

      @Override
      public boolean writeBulk(byte[] data, int count) {
        synchronized (SwitchModel.this) {
          if (m_absent || count != 1) {
            return true;
          }
          m_mask = data[0] & 0xFF;
          m_selects.add(m_mask);
                    return false;
        }
      }

      @Override
      public boolean readOnly(int count, byte[] data) {
        synchronized (SwitchModel.this) {
          if (m_absent || count != 1) {
            return true;
          }
          data[0] = (byte) m_mask;
          return false;
        }
      }
    });
    Bus.attach(port, deviceAddress, new Bus.Device() {
      @Override
      public boolean read(int registerAddress, int count, byte[] data) {
        final Bus.Device device = route();
        return device == null || device.read(registerAddress, count, data);
      }

      @Override
      public boolean write(int registerAddress, int data) {
        final Bus.Device device = route();
        return device == null || device.write(registerAddress, data);
      }
    });
  }

  /** A switch at I2CMux.kDefaultAddress on port, in front of sensors at 0x52. */
  SwitchModel(int port) {
    this(port, I2CMux.kDefaultAddress, Tincta.kAddress);
  }

  /** Put device behind channel. */
  synchronized void attach(int channel, Bus.Device device) {
    m_devices[channel] = device;
  }

  /** The switch loses power and comes back: every channel closed. */
  synchronized void powerGlitch() {
    m_mask = 0;
  }

  synchronized void setAbsent(boolean absent) {
    m_absent = absent;
  }

  synchronized int mask() {
    return m_mask;
  }

  /** Transfers that met two or more devices answering at once. */
  synchronized int conflicts() {
    return m_conflicts;
  }

  /** The masks written to the switch, oldest first. */
  synchronized List<Integer> selects() {
    return new ArrayList<>(m_selects);
  }

  void setBeforeRoute(IntConsumer gate) {
    m_beforeRoute = gate;
  }

  // The one device a transfer to the shared address reaches, or null when the
  // transfer fails: nothing on the open channels, or a conflict.
  private Bus.Device route() {
    final IntConsumer gate = m_beforeRoute;
    if (gate != null) {
      gate.accept(mask());
    }
    synchronized (this) {
      if (m_absent) {
        return null;  // unpowered, it connects nothing
      }
      Bus.Device found = null;
      int answering = 0;
      for (int channel = 0; channel < m_devices.length; channel++) {
        if ((m_mask & (1 << channel)) != 0 && m_devices[channel] != null) {
          found = m_devices[channel];
          answering++;
        }
      }
      if (answering > 1) {
        m_conflicts++;
        return null;
      }
      return found;
    }
  }
}
