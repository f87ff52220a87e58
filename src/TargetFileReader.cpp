/*
 * Turns a target file's bytes into TargetFileContents and reports each failure as one line of
 * text, with an empty string meaning success. ReadTargetFileBytes reads a regular file of at most
 * kMaxTargetFileBytes. ParseTargetFile then runs the Parser's first pass over all the bytes to
 * check JSON syntax and nesting, and CheckDocument uses its second pass to walk only the top
 * object, the targets list and each target, checking keys, types and ranges. The second pass
 * depends on the first having succeeded and makes no error checks of its own. Printable,
 * CheckDisplayText and CheckTargetName keep names and quoted values readable in error lines, and
 * DeployDirectory gives the folder that deployed files are read from.
 */
#include "TargetFileReader.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <locale>
#include <memory>
#include <sstream>
#include <unordered_map>
#include <utility>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zoven::detail {

namespace {

// Uppercase hex digits for the \xHH escapes made by Describe and Printable.
constexpr char kHex[] = "0123456789ABCDEF";

// ---------------------------------------------------------------------------
// A strict JSON reader (RFC 8259). A first pass checks the whole document's
// syntax and depth without keeping anything; a second walks only the parts
// the format needs, one level at a time, so memory stays proportional to the
// targets kept, whatever the file holds.

// A value as the second pass sees it: scalars decoded, lists and objects
// only by kind and place.
struct Value {
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  Kind kind = Kind::kNull;
  bool boolean = false;
  double number = 0.0;
  std::string text;       // A string's decoded bytes.
  // begin and end bound the value's bytes as a half-open range; for a list or object, begin is the
  // offset of its '[' or '{', which is what ForEachItem and ForEachMember take.
  std::size_t begin = 0;  // The value's bytes in the file.
  std::size_t end = 0;
};

using Members = std::vector<std::pair<std::string, Value>>;

// m_checked switches ParseValue between the passes: before CheckSyntax succeeds, containers are
// parsed in full; after it, they are skipped by counting brackets, so the second pass decodes only
// the scalars at the level it walks.
class Parser {
 public:
  explicit Parser(std::string_view bytes) : m_bytes(bytes) {}

  // First pass: "" when bytes hold one well-formed document no deeper than
  // the limit, else why not.
  std::string CheckSyntax() {
    SkipSpace();
    // The top-level value gets depth 0, and the first container inside it depth 1.
    if (!ParseValue(nullptr, 0)) {
      return m_error;
    }
    SkipSpace();
    // Example: "{} x" parses the object, then fails on 'x' with its line and column.
    if (m_at != m_bytes.size()) {
      return Fail("unexpected " + Describe() + " after the end of the document");
    }
    // Set only on success; every second-pass method assumes it and checks nothing.
    m_checked = true;
    return {};
  }

  // Second pass (on checked bytes): the value at offset.
  Value ValueAt(std::size_t offset) {
    m_at = offset;
    SkipSpace();
    Value value;
    // CheckDocument calls this only after CheckSyntax has succeeded, so ParseValue's result is not
    // looked at.
    ParseValue(&value, 0);
    return value;
  }

  // Second pass: each member of the object whose '{' is at offset, in file
  // order, to each(key, value); each returns false to stop.
  template <typename Each>
  void ForEachMember(std::size_t offset, Each each) {
    m_at = offset + 1;
    SkipSpace();
    while (Peek() != '}') {
      std::string key;
      ParseString(key);
      SkipSpace();
      // The separator is skipped without looking at it, as every character is here, so
      // ForEachMember is only for bytes that CheckSyntax has accepted.
      ++m_at;  // ':'
      SkipSpace();
      Value value;
      ParseValue(&value, 0);
      // Returning false from each ends the walk early; CollectMembers uses that to stop at its
      // first error.
      if (!each(std::move(key), std::move(value))) {
        return;
      }
      SkipSpace();
      if (Peek() == ',') {
        ++m_at;
        SkipSpace();
      }
    }
  }

  // Second pass: each item of the list whose '[' is at offset, in order.
  template <typename Each>
  void ForEachItem(std::size_t offset, Each each) {
    m_at = offset + 1;
    SkipSpace();
    while (Peek() != ']') {
      Value value;
      ParseValue(&value, 0);
      // Saved because each may walk the item with this same parser, moving m_at (CheckTarget does,
      // through CollectMembers); the walk resumes from here.
      const std::size_t after = m_at;
      if (!each(std::move(value))) {
        return;
      }
      m_at = after;
      SkipSpace();
      if (Peek() == ',') {
        ++m_at;
        SkipSpace();
      }
    }
  }

 private:
  bool AtEnd() const { return m_at >= m_bytes.size(); }
  // Peek gives 0 at the end, so a test for any expected character fails there without a separate
  // end check.
  unsigned char Peek() const { return AtEnd() ? 0 : static_cast<unsigned char>(m_bytes[m_at]); }

  void SkipSpace() {
    // Only the four whitespace bytes JSON allows; a form feed or a byte-order mark is an error.
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) {
      ++m_at;
    }
  }

  // What stands at the current position, for an error line.
  std::string Describe() const {
    if (AtEnd()) {
      return "end of file";
    }
    const unsigned char c = Peek();
    // Example: 'x' is shown as "'x'", byte 0xE9 as "byte \xE9", and a space, being below 0x21, as
    // "byte \x20".
    if (c >= 0x21 && c < 0x7F) {
      return std::string("'") + static_cast<char>(c) + "'";
    }
    std::string shown = "byte \\x";
    shown += kHex[c >> 4];
    shown += kHex[c & 0x0F];
    return shown;
  }

  // why, with the line and column (both counted from 1, columns in bytes)
  // of the current position; kept for the caller.
  std::string Fail(const std::string& why) {
    std::size_t line = 1;
    std::size_t lineStart = 0;
    const std::size_t limit = m_at < m_bytes.size() ? m_at : m_bytes.size();
    for (std::size_t i = 0; i < limit; ++i) {
      if (m_bytes[i] == '\n') {
        ++line;
        lineStart = i + 1;
      }
    }
    m_error = "not valid JSON: " + why + " at line " + std::to_string(line) + ", column " +
              std::to_string(limit - lineStart + 1);
    return m_error;
  }

  bool Literal(std::string_view word) {
    // substr stops at the end of the bytes, so a file ending in "tru" fails the comparison instead
    // of being read past.
    if (m_bytes.substr(m_at, word.size()) != word) {
      Fail("unexpected " + Describe());
      return false;
    }
    m_at += word.size();
    return true;
  }

  // One value; out, when given, receives its kind, place and scalar content.
  bool ParseValue(Value* out, int depth) {
    if (AtEnd()) {
      Fail("unexpected end of file");
      return false;
    }
    Value ignored;
    // ignored lets the first pass share this code without keeping anything.
    Value& value = out != nullptr ? *out : ignored;
    value.begin = m_at;
    bool ok = false;
    switch (Peek()) {
      case '{':
        value.kind = Value::Kind::kObject;
        // In the second pass, a nested container's contents are neither decoded nor depth-checked
        // again.
        ok = m_checked ? SkipChecked() : ParseObject(depth + 1);
        break;
      case '[':
        value.kind = Value::Kind::kArray;
        ok = m_checked ? SkipChecked() : ParseArray(depth + 1);
        break;
      case '"':
        value.kind = Value::Kind::kString;
        ok = ParseString(value.text);
        break;
      case 't':
        value.kind = Value::Kind::kBool;
        value.boolean = true;
        ok = Literal("true");
        break;
      case 'f':
        value.kind = Value::Kind::kBool;
        ok = Literal("false");
        break;
      case 'n':
        value.kind = Value::Kind::kNull;
        ok = Literal("null");
        break;
      default:
        value.kind = Value::Kind::kNumber;
        // Any other first byte is tried as a number; ParseNumber then reports a stray character
        // such as '}' or '+' as unexpected.
        ok = ParseNumber(value.number);
        break;
    }
    value.end = m_at;
    return ok;
  }

  // Past the list or object at m_at in bytes the first pass has checked:
  // only brackets outside strings count.
  bool SkipChecked() {
    int depth = 0;
    bool inString = false;
    for (; m_at < m_bytes.size(); ++m_at) {
      const char c = m_bytes[m_at];
      if (inString) {
        // A backslash inside a string skips the next byte, so an escaped quote does not end the
        // string, and brackets inside strings, as in ["a]"], are not counted.
        if (c == '\\') {
          ++m_at;
        } else if (c == '"') {
          inString = false;
        }
      } else if (c == '"') {
        inString = true;
      } else if (c == '[' || c == '{') {
        ++depth;
      } else if ((c == ']' || c == '}') && --depth == 0) {
        ++m_at;
        return true;
      }
    }
    return true;
  }

  bool TooDeep(int depth) {
    // Unlike Fail, this sets m_error without a line and column.
    if (depth > kMaxTargetFileDepth) {
      m_error = "nested deeper than " + std::to_string(kMaxTargetFileDepth) +
                " levels (a target file needs 3)";
      return true;
    }
    return false;
  }

  bool ParseArray(int depth) {
    if (TooDeep(depth)) {
      return false;
    }
    ++m_at;  // '['
    SkipSpace();
    // An empty list is accepted at once.
    if (Peek() == ']') {
      ++m_at;
      return true;
    }
    for (;;) {
      SkipSpace();
      // Example: the trailing comma in "[1,]" brings ']' here, which ParseValue tries as a number
      // and rejects as unexpected.
      if (!ParseValue(nullptr, depth)) {
        return false;
      }
      SkipSpace();
      if (AtEnd()) {
        Fail("unexpected end of file in a list");
        return false;
      }
      if (Peek() == ']') {
        ++m_at;
        return true;
      }
      if (Peek() != ',') {
        Fail("expected ',' or ']' but found " + Describe());
        return false;
      }
      ++m_at;
    }
  }

  // Duplicate keys pass here; CollectMembers rejects them in the objects the format reads.
  bool ParseObject(int depth) {
    if (TooDeep(depth)) {
      return false;
    }
    ++m_at;  // '{'
    SkipSpace();
    if (Peek() == '}') {
      ++m_at;
      return true;
    }
    // One key buffer is reused for every member; its content is not kept.
    std::string key;
    for (;;) {
      SkipSpace();
      if (Peek() != '"') {
        Fail("expected a key in quotes but found " + Describe());
        return false;
      }
      key.clear();
      if (!ParseString(key)) {
        return false;
      }
      SkipSpace();
      if (Peek() != ':') {
        Fail("expected ':' but found " + Describe());
        return false;
      }
      ++m_at;
      SkipSpace();
      if (!ParseValue(nullptr, depth)) {
        return false;
      }
      SkipSpace();
      if (AtEnd()) {
        Fail("unexpected end of file in an object");
        return false;
      }
      if (Peek() == '}') {
        ++m_at;
        return true;
      }
      if (Peek() != ',') {
        Fail("expected ',' or '}' but found " + Describe());
        return false;
      }
      ++m_at;
    }
  }

  // Encodes one code point of at most 0x10FFFF. Example: U+00E9 is below 0x800, giving 0xC0 | 3 =
  // 0xC3 and then 0x80 | 0x29 = 0xA9.
  static void AppendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  // Four hex digits after "\u"; false (with the error set) when they are not.
  bool Hex4(uint32_t& code) {
    // Example: "00e9" builds 0, 0, 0xE and then 0xE9, one digit per step; letters are accepted in
    // either case.
    code = 0;
    for (int i = 0; i < 4; ++i) {
      if (AtEnd()) {
        Fail("unexpected end of file in a \\u escape");
        return false;
      }
      const unsigned char c = Peek();
      uint32_t digit = 0;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (c >= 'a' && c <= 'f') {
        digit = c - 'a' + 10u;
      } else if (c >= 'A' && c <= 'F') {
        digit = c - 'A' + 10u;
      } else {
        Fail("expected a hex digit in a \\u escape but found " + Describe());
        return false;
      }
      code = (code << 4) | digit;
      ++m_at;
    }
    return true;
  }

  // One UTF-8 sequence from the file, copied to out; false when ill-formed.
  bool CopyUtf8(std::string& out) {
    const unsigned char lead = Peek();
    int length = 0;
    uint32_t c = 0;
    uint32_t smallest = 0;
    // Lead bytes 0x80 to 0xC1 and 0xF5 to 0xFF start no sequence; 0xC0 and 0xC1 could only begin
    // an overlong form.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      c = lead & 0x1Fu;
      smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      c = lead & 0x0Fu;
      smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      c = lead & 0x07u;
      smallest = 0x10000;
    } else {
      Fail("invalid UTF-8");
      return false;
    }
    const std::size_t start = m_at;
    for (int k = 1; k < length; ++k) {
      const std::size_t at = start + static_cast<std::size_t>(k);
      // An offset past the end catches a sequence that is cut off by the end of the file.
      if (at >= m_bytes.size() || (static_cast<unsigned char>(m_bytes[at]) & 0xC0u) != 0x80u) {
        Fail("invalid UTF-8");
        return false;
      }
      c = (c << 6) | (static_cast<unsigned char>(m_bytes[at]) & 0x3Fu);
    }
    // Example: E0 80 80 decodes to 0, which is below 0x800, so the overlong form is refused;
    // encoded surrogates and values above 0x10FFFF are refused too.
    if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      Fail("invalid UTF-8");
      return false;
    }
    // The bytes are copied as they stand, not re-encoded.
    out.append(m_bytes.data() + start, static_cast<std::size_t>(length));
    m_at = start + static_cast<std::size_t>(length);
    return true;
  }

  // Called with m_at on the opening quote; on success m_at is past the closing quote and the
  // decoded bytes have been appended to out.
  bool ParseString(std::string& out) {
    ++m_at;  // '"'
    for (;;) {
      if (AtEnd()) {
        Fail("unexpected end of file in a string");
        return false;
      }
      const unsigned char c = Peek();
      if (c == '"') {
        ++m_at;
        return true;
      }
      // A raw tab or newline counts too; only their escapes are allowed.
      if (c < 0x20) {
        Fail("control character " + Describe() + " in a string (write it as an escape)");
        return false;
      }
      if (c >= 0x80) {
        if (!CopyUtf8(out)) {
          return false;
        }
        continue;
      }
      ++m_at;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (AtEnd()) {
        Fail("unexpected end of file in a string");
        return false;
      }
      const unsigned char escape = Peek();
      ++m_at;
      switch (escape) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t code = 0;
          if (!Hex4(code)) {
            return false;
          }
          if (code >= 0xDC00 && code <= 0xDFFF) {
            Fail("a \\u escape holds a lone low surrogate");
            return false;
          }
          if (code >= 0xD800 && code <= 0xDBFF) {
            uint32_t low = 0;
            if (m_bytes.substr(m_at, 2) != "\\u") {
              Fail("a \\u escape holds a high surrogate without its low half");
              return false;
            }
            m_at += 2;
            if (!Hex4(low)) {
              return false;
            }
            if (low < 0xDC00 || low > 0xDFFF) {
              Fail("a \\u escape holds a high surrogate without its low half");
              return false;
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(out, code);
          break;
        }
        default:
          // Stepping back puts the error position on the escape's letter, so Describe shows it.
          --m_at;
          Fail("unknown escape: \\ followed by " + Describe());
          return false;
      }
    }
  }

  bool Digits() {
    const std::size_t start = m_at;
    while (Peek() >= '0' && Peek() <= '9') {
      ++m_at;
    }
    return m_at > start;
  }

  // Follows the JSON number grammar: an optional minus, then 0 or digits without a leading zero,
  // then an optional fraction and exponent. Examples: "-0.5e+3" passes, "01", "1." and "1e" fail,
  // and "+1" and ".5" fail as unexpected characters.
  bool ParseNumber(double& number) {
    const std::size_t start = m_at;
    if (Peek() == '-') {
      ++m_at;
    }
    if (Peek() < '0' || Peek() > '9') {
      Fail("unexpected " + Describe());
      return false;
    }
    if (Peek() == '0') {
      ++m_at;
      if (Peek() >= '0' && Peek() <= '9') {
        Fail("a number must not start with 0");
        return false;
      }
    } else {
      Digits();
    }
    if (Peek() == '.') {
      ++m_at;
      if (!Digits()) {
        Fail("expected a digit after '.' but found " + Describe());
        return false;
      }
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++m_at;
      if (Peek() == '+' || Peek() == '-') {
        ++m_at;
      }
      if (!Digits()) {
        Fail("expected a digit in the exponent but found " + Describe());
        return false;
      }
    }
    const std::string text(m_bytes.substr(start, m_at - start));
    number = ToDouble(text);
    // Example: 1e400 overflows to infinity and is refused, with m_at moved back so the error
    // points at the number's start; 1e-400 underflows and is kept.
    if (!std::isfinite(number)) {
      m_at = start;
      Fail("number " + Printable(text.substr(0, 40)) + " is beyond the range of a double");
      return false;
    }
    return true;
  }

  // The nearest double to text, which the grammar above has checked.
  // strtod follows the C locale a program may have changed; should its
  // decimal point not be '.', a stream in the classic locale reads instead.
  static double ToDouble(const std::string& text) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod took every byte, so its locale's decimal point was '.'.
    if (end == text.c_str() + text.size()) {
      return value;  // Overflow gives an infinity, underflow a tiny or zero value.
    }
    // Example: in a locale whose decimal point is ',', strtod stops at the '.' of "0.5", and the
    // classic-locale stream reads the whole text instead.
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    double parsed = 0.0;
    stream >> parsed;
    if (stream.fail()) {
      // Out of range for the stream: the exponent's sign tells which way.
      const std::size_t e = text.find_first_of("eE");
      // text[e + 1] exists because the grammar requires a sign or digit after the e. Example:
      // "1e-999" gives 0.0 and "1e999" gives HUGE_VAL, which ParseNumber then refuses as infinite.
      const bool tiny = e != std::string::npos && text[e + 1] == '-';
      return tiny ? 0.0 : HUGE_VAL;
    }
    return parsed;
  }

  // A view only: the bytes must outlive the Parser.
  std::string_view m_bytes;
  std::size_t m_at = 0;
  // The first failure's text; parsing stops there.
  std::string m_error;
  bool m_checked = false;  // The first pass found the syntax sound.
};

// ---------------------------------------------------------------------------
// The target-file format over checked bytes.

// A value as the file writes it, on one line and shortened, for an error line.
std::string Shown(std::string_view bytes, const Value& value) {
  // Example: "[ 1,\n 2 ]" is shown as "[1, 2 ]": whitespace outside strings becomes one space,
  // which is dropped at the start and after '[' or '{'.
  constexpr std::size_t kMaxShown = 40;
  std::string text;
  bool inString = false;
  bool escaped = false;
  bool space = false;
  // Gathers one byte more than kMaxShown, so that the length test below knows whether to cut.
  for (std::size_t i = value.begin; i < value.end && text.size() <= kMaxShown; ++i) {
    const char c = bytes[i];
    if (!inString && (c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
      space = true;
      continue;
    }
    if (space && !text.empty() && text.back() != '[' && text.back() != '{') {
      text += ' ';
    }
    space = false;
    text += c;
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
  if (text.size() > kMaxShown) {
    // Never cut a UTF-8 sequence in two.
    std::size_t cut = kMaxShown;
    // Backs up while the byte at cut is a UTF-8 continuation byte, so the cut falls just before a
    // lead byte.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u) {
      --cut;
    }
    text = text.substr(0, cut) + "...";
  }
  // Printable comes last, so the cut is counted in file bytes, not in escapes.
  return Printable(text);
}

// The members of the object at value, each key one of allowed and given
// once; else why not (the first offending key in file order).
std::string CollectMembers(Parser& parser, const Value& value,
                           std::initializer_list<const char*> allowed, const std::string& where,
                           const std::string& expected, Members& members) {
  // Keys must match an allowed name exactly, case included; each key is compared with every member
  // kept so far to find repeats.
  std::string error;
  parser.ForEachMember(value.begin, [&](std::string key, Value member) {
    bool known = false;
    for (const char* name : allowed) {
      known = known || key == name;
    }
    if (!known) {
      error = where + "unknown key \"" + Printable(key) + "\" (expected " + expected + ")";
      return false;
    }
    for (const auto& seen : members) {
      if (seen.first == key) {
        error = where + "key \"" + Printable(key) + "\" given twice";
        return false;
      }
    }
    members.emplace_back(std::move(key), std::move(member));
    return true;
  });
  return error;
}

// Returns the only match, since CollectMembers admits each key once; null when the key is absent.
const Value* Find(const Members& members, std::string_view key) {
  for (const auto& member : members) {
    if (member.first == key) {
      return &member.second;
    }
  }
  return nullptr;
}

// A number in [0, 1], or why value is not one.
std::string CheckUnitNumber(std::string_view bytes, const Value& value, const std::string& what,
                            double& out) {
  // Both ends are included; a string such as "0.5", true or null is refused and shown as written.
  // Example: 1.5 gives "... must be a number in [0, 1], got 1.5".
  if (value.kind == Value::Kind::kNumber && value.number >= 0.0 && value.number <= 1.0) {
    out = value.number;
    return {};
  }
  return what + " must be a number in [0, 1], got " + Shown(bytes, value);
}

using NameIndex = std::unordered_map<std::string, std::size_t>;

// Checks run in a fixed order, so the error reported is the first of these: not an object, an
// unknown or repeated key, the name (missing, not a string, not displayable, already used), each
// component, then spread.
std::string CheckTarget(std::string_view bytes, Parser& parser, const Value& entry,
                        std::size_t index, NameIndex& names, TargetEntry& out) {
  const std::string where = "targets[" + std::to_string(index) + "]";
  if (entry.kind != Value::Kind::kObject) {
    return where + " must be an object with \"name\", \"red\", \"green\" and \"blue\", got " +
           Shown(bytes, entry);
  }
  Members members;
  if (std::string why = CollectMembers(parser, entry, {"name", "red", "green", "blue", "spread"},
                                       where + ": ",
                                       "\"name\", \"red\", \"green\", \"blue\" and \"spread\"",
                                       members);
      !why.empty()) {
    return why;
  }
  const Value* name = Find(members, "name");
  if (name == nullptr) {
    return where + ": missing \"name\"";
  }
  if (name->kind != Value::Kind::kString) {
    return where + ".name must be a string, got " + Shown(bytes, *name);
  }
  out.name = name->text;
  if (std::string why = CheckTargetName(out.name); !why.empty()) {
    return where + ".name " + why;
  }
  // names maps each name to the first index that used it. Example: a second "Red" at targets[3]
  // after targets[0] gives "targets[3].name "Red" is already used by targets[0]".
  if (const auto [at, added] = names.emplace(out.name, index); !added) {
    return where + ".name \"" + Printable(out.name) + "\" is already used by targets[" +
           std::to_string(at->second) + "]";
  }
  static const char* const kComponents[] = {"red", "green", "blue"};
  // Pointers into out let one loop check and fill red, green and blue, in that order.
  double* const components[] = {&out.red, &out.green, &out.blue};
  for (std::size_t c = 0; c < 3; ++c) {
    const Value* value = Find(members, kComponents[c]);
    if (value == nullptr) {
      return where + ": missing \"" + kComponents[c] + "\"";
    }
    if (std::string why =
            CheckUnitNumber(bytes, *value, where + "." + kComponents[c], *components[c]);
        !why.empty()) {
      return why;
    }
  }
  if (const Value* spread = Find(members, "spread"); spread != nullptr) {
    if (std::string why = CheckUnitNumber(bytes, *spread, where + ".spread", out.spread);
        !why.empty()) {
      return why;
    }
    // hasSpread tells an absent spread from one given as 0.
    out.hasSpread = true;
  }
  return {};
}

std::string CheckDocument(std::string_view bytes, Parser& parser, TargetFileContents& out) {
  // The top-level value's contents are skipped, so this gives only its kind and range.
  const Value document = parser.ValueAt(0);
  if (document.kind != Value::Kind::kObject) {
    return "the top level must be an object with \"threshold\" and \"targets\", got " +
           Shown(bytes, document);
  }
  Members members;
  if (std::string why = CollectMembers(parser, document, {"threshold", "targets"}, "",
                                       "\"threshold\" and \"targets\"", members);
      !why.empty()) {
    return why;
  }
  const Value* threshold = Find(members, "threshold");
  if (threshold == nullptr) {
    return "missing \"threshold\"";
  }
  if (std::string why = CheckUnitNumber(bytes, *threshold, "\"threshold\"", out.threshold);
      !why.empty()) {
    return why;
  }
  const Value* targets = Find(members, "targets");
  if (targets == nullptr) {
    return "missing \"targets\"";
  }
  if (targets->kind != Value::Kind::kArray) {
    return "\"targets\" must be a list, got " + Shown(bytes, *targets);
  }
  NameIndex names;
  // Cleared before filling; after an error, out keeps the targets that were checked before the
  // failing one.
  out.targets.clear();
  std::string error;
  std::size_t index = 0;
  parser.ForEachItem(targets->begin, [&](Value entry) {
    TargetEntry target;
    error = CheckTarget(bytes, parser, entry, index, names, target);
    if (!error.empty()) {
      return false;
    }
    out.targets.push_back(std::move(target));
    // index counts the targets taken; since the walk stops at the first error, it equals the
    // position in the list.
    ++index;
    return true;
  });
  return error;
}

// Characters that move the cursor, change direction or show nothing; any of
// them in a name would make two names look alike or garble a line.
bool IsInvisibleOrControl(uint32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
    return true;  // C0, DEL, C1 (U+0085 included).
  }
  switch (c) {
    case 0x00AD:  // Soft hyphen.
    case 0x061C:  // Arabic letter mark.
    case 0x06DD:
    case 0x070F:
    case 0x08E2:
    case 0x180E:  // Mongolian vowel separator.
    case 0xFEFF:  // Byte-order mark.
    case 0x110BD:
    case 0x110CD:
    case 0xE0001:
      return true;
    default:
      break;
  }
  return (c >= 0x0600 && c <= 0x0605) ||    // Arabic number signs.
         (c >= 0x200B && c <= 0x200F) ||    // Zero-width characters, LRM, RLM.
         (c >= 0x2028 && c <= 0x202E) ||    // Line and paragraph separators, bidi embeddings.
         (c >= 0x2060 && c <= 0x206F) ||    // Word joiner, invisible operators, bidi isolates.
         (c >= 0xFFF9 && c <= 0xFFFB) ||    // Interlinear annotation.
         (c >= 0x13430 && c <= 0x1343F) ||  // Egyptian hieroglyph format controls.
         (c >= 0x1BCA0 && c <= 0x1BCA3) ||  // Shorthand format controls.
         (c >= 0x1D173 && c <= 0x1D17A) ||  // Musical symbol format controls.
         (c >= 0xE0020 && c <= 0xE007F);    // Tag characters.
}

}  // namespace

// Example: "é" (bytes C3 A9) becomes "\xC3\xA9" and a tab becomes "\x09"; printable ASCII is
// copied as it is.
std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

// Applies the same UTF-8 rules as the Parser's CopyUtf8, adds the check for control and invisible
// characters, and reports the first offence with its byte offset. Example: "ab" followed by byte
// 0x80 gives "is not valid UTF-8 (byte 2)".
std::string CheckDisplayText(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = 0;
    uint32_t c = 0;
    uint32_t smallest = 0;
    if (lead < 0x80) {
      length = 1;
      c = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      c = lead & 0x1Fu;
      smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      c = lead & 0x0Fu;
      smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      c = lead & 0x07u;
      smallest = 0x10000;
    } else {
      return "is not valid UTF-8 (byte " + std::to_string(i) + ")";
    }
    // Checked before any continuation byte is read, so a sequence cut off at the end is never read
    // past.
    if (text.size() - i < static_cast<std::size_t>(length)) {
      return "is not valid UTF-8 (cut short at byte " + std::to_string(i) + ")";
    }
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0u) != 0x80u) {
        return "is not valid UTF-8 (byte " + std::to_string(i + static_cast<std::size_t>(k)) + ")";
      }
      c = (c << 6) | (next & 0x3Fu);
    }
    if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      return "is not valid UTF-8 (byte " + std::to_string(i) + ")";
    }
    if (IsInvisibleOrControl(c)) {
      char code[16];
      // Example: a zero-width space is reported as "U+200B at byte" followed by its offset.
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      return std::string("must not contain control or invisible formatting characters (") +
             code + " at byte " + std::to_string(i) + ")";
    }
    i += static_cast<std::size_t>(length);
  }
  return {};
}

// Returns a fragment that the caller puts after "targets[i].name "; an empty name is refused
// before anything else.
std::string CheckTargetName(std::string_view name) {
  if (name.empty()) {
    return "must not be empty";
  }
  // Names are printed raw in text and CSV lines, so each must show as what
  // it is: one line, no invisible characters that make two names look alike.
  if (std::string why = CheckDisplayText(name); !why.empty()) {
    return "\"" + Printable(name) + "\" " + why;
  }
  return {};
}

std::string ParseTargetFile(std::string_view bytes, TargetFileContents& out) {
  // Checked before parsing; kMaxTargetFileBytes >> 20 shows the limit in whole MiB, rounded down.
  if (bytes.size() > kMaxTargetFileBytes) {
    return "larger than the limit of " + std::to_string(kMaxTargetFileBytes >> 20) + " MiB";
  }
  Parser parser(bytes);
  if (std::string why = parser.CheckSyntax(); !why.empty()) {
    return why;
  }
  // Reached only once the syntax is sound, which CheckDocument's second pass depends on.
  return CheckDocument(bytes, parser, out);
}

namespace {

std::string LimitText() { return std::to_string(kMaxTargetFileBytes >> 20) + " MiB"; }

#ifndef _WIN32
// Codes not listed are shown by number.
std::string ErrnoText(int error) {
  // strerror's text for the codes a read can give, without its thread-safety doubts.
  switch (error) {
    case EACCES: return "permission denied";
    case ENOENT: return "no such file";
    case ENOTDIR: return "a part of the path is not a directory";
    case ENAMETOOLONG: return "the path is too long";
    case ELOOP: return "too many symbolic links";
    case EISDIR: return "is a directory";
    case EIO: return "input/output error";
    case ENOMEM: return "out of memory";
    case EMFILE:
    case ENFILE: return "too many open files";
    default: return "error " + std::to_string(error);
  }
}
#endif

}  // namespace

#ifdef _WIN32

namespace {

std::wstring Wide(const std::string& text) {
  if (text.empty()) {
    return std::wstring();
  }
  // The first call measures and the second converts; when the conversion fails, size is 0 and the
  // result is empty.
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
  }
  return wide;
}

}  // namespace

std::string ReadTargetFileBytes(const std::string& path, std::string& bytes, bool& existed) {
  bytes.clear();
  existed = false;
  const std::wstring wide = Wide(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    // Only a missing file or path leaves existed false; any other failure counts as existing.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return "no such file";
    }
    existed = true;
    return "cannot be opened (error " + std::to_string(error) + ")";
  }
  existed = true;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return "is a directory";
  }
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return "cannot be opened (error " + std::to_string(GetLastError()) + ")";
  }
  // Pipes, consoles and other handles that are not disk files are refused after a successful open.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return "is not a regular file";
  }
  bool failed = false;
  char buffer[65536];
  // Stops once more than kMaxTargetFileBytes are held, at most one 64 KiB buffer past the limit,
  // so the size test below catches both oversized files and files that grow during the read.
  while (bytes.size() <= kMaxTargetFileBytes) {
    DWORD got = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
      failed = true;
      break;
    }
    if (got == 0) {
      break;
    }
    bytes.append(buffer, got);
  }
  CloseHandle(file);
  if (failed) {
    return "read error";
  }
  if (bytes.size() > kMaxTargetFileBytes) {
    return "more than the limit of " + LimitText();
  }
  return {};
}

std::string DeployDirectory() {
  // The first call returns the size needed with the terminator; the second returns the length
  // without it, which the resize keeps.
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring wide(size, L'\0');
  const DWORD length = size == 0 ? 0 : GetCurrentDirectoryW(size, &wide[0]);
  wide.resize(length);
  std::string directory;
  if (length > 0) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(length),
                                          nullptr, 0, nullptr, nullptr);
    directory.resize(static_cast<std::size_t>(bytes > 0 ? bytes : 0));
    if (bytes > 0) {
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(length), &directory[0], bytes,
                          nullptr, nullptr);
    }
  }
  // A drive's root already ends in a separator.
  if (directory.empty() || (directory.back() != '\\' && directory.back() != '/')) {
    directory += '\\';
  }
  // Example: a current directory of C:\work gives C:\work\src\main\deploy.
  return directory + "src\\main\\deploy";
}

#else

// A message for a file that is not regular, chosen from its stat mode in the order tested here.
std::string KindOf(unsigned long mode) {
  if (S_ISDIR(mode)) {
    return "is a directory";
  }
  if (S_ISFIFO(mode)) {
    return "is a FIFO, not a regular file";
  }
  if (S_ISCHR(mode) || S_ISBLK(mode)) {
    return "is a device, not a regular file";
  }
  if (S_ISSOCK(mode)) {
    return "is a socket, not a regular file";
  }
  return "is not a regular file";
}

std::string ReadTargetFileBytes(const std::string& path, std::string& bytes, bool& existed) {
  bytes.clear();
  // Non-blocking, so that opening a FIFO with no writer returns at once.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  // By short-circuit, errno is read only when open failed; only ENOENT leaves existed false.
  existed = fd >= 0 || errno != ENOENT;
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT) {
      struct stat link {};
      // lstat succeeding for a missing file means the path is a symbolic link whose target is
      // gone; existed stays false.
      return ::lstat(path.c_str(), &link) == 0 ? "is a symbolic link to a missing file"
                                                 : "no such file";
    }
    return ErrnoText(error);
  }
  struct stat info {};
  // fstat on the descriptor checks the file that was actually opened, whatever the path names by
  // now.
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return ErrnoText(error);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return KindOf(info.st_mode);
  }
  // A file that is already too large is refused from its size, before any byte is read.
  if (static_cast<uint64_t>(info.st_size) > kMaxTargetFileBytes) {
    ::close(fd);
    return "is " + std::to_string(info.st_size) + " bytes, more than the limit of " + LimitText();
  }
  bool failed = false;
  char buffer[65536];
  // Read one byte past the limit at most: a file that grows while it is
  // read is refused too.
  while (bytes.size() <= kMaxTargetFileBytes) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      failed = true;
      break;
    }
  }
  ::close(fd);
  if (failed) {
    return "read error";
  }
  if (bytes.size() > kMaxTargetFileBytes) {
    return "more than the limit of " + LimitText();
  }
  return {};
}

std::string DeployDirectory() {
#if defined(__FIRST_SYSTEMCORE__)
  // Systemcore (2027), whose toolchain defines this as WPILib's build does:
  // WPILib's fixed folder there.
  return "/home/systemcore/deploy";
#elif defined(__FRC_ROBORIO__) || (defined(__linux__) && defined(__arm__))
  // The robot controller: WPILib's fixed folder, where deploy copies files.
  return "/home/lvuser/deploy";
#else
  // Simulation: the project's own src/main/deploy, the program being started
  // from the project folder as GradleRIO's simulate tasks do.
  std::string directory;
  // getcwd needs room for the whole path: the buffer doubles from 256 bytes on each ERANGE, and
  // the loop gives up once a buffer larger than 1 MiB is still too small.
  std::vector<char> buffer(256);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      directory = buffer.data();
      break;
    }
    if (errno != ERANGE || buffer.size() > (1u << 20)) {
      directory = ".";  // The working directory has gone; relative names still resolve.
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  // Example: "/work/proj" becomes "/work/proj/src/main/deploy".
  if (directory.empty() || directory.back() != '/') {
    directory += '/';  // The root already ends in one.
  }
  return directory + "src/main/deploy";
#endif
}

#endif

}  // namespace zoven::detail
