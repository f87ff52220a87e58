package com.zoven.tincta;

import com.zoven.standin.Bus;
import java.util.ArrayList;
import java.util.List;

/**
 * A register-level model of the sensor chip for the Java tests, attached to
 * the stand-in's bus. As the chip: reads auto-increment and fail past the last
 * register; registers 0x00 to 0x05 store what is written, writes to the
 * read-only registers are acknowledged and change nothing, writes outside the
 * register file fail; the reset flag is set at power-on and cleared, with the
 * data-ready bits, by a read that covers the status register; the data
 * registers read 0 until main control enables the measurements (bit 1
 * colour, bit 0 proximity). Light counts are 20 bits, proximity 11.
 */
final class ChipModel implements Bus.Device {
  static final int kRegisterCount = 0x27;
  static final int kPowerOnId = 0xC2;
  static final int kProximityEnable = 0x01;
  static final int kLightEnable = 0x02;

  /** One transfer as the chip saw it; text as the shared transfer logs write it. */
  static final class Record {
    final boolean read;
    final int register;
    final int count;
    final byte[] bytes;
    final boolean failed;

    Record(boolean read, int register, int count, byte[] bytes, boolean failed) {
      this.read = read;
      this.register = register;
      this.count = count;
      this.bytes = bytes;
      this.failed = failed;
    }

    @Override
    public String toString() {
      return TransferLog.format(read, register, count, bytes, failed);
    }
  }

  private final byte[] m_registers = new byte[kRegisterCount];
  private int m_deviceId = kPowerOnId;
  private boolean m_absent;
  private int m_failNext;
  private boolean m_failReads;
  private boolean m_failWrites;
  private final List<Record> m_log = new ArrayList<>();

  ChipModel() {
    powerOnReset();
  }

  /** Configuration and status back to power-on values, reset flag set; light input kept. */
  synchronized void powerOnReset() {
    for (int reg = 0x00; reg <= 0x05; reg++) {
      m_registers[reg] = 0;
    }
    m_registers[0x07] = 0x20;
  }

  /** The light the chip sees, each count clamped to 20 bits; sets light data-ready. */
  synchronized void setRawCounts(long red, long green, long blue, long ir) {
    store24(0x0A, ir);
    store24(0x0D, green);
    store24(0x10, blue);
    store24(0x13, red);
    m_registers[0x07] |= 0x08;
  }

  /** The proximity the chip sees, clamped to 11 bits; sets proximity data-ready. */
  synchronized void setProximity(long proximity) {
    final int value = (int) Math.min(Math.max(proximity, 0), Tincta.kProximityMask);
    m_registers[0x08] = (byte) value;
    m_registers[0x09] = (byte) (value >> 8);
    m_registers[0x07] |= 0x01;
  }

  /** Store bytes from reg onward directly, bypassing the access rules. */
  synchronized void setRegisters(int reg, int... bytes) {
    for (int i = 0; i < bytes.length; i++) {
      m_registers[reg + i] = (byte) bytes[i];
    }
  }

  synchronized int register(int reg) {
    return m_registers[reg] & 0xFF;
  }

  synchronized void setAbsent(boolean absent) {
    m_absent = absent;
  }

  synchronized void setDeviceId(int id) {
    m_deviceId = id;
  }

  synchronized void failNextTransfers(int count) {
    m_failNext = count;
  }

  synchronized void setFailReads(boolean fail) {
    m_failReads = fail;
  }

  synchronized void setFailWrites(boolean fail) {
    m_failWrites = fail;
  }

  synchronized List<Record> transfers() {
    return new ArrayList<>(m_log);
  }

  synchronized List<String> transferLines() {
    List<String> lines = new ArrayList<>();
    for (Record record : m_log) {
      lines.add(record.toString());
    }
    return lines;
  }

  synchronized void clearTransfers() {
    m_log.clear();
  }

  /**
   * Wait until count more transfers whose text starts with prefix are logged
   * at or after index from; returns the index after the last of them. For
   * tests of code that talks to the chip from a thread of its own.
   */
  synchronized int awaitTransfers(String prefix, int from, int count) throws InterruptedException {
    int index = from;
    int seen = 0;
    while (true) {
      for (; index < m_log.size(); index++) {
        if (m_log.get(index).toString().startsWith(prefix) && ++seen == count) {
          return index + 1;
        }
      }
      wait();
    }
  }

  synchronized int transferCount() {
    return m_log.size();
  }

  @Override
  public synchronized boolean read(int registerAddress, int count, byte[] data) {
    final boolean failed = injectedFailure(true) || registerAddress + count > kRegisterCount;
    if (!failed) {
      for (int i = 0; i < count; i++) {
        data[i] = (byte) visibleByte(registerAddress + i);
      }
      if (registerAddress <= 0x07 && 0x07 < registerAddress + count) {
        m_registers[0x07] &= (byte) ~0x29;
      }
    }
    final byte[] stored = failed ? new byte[0] : data.clone();
    m_log.add(new Record(true, registerAddress, count, stored, failed));
    notifyAll();
    return failed;
  }

  @Override
  public synchronized boolean write(int registerAddress, int data) {
    final boolean failed = injectedFailure(false) || registerAddress >= kRegisterCount;
    if (!failed && registerAddress <= 0x05) {
      m_registers[registerAddress] = (byte) data;
    }
    m_log.add(new Record(false, registerAddress, 1, new byte[] {(byte) data}, failed));
    notifyAll();
    return failed;
  }

  private boolean injectedFailure(boolean read) {
    if (m_failNext > 0) {
      m_failNext--;
      return true;
    }
    return m_absent || (read ? m_failReads : m_failWrites);
  }

  private int visibleByte(int reg) {
    final int control = m_registers[0x00];
    if (reg == 0x06) {
      return m_deviceId & 0xFF;
    }
    if ((reg == 0x08 || reg == 0x09) && (control & kProximityEnable) == 0) {
      return 0;
    }
    if (reg >= 0x0A && reg <= 0x15 && (control & kLightEnable) == 0) {
      return 0;
    }
    return m_registers[reg] & 0xFF;
  }

  private void store24(int reg, long count) {
    final int value = (int) Math.min(Math.max(count, 0), Tincta.kLightChannelMask);
    m_registers[reg] = (byte) value;
    m_registers[reg + 1] = (byte) (value >> 8);
    m_registers[reg + 2] = (byte) (value >> 16);
  }
}
