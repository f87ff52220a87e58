package com.zoven.standin;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.function.Consumer;

/**
 * The stand-in's I2C side, beyond what wpilibj offers: in-process devices per
 * (port, address), observation of every transfer, and channels whose
 * construction throws. Without an attached device every transfer fails, as a
 * bus with nothing at the address does.
 */
public final class Bus {
  private Bus() {}

  /** A device model answering an I2C channel in-process. */
  public interface Device {
    /**
     * Read count bytes from consecutive registers starting at registerAddress
     * into data[0..count).
     *
     * @return true when the transfer failed
     */
    boolean read(int registerAddress, int count, byte[] data);

    /**
     * Write one byte to registerAddress.
     *
     * @return true when the transfer failed
     */
    boolean write(int registerAddress, int data);

    /**
     * Write count bytes of data with no register address (as a switch takes
     * its channel mask); a device without such writes fails them.
     *
     * @return true when the transfer failed
     */
    default boolean writeBulk(byte[] data, int count) {
      return true;
    }

    /**
     * Read count bytes into data[0..count) with no register address; a
     * device without such reads fails them.
     *
     * @return true when the transfer failed
     */
    default boolean readOnly(int count, byte[] data) {
      return true;
    }
  }

  /** The registerAddress of a transfer that sends none (writeBulk, readOnly). */
  public static final int kNoRegister = -1;

  /** One transfer as a channel made it. */
  public static final class Transfer {
    /** The channel's port value (0 onboard, 1 MXP). */
    public final int port;
    /** The channel's 7-bit device address. */
    public final int address;
    /** True for a read, false for a write. */
    public final boolean read;
    /** First register addressed; {@link #kNoRegister} for none. */
    public final int registerAddress;
    /** Bytes asked for (reads) or sent (writes). */
    public final int count;
    /** The bytes in the caller's buffer afterwards (reads) or the bytes sent (writes). */
    public final byte[] data;
    /** True when the transfer failed. */
    public final boolean failed;

    Transfer(int port, int address, boolean read, int registerAddress, int count, byte[] data,
        boolean failed) {
      this.port = port;
      this.address = address;
      this.read = read;
      this.registerAddress = registerAddress;
      this.count = count;
      this.data = data;
      this.failed = failed;
    }
  }

  private static final Map<Long, Device> s_devices = new HashMap<>();
  private static final Map<Integer, RuntimeException> s_openFailures = new HashMap<>();
  private static final List<Consumer<Transfer>> s_observers = new ArrayList<>();

  private static long key(int port, int address) {
    return ((long) port << 32) | (address & 0xFFFFFFFFL);
  }

  /** Attach device at (port, address); channels talk to it from their next transfer. */
  public static synchronized void attach(int port, int address, Device device) {
    s_devices.put(key(port, address), device);
  }

  /** Remove the device attached at (port, address), if any. */
  public static synchronized void detach(int port, int address) {
    s_devices.remove(key(port, address));
  }

  /**
   * Make every channel constructed on port from now on throw failure (null:
   * construct normally).
   */
  public static synchronized void setOpenFailure(int port, RuntimeException failure) {
    if (failure == null) {
      s_openFailures.remove(port);
    } else {
      s_openFailures.put(port, failure);
    }
  }

  /** Call observer after every transfer on any channel. */
  public static synchronized void addObserver(Consumer<Transfer> observer) {
    s_observers.add(observer);
  }

  /** Remove an observer added before. */
  public static synchronized void removeObserver(Consumer<Transfer> observer) {
    s_observers.remove(observer);
  }

  /** Detach every device, forget open failures and observers. */
  public static synchronized void reset() {
    s_devices.clear();
    s_openFailures.clear();
    s_observers.clear();
  }

  // Used by the wpilibj stand-in classes only.

  /** Throws the failure set for port, if any. */
  public static synchronized void open(int port) {
    RuntimeException failure = s_openFailures.get(port);
    if (failure != null) {
      throw failure;
    }
  }

  /** A read as the platform makes it; a failed read leaves zeros in data[0..count). */
  public static boolean read(int port, int address, int registerAddress, int count, byte[] data) {
    Device device;
    synchronized (Bus.class) {
      device = s_devices.get(key(port, address));
    }
    byte[] received = new byte[count];
    boolean failed = device == null || device.read(registerAddress & 0xFF, count, received);
    if (failed) {
      // The platform copies its own zeroed receive buffer back, whatever the device did.
      received = new byte[count];
    }
    System.arraycopy(received, 0, data, 0, count);
    notifyObservers(new Transfer(port, address, true, registerAddress & 0xFF, count,
        received.clone(), failed));
    return failed;
  }

  /** A one-byte write as the platform makes it. */
  public static boolean write(int port, int address, int registerAddress, int data) {
    Device device;
    synchronized (Bus.class) {
      device = s_devices.get(key(port, address));
    }
    boolean failed = device == null || device.write(registerAddress & 0xFF, data & 0xFF);
    notifyObservers(new Transfer(port, address, false, registerAddress & 0xFF, 1,
        new byte[] {(byte) data}, failed));
    return failed;
  }

  /** A write of count bytes with no register address, as the platform makes it. */
  public static boolean writeBulk(int port, int address, byte[] data, int count) {
    Device device;
    synchronized (Bus.class) {
      device = s_devices.get(key(port, address));
    }
    final byte[] sent = java.util.Arrays.copyOf(data, count);
    boolean failed = device == null || device.writeBulk(sent.clone(), count);
    notifyObservers(new Transfer(port, address, false, kNoRegister, count, sent, failed));
    return failed;
  }

  /** A read of count bytes with no register address; a failed read leaves zeros. */
  public static boolean readOnly(int port, int address, int count, byte[] data) {
    Device device;
    synchronized (Bus.class) {
      device = s_devices.get(key(port, address));
    }
    byte[] received = new byte[count];
    boolean failed = device == null || device.readOnly(count, received);
    if (failed) {
      received = new byte[count];
    }
    System.arraycopy(received, 0, data, 0, count);
    notifyObservers(new Transfer(port, address, true, kNoRegister, count, received.clone(),
        failed));
    return failed;
  }

  private static void notifyObservers(Transfer transfer) {
    List<Consumer<Transfer>> observers;
    synchronized (Bus.class) {
      observers = new ArrayList<>(s_observers);
    }
    for (Consumer<Transfer> observer : observers) {
      observer.accept(transfer);
    }
  }
}
