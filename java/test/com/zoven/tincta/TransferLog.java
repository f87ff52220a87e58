package com.zoven.tincta;

/** The text form of a transfer that the C++ and Java transfer logs share. */
final class TransferLog {
  private TransferLog() {}

  /**
   * "read 0a 12: 10 27 ..." or "read 06 1: failed" for a read, "write 00: 07"
   * or "write 00: 07 failed" for a write; hexadecimal bytes.
   */
  static String format(boolean read, int register, int count, byte[] bytes, boolean failed) {
    StringBuilder line = new StringBuilder(read ? "read " : "write ");
    line.append(hex(register));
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
