package com.zoven.tincta;

import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.AccessDeniedException;
import java.nio.file.Files;
import java.nio.file.LinkOption;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;

/**
 * Reads the target file that the tincta tool's calibrate writes, exactly as
 * the C++ library does: the same strict JSON, the same limits and checks,
 * the same error lines. A first pass checks the whole document's syntax and
 * depth without keeping anything; a second walks only what the format needs.
 */
final class TargetFileReader {
  /** Largest target file read, in bytes. */
  static final int MAX_BYTES = 16 << 20;
  /** Deepest nesting of lists and objects accepted; a target file needs 3. */
  static final int MAX_DEPTH = 32;

  private static final byte[] BYTE_ORDER_MARK = {(byte) 0xEF, (byte) 0xBB, (byte) 0xBF};

  /** One target as the file gives it. */
  static final class Entry {
    String name;
    double red;
    double green;
    double blue;
  }

  /** A whole target file. */
  static final class Contents {
    double threshold;
    final List<Entry> targets = new ArrayList<>();
  }

  /** A bad file: the message is the line after "path: ". */
  static final class Invalid extends Exception {
    private static final long serialVersionUID = 1L;

    Invalid(String message) {
      super(message);
    }
  }

  private TargetFileReader() {}

  private static final char[] HEX = "0123456789ABCDEF".toCharArray();

  /** Bytes shown with everything outside printable ASCII as \xNN. */
  static String printable(byte[] bytes, int from, int to) {
    StringBuilder out = new StringBuilder(to - from);
    for (int i = from; i < to; i++) {
      int b = bytes[i] & 0xFF;
      if (b >= 0x20 && b < 0x7F) {
        out.append((char) b);
      } else {
        out.append("\\x").append(HEX[b >> 4]).append(HEX[b & 0x0F]);
      }
    }
    return out.toString();
  }

  static String printable(byte[] bytes) {
    return printable(bytes, 0, bytes.length);
  }

  static String printable(String text) {
    return printable(text.getBytes(StandardCharsets.UTF_8));
  }

  // --- The file ---------------------------------------------------------

  /** The bytes of the regular file at path, or why not (as the C++ reader says it). */
  static byte[] readBytes(Path path) throws Invalid {
    if (!Files.exists(path)) {
      if (Files.isSymbolicLink(path)) {
        throw new Invalid("is a symbolic link to a missing file");
      }
      throw new Invalid("no such file");
    }
    if (Files.isDirectory(path)) {
      throw new Invalid("is a directory");
    }
    if (!Files.isRegularFile(path)) {
      throw new Invalid(kindOf(path));
    }
    try {
      long size = Files.size(path);
      if (size > MAX_BYTES) {
        throw new Invalid("is " + size + " bytes, more than the limit of " + (MAX_BYTES >> 20)
            + " MiB");
      }
      // One byte past the limit at most: a file that grows meanwhile is refused too.
      try (InputStream in = Files.newInputStream(path)) {
        ByteArrayOutputStream out = new ByteArrayOutputStream((int) size);
        byte[] buffer = new byte[65536];
        int n;
        while (out.size() <= MAX_BYTES && (n = in.read(buffer)) > 0) {
          out.write(buffer, 0, n);
        }
        if (out.size() > MAX_BYTES) {
          throw new Invalid("more than the limit of " + (MAX_BYTES >> 20) + " MiB");
        }
        return out.toByteArray();
      }
    } catch (NoSuchFileException e) {
      throw new Invalid("no such file");
    } catch (AccessDeniedException e) {
      throw new Invalid("permission denied");
    } catch (IOException e) {
      throw new Invalid("read error");
    }
  }

  private static String kindOf(Path path) {
    try {
      int mode = (Integer) Files.getAttribute(path, "unix:mode", LinkOption.NOFOLLOW_LINKS);
      if (Files.isSymbolicLink(path)) {
        mode = (Integer) Files.getAttribute(path, "unix:mode");
      }
      switch (mode & 0170000) {
        case 0010000:
          return "is a FIFO, not a regular file";
        case 0020000:
        case 0060000:
          return "is a device, not a regular file";
        case 0140000:
          return "is a socket, not a regular file";
        default:
          break;
      }
    } catch (IOException | UnsupportedOperationException | IllegalArgumentException
        | ClassCastException e) {
      // No unix view here; the plain wording below serves.
    }
    return "is not a regular file";
  }

  // --- Parsing ----------------------------------------------------------

  /** Parse and check the bytes of a target file. */
  static Contents parse(byte[] bytes) throws Invalid {
    if (bytes.length > MAX_BYTES) {
      throw new Invalid("larger than the limit of " + (MAX_BYTES >> 20) + " MiB");
    }
    // RFC 8259 lets a parser ignore a leading byte-order mark, which some
    // editors write; the document, and its line 1, start after it.
    if (bytes.length >= BYTE_ORDER_MARK.length
        && Arrays.equals(Arrays.copyOf(bytes, BYTE_ORDER_MARK.length), BYTE_ORDER_MARK)) {
      bytes = Arrays.copyOfRange(bytes, BYTE_ORDER_MARK.length, bytes.length);
    }
    Parser parser = new Parser(bytes);
    parser.checkSyntax();
    return checkDocument(parser);
  }

  private enum Kind { NULL, BOOL, NUMBER, STRING, ARRAY, OBJECT }

  /** A value as the second pass sees it. */
  private static final class Value {
    Kind kind = Kind.NULL;
    double number;
    byte[] text;  // A string's decoded UTF-8 bytes.
    int begin;
    int end;
  }

  private static final class Member {
    final byte[] key;
    final Value value;

    Member(byte[] key, Value value) {
      this.key = key;
      this.value = value;
    }

    boolean is(String name) {
      return Arrays.equals(key, name.getBytes(StandardCharsets.UTF_8));
    }
  }

  private interface Each<T> {
    boolean accept(T item) throws Invalid;
  }

  private static final class Parser {
    final byte[] m_bytes;
    int m_at;
    boolean m_checked;

    Parser(byte[] bytes) {
      m_bytes = bytes;
    }

    void checkSyntax() throws Invalid {
      skipSpace();
      parseValue(null, 0);
      skipSpace();
      if (m_at != m_bytes.length) {
        throw fail("unexpected " + describe() + " after the end of the document");
      }
      m_checked = true;
    }

    Value valueAt(int offset) throws Invalid {
      m_at = offset;
      skipSpace();
      Value value = new Value();
      parseValue(value, 0);
      return value;
    }

    void forEachMember(int offset, Each<Member> each) throws Invalid {
      m_at = offset + 1;
      skipSpace();
      while (peek() != '}') {
        ByteArrayOutputStream key = new ByteArrayOutputStream();
        parseString(key);
        skipSpace();
        m_at++;  // ':'
        skipSpace();
        Value value = new Value();
        parseValue(value, 0);
        if (!each.accept(new Member(key.toByteArray(), value))) {
          return;
        }
        skipSpace();
        if (peek() == ',') {
          m_at++;
          skipSpace();
        }
      }
    }

    void forEachItem(int offset, Each<Value> each) throws Invalid {
      m_at = offset + 1;
      skipSpace();
      while (peek() != ']') {
        Value value = new Value();
        parseValue(value, 0);
        int after = m_at;
        if (!each.accept(value)) {
          return;
        }
        m_at = after;
        skipSpace();
        if (peek() == ',') {
          m_at++;
          skipSpace();
        }
      }
    }

    private boolean atEnd() {
      return m_at >= m_bytes.length;
    }

    private int peek() {
      return atEnd() ? 0 : m_bytes[m_at] & 0xFF;
    }

    private void skipSpace() {
      while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) {
        m_at++;
      }
    }

    private String describe() {
      if (atEnd()) {
        return "end of file";
      }
      int c = peek();
      if (c >= 0x21 && c < 0x7F) {
        return "'" + (char) c + "'";
      }
      return "byte \\x" + HEX[c >> 4] + HEX[c & 0x0F];
    }

    private Invalid fail(String why) {
      int line = 1;
      int lineStart = 0;
      int limit = Math.min(m_at, m_bytes.length);
      for (int i = 0; i < limit; i++) {
        if (m_bytes[i] == '\n') {
          line++;
          lineStart = i + 1;
        }
      }
      return new Invalid("not valid JSON: " + why + " at line " + line + ", column "
          + (limit - lineStart + 1));
    }

    private void literal(String word) throws Invalid {
      for (int i = 0; i < word.length(); i++) {
        if (m_at + i >= m_bytes.length || m_bytes[m_at + i] != word.charAt(i)) {
          throw fail("unexpected " + describe());
        }
      }
      m_at += word.length();
    }

    private void parseValue(Value out, int depth) throws Invalid {
      if (atEnd()) {
        throw fail("unexpected end of file");
      }
      Value value = out != null ? out : new Value();
      value.begin = m_at;
      switch (peek()) {
        case '{':
          value.kind = Kind.OBJECT;
          if (m_checked) {
            skipChecked();
          } else {
            parseObject(depth + 1);
          }
          break;
        case '[':
          value.kind = Kind.ARRAY;
          if (m_checked) {
            skipChecked();
          } else {
            parseArray(depth + 1);
          }
          break;
        case '"': {
          value.kind = Kind.STRING;
          ByteArrayOutputStream text = new ByteArrayOutputStream();
          parseString(text);
          value.text = text.toByteArray();
          break;
        }
        case 't':
          value.kind = Kind.BOOL;
          literal("true");
          break;
        case 'f':
          value.kind = Kind.BOOL;
          literal("false");
          break;
        case 'n':
          value.kind = Kind.NULL;
          literal("null");
          break;
        default:
          value.kind = Kind.NUMBER;
          value.number = parseNumber();
          break;
      }
      value.end = m_at;
    }

    private void skipChecked() {
      int depth = 0;
      boolean inString = false;
      for (; m_at < m_bytes.length; m_at++) {
        byte c = m_bytes[m_at];
        if (inString) {
          if (c == '\\') {
            m_at++;
          } else if (c == '"') {
            inString = false;
          }
        } else if (c == '"') {
          inString = true;
        } else if (c == '[' || c == '{') {
          depth++;
        } else if ((c == ']' || c == '}') && --depth == 0) {
          m_at++;
          return;
        }
      }
    }

    private void checkDepth(int depth) throws Invalid {
      if (depth > MAX_DEPTH) {
        throw new Invalid("nested deeper than " + MAX_DEPTH + " levels (a target file needs 3)");
      }
    }

    private void parseArray(int depth) throws Invalid {
      checkDepth(depth);
      m_at++;
      skipSpace();
      if (peek() == ']') {
        m_at++;
        return;
      }
      for (;;) {
        skipSpace();
        parseValue(null, depth);
        skipSpace();
        if (atEnd()) {
          throw fail("unexpected end of file in a list");
        }
        if (peek() == ']') {
          m_at++;
          return;
        }
        if (peek() != ',') {
          throw fail("expected ',' or ']' but found " + describe());
        }
        m_at++;
      }
    }

    private void parseObject(int depth) throws Invalid {
      checkDepth(depth);
      m_at++;
      skipSpace();
      if (peek() == '}') {
        m_at++;
        return;
      }
      for (;;) {
        skipSpace();
        if (peek() != '"') {
          throw fail("expected a key in quotes but found " + describe());
        }
        parseString(new ByteArrayOutputStream());
        skipSpace();
        if (peek() != ':') {
          throw fail("expected ':' but found " + describe());
        }
        m_at++;
        skipSpace();
        parseValue(null, depth);
        skipSpace();
        if (atEnd()) {
          throw fail("unexpected end of file in an object");
        }
        if (peek() == '}') {
          m_at++;
          return;
        }
        if (peek() != ',') {
          throw fail("expected ',' or '}' but found " + describe());
        }
        m_at++;
      }
    }

    private static void appendUtf8(ByteArrayOutputStream out, int c) {
      if (c < 0x80) {
        out.write(c);
      } else if (c < 0x800) {
        out.write(0xC0 | (c >> 6));
        out.write(0x80 | (c & 0x3F));
      } else if (c < 0x10000) {
        out.write(0xE0 | (c >> 12));
        out.write(0x80 | ((c >> 6) & 0x3F));
        out.write(0x80 | (c & 0x3F));
      } else {
        out.write(0xF0 | (c >> 18));
        out.write(0x80 | ((c >> 12) & 0x3F));
        out.write(0x80 | ((c >> 6) & 0x3F));
        out.write(0x80 | (c & 0x3F));
      }
    }

    private int hex4() throws Invalid {
      int code = 0;
      for (int i = 0; i < 4; i++) {
        if (atEnd()) {
          throw fail("unexpected end of file in a \\u escape");
        }
        int c = peek();
        int digit;
        if (c >= '0' && c <= '9') {
          digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
          digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
          digit = c - 'A' + 10;
        } else {
          throw fail("expected a hex digit in a \\u escape but found " + describe());
        }
        code = (code << 4) | digit;
        m_at++;
      }
      return code;
    }

    private void copyUtf8(ByteArrayOutputStream out) throws Invalid {
      int lead = peek();
      int length;
      int c;
      int smallest;
      if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
        smallest = 0x80;
      } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        smallest = 0x800;
      } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        smallest = 0x10000;
      } else {
        throw fail("invalid UTF-8");
      }
      int start = m_at;
      for (int k = 1; k < length; k++) {
        int at = start + k;
        if (at >= m_bytes.length || (m_bytes[at] & 0xC0) != 0x80) {
          throw fail("invalid UTF-8");
        }
        c = (c << 6) | (m_bytes[at] & 0x3F);
      }
      if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        throw fail("invalid UTF-8");
      }
      out.write(m_bytes, start, length);
      m_at = start + length;
    }

    private void parseString(ByteArrayOutputStream out) throws Invalid {
      m_at++;
      for (;;) {
        if (atEnd()) {
          throw fail("unexpected end of file in a string");
        }
        int c = peek();
        if (c == '"') {
          m_at++;
          return;
        }
        if (c < 0x20) {
          throw fail("control character " + describe() + " in a string (write it as an escape)");
        }
        if (c >= 0x80) {
          copyUtf8(out);
          continue;
        }
        m_at++;
        if (c != '\\') {
          out.write(c);
          continue;
        }
        if (atEnd()) {
          throw fail("unexpected end of file in a string");
        }
        int escape = peek();
        m_at++;
        switch (escape) {
          case '"': out.write('"'); break;
          case '\\': out.write('\\'); break;
          case '/': out.write('/'); break;
          case 'b': out.write('\b'); break;
          case 'f': out.write('\f'); break;
          case 'n': out.write('\n'); break;
          case 'r': out.write('\r'); break;
          case 't': out.write('\t'); break;
          case 'u': {
            int code = hex4();
            if (code >= 0xDC00 && code <= 0xDFFF) {
              throw fail("a \\u escape holds a lone low surrogate");
            }
            if (code >= 0xD800 && code <= 0xDBFF) {
              if (m_at + 1 >= m_bytes.length || m_bytes[m_at] != '\\'
                  || m_bytes[m_at + 1] != 'u') {
                throw fail("a \\u escape holds a high surrogate without its low half");
              }
              m_at += 2;
              int low = hex4();
              if (low < 0xDC00 || low > 0xDFFF) {
                throw fail("a \\u escape holds a high surrogate without its low half");
              }
              code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            }
            appendUtf8(out, code);
            break;
          }
          default:
            m_at--;
            throw fail("unknown escape: \\ followed by " + describe());
        }
      }
    }

    private boolean digits() {
      int start = m_at;
      while (peek() >= '0' && peek() <= '9') {
        m_at++;
      }
      return m_at > start;
    }

    private double parseNumber() throws Invalid {
      int start = m_at;
      if (peek() == '-') {
        m_at++;
      }
      if (peek() < '0' || peek() > '9') {
        throw fail("unexpected " + describe());
      }
      if (peek() == '0') {
        m_at++;
        if (peek() >= '0' && peek() <= '9') {
          throw fail("a number must not start with 0");
        }
      } else {
        digits();
      }
      if (peek() == '.') {
        m_at++;
        if (!digits()) {
          throw fail("expected a digit after '.' but found " + describe());
        }
      }
      if (peek() == 'e' || peek() == 'E') {
        m_at++;
        if (peek() == '+' || peek() == '-') {
          m_at++;
        }
        if (!digits()) {
          throw fail("expected a digit in the exponent but found " + describe());
        }
      }
      String text = new String(m_bytes, start, m_at - start, StandardCharsets.US_ASCII);
      double number = Double.parseDouble(text);
      if (Double.isInfinite(number)) {
        m_at = start;
        throw fail("number " + printable(text.substring(0, Math.min(40, text.length())))
            + " is beyond the range of a double");
      }
      return number;
    }
  }

  // --- The format -------------------------------------------------------

  private static String shown(byte[] bytes, Value value) {
    final int maxShown = 40;
    ByteArrayOutputStream text = new ByteArrayOutputStream();
    boolean inString = false;
    boolean escaped = false;
    boolean space = false;
    int last = -1;
    for (int i = value.begin; i < value.end && text.size() <= maxShown; i++) {
      byte c = bytes[i];
      if (!inString && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
        space = true;
        continue;
      }
      if (space && text.size() > 0 && last != '[' && last != '{') {
        text.write(' ');
      }
      space = false;
      text.write(c);
      last = c;
      if (inString) {
        if (escaped) {
          escaped = false;
        } else if (c == '\\') {
          escaped = true;
        } else if (c == '"') {
          inString = false;
        }
      } else if (c == '"') {
        inString = true;
      }
    }
    byte[] shown = text.toByteArray();
    if (shown.length > maxShown) {
      int cut = maxShown;
      while (cut > 0 && (shown[cut] & 0xC0) == 0x80) {
        cut--;
      }
      return printable(shown, 0, cut) + "...";
    }
    return printable(shown);
  }

  private static List<Member> collectMembers(Parser parser, Value value, String[] allowed,
      String where, String expected) throws Invalid {
    List<Member> members = new ArrayList<>();
    parser.forEachMember(value.begin, member -> {
      boolean known = false;
      for (String name : allowed) {
        known = known || member.is(name);
      }
      if (!known) {
        throw new Invalid(where + "unknown key \"" + printable(member.key) + "\" (expected "
            + expected + ")");
      }
      for (Member seen : members) {
        if (Arrays.equals(seen.key, member.key)) {
          throw new Invalid(where + "key \"" + printable(member.key) + "\" given twice");
        }
      }
      members.add(member);
      return true;
    });
    return members;
  }

  private static Value find(List<Member> members, String key) {
    for (Member member : members) {
      if (member.is(key)) {
        return member.value;
      }
    }
    return null;
  }

  private static double unitNumber(byte[] bytes, Value value, String what) throws Invalid {
    if (value.kind == Kind.NUMBER && value.number >= 0.0 && value.number <= 1.0) {
      return value.number;
    }
    throw new Invalid(what + " must be a number in [0, 1], got " + shown(bytes, value));
  }

  private static final String[] TARGET_KEYS = {"name", "red", "green", "blue", "spread"};
  private static final String[] COMPONENTS = {"red", "green", "blue"};

  private static Entry checkTarget(Parser parser, Value entry, int index,
      Map<String, Integer> names) throws Invalid {
    final byte[] bytes = parser.m_bytes;
    final String where = "targets[" + index + "]";
    if (entry.kind != Kind.OBJECT) {
      throw new Invalid(where + " must be an object with \"name\", \"red\", \"green\" and "
          + "\"blue\", got " + shown(bytes, entry));
    }
    List<Member> members = collectMembers(parser, entry, TARGET_KEYS, where + ": ",
        "\"name\", \"red\", \"green\", \"blue\" and \"spread\"");
    Value name = find(members, "name");
    if (name == null) {
      throw new Invalid(where + ": missing \"name\"");
    }
    if (name.kind != Kind.STRING) {
      throw new Invalid(where + ".name must be a string, got " + shown(bytes, name));
    }
    String why = checkTargetName(name.text);
    if (!why.isEmpty()) {
      throw new Invalid(where + ".name " + why);
    }
    Entry out = new Entry();
    out.name = new String(name.text, StandardCharsets.UTF_8);
    Integer earlier = names.putIfAbsent(out.name, index);
    if (earlier != null) {
      throw new Invalid(where + ".name \"" + printable(name.text) + "\" is already used by targets["
          + earlier + "]");
    }
    double[] components = new double[3];
    for (int c = 0; c < 3; c++) {
      Value value = find(members, COMPONENTS[c]);
      if (value == null) {
        throw new Invalid(where + ": missing \"" + COMPONENTS[c] + "\"");
      }
      components[c] = unitNumber(bytes, value, where + "." + COMPONENTS[c]);
    }
    out.red = components[0];
    out.green = components[1];
    out.blue = components[2];
    Value spread = find(members, "spread");
    if (spread != null) {
      unitNumber(bytes, spread, where + ".spread");
    }
    return out;
  }

  private static Contents checkDocument(Parser parser) throws Invalid {
    final byte[] bytes = parser.m_bytes;
    Value document = parser.valueAt(0);
    if (document.kind != Kind.OBJECT) {
      throw new Invalid("the top level must be an object with \"threshold\" and \"targets\", got "
          + shown(bytes, document));
    }
    List<Member> members = collectMembers(parser, document,
        new String[] {"threshold", "targets"}, "", "\"threshold\" and \"targets\"");
    Value threshold = find(members, "threshold");
    if (threshold == null) {
      throw new Invalid("missing \"threshold\"");
    }
    Contents out = new Contents();
    out.threshold = unitNumber(bytes, threshold, "\"threshold\"");
    Value targets = find(members, "targets");
    if (targets == null) {
      throw new Invalid("missing \"targets\"");
    }
    if (targets.kind != Kind.ARRAY) {
      throw new Invalid("\"targets\" must be a list, got " + shown(bytes, targets));
    }
    Map<String, Integer> names = new HashMap<>();
    parser.forEachItem(targets.begin, entry -> {
      out.targets.add(checkTarget(parser, entry, out.targets.size(), names));
      return true;
    });
    return out;
  }

  // --- Names ------------------------------------------------------------

  private static boolean isInvisibleOrControl(int c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      return true;
    }
    switch (c) {
      case 0x00AD:
      case 0x061C:
      case 0x06DD:
      case 0x070F:
      case 0x08E2:
      case 0x180E:
      case 0xFEFF:
      case 0x110BD:
      case 0x110CD:
      case 0xE0001:
        return true;
      default:
        break;
    }
    return (c >= 0x0600 && c <= 0x0605) || (c >= 0x200B && c <= 0x200F)
        || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F)
        || (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0x13430 && c <= 0x1343F)
        || (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A)
        || (c >= 0xE0020 && c <= 0xE007F);
  }

  /** Why the UTF-8 bytes of name cannot name a target ("" when they can). */
  static String checkTargetName(byte[] name) {
    if (name.length == 0) {
      return "must not be empty";
    }
    int i = 0;
    while (i < name.length) {
      int lead = name[i] & 0xFF;
      int length;
      int c;
      int smallest = 0;
      if (lead < 0x80) {
        length = 1;
        c = lead;
      } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
        smallest = 0x80;
      } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        smallest = 0x800;
      } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        smallest = 0x10000;
      } else {
        return "\"" + printable(name) + "\" is not valid UTF-8 (byte " + i + ")";
      }
      if (name.length - i < length) {
        return "\"" + printable(name) + "\" is not valid UTF-8 (cut short at byte " + i + ")";
      }
      for (int k = 1; k < length; k++) {
        int next = name[i + k] & 0xFF;
        if ((next & 0xC0) != 0x80) {
          return "\"" + printable(name) + "\" is not valid UTF-8 (byte " + (i + k) + ")";
        }
        c = (c << 6) | (next & 0x3F);
      }
      if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return "\"" + printable(name) + "\" is not valid UTF-8 (byte " + i + ")";
      }
      if (isInvisibleOrControl(c)) {
        return "\"" + printable(name) + "\" must not contain control or invisible formatting "
            + "characters (" + String.format(Locale.ROOT, "U+%04X", c) + " at byte " + i + ")";
      }
      i += length;
    }
    return "";
  }
}
