package com.zoven.tincta;

import com.zoven.standin.Bus;

/** The text form of a transfer that the C++ and Java transfer logs share. */
final class TransferLog {
  private TransferLog() {}

  /**
   * "read 0a 12: 10 27 ..." or "read 06 1: failed" for a read, "write 00: 07"
   * or "write 00: 07 failed" for a write; hexadecimal bytes. With no register
   * address, as only a multiplexer takes them: "mux read 1: 08", "mux write: 08".
   */
  static String format(boolean read, int register, int count, byte[] bytes, boolean failed) {
    StringBuilder line = new StringBuilder(register == Bus.kNoRegister ? "mux " : "");
    line.append(read ? "read" : "write");
    if (register != Bus.kNoRegister) {
      line.append(' ').append(hex(register));
    }
    if (read) {
      line.append(' ').append(count);
    }
    line.append(':');
    if (read && failed) {
      return line.append(" failed").toString();
    }
    for (byte b : bytes) {
      line.append(' ').append(hex(b & 0xFF));
    }
    if (failed) {
      line.append(" failed");
    }
    return line.toString();
  }

  static String hex(int value) {
    return String.format("%02x", value);
  }
}
