#include "StrictJson.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <locale>
#include <sstream>
#include <utility>

#include "DisplayText.h"

namespace zoven::detail {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

// A first pass checks the whole document's syntax and depth without keeping
// anything; a second walks only the parts the caller asks for, one level at
// a time, so memory stays proportional to what is kept, whatever the file
// holds.
class JsonReader::Parser {
 public:
  Parser(std::string_view bytes, int maxDepth, std::string depthHint)
      : m_bytes(bytes), m_maxDepth(maxDepth), m_depthHint(std::move(depthHint)) {
    // RFC 8259 lets a parser ignore a leading byte-order mark, which some
    // editors write; the document, and its line 1, start after it.
    if (m_bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
      m_start = kByteOrderMark.size();
    }
  }

  // First pass: "" when bytes hold one well-formed document no deeper than
  // the limit, else why not.
  std::string CheckSyntax() {
    m_at = m_start;
    SkipSpace();
    if (!ParseValue(nullptr, 0)) {
      return m_error;
    }
    SkipSpace();
    if (m_at != m_bytes.size()) {
      return Fail("unexpected " + Describe() + " after the end of the document");
    }
    m_checked = true;
    return {};
  }

  // Second pass (on checked bytes): the document's top-level value.
  JsonValue Document() {
    m_at = m_start;
    SkipSpace();
    JsonValue value;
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
      ++m_at;  // ':'
      SkipSpace();
      JsonValue value;
      ParseValue(&value, 0);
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
      JsonValue value;
      ParseValue(&value, 0);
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
  unsigned char Peek() const { return AtEnd() ? 0 : static_cast<unsigned char>(m_bytes[m_at]); }

  void SkipSpace() {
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
    std::size_t lineStart = m_start;
    const std::size_t limit = m_at < m_bytes.size() ? m_at : m_bytes.size();
    for (std::size_t i = m_start; i < limit; ++i) {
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
    if (m_bytes.substr(m_at, word.size()) != word) {
      Fail("unexpected " + Describe());
      return false;
    }
    m_at += word.size();
    return true;
  }

  // One value; out, when given, receives its kind, place and scalar content.
  bool ParseValue(JsonValue* out, int depth) {
    if (AtEnd()) {
      Fail("unexpected end of file");
      return false;
    }
    JsonValue ignored;
    JsonValue& value = out != nullptr ? *out : ignored;
    value.begin = m_at;
    bool ok = false;
    switch (Peek()) {
      case '{':
        value.kind = JsonValue::Kind::kObject;
        ok = m_checked ? SkipChecked() : ParseObject(depth + 1);
        break;
      case '[':
        value.kind = JsonValue::Kind::kArray;
        ok = m_checked ? SkipChecked() : ParseArray(depth + 1);
        break;
      case '"':
        value.kind = JsonValue::Kind::kString;
        ok = ParseString(value.text);
        break;
      case 't':
        value.kind = JsonValue::Kind::kBool;
        value.boolean = true;
        ok = Literal("true");
        break;
      case 'f':
        value.kind = JsonValue::Kind::kBool;
        ok = Literal("false");
        break;
      case 'n':
        value.kind = JsonValue::Kind::kNull;
        ok = Literal("null");
        break;
      default:
        value.kind = JsonValue::Kind::kNumber;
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
    if (depth > m_maxDepth) {
      m_error = "nested deeper than " + std::to_string(m_maxDepth) + " levels (" + m_depthHint + ")";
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
    if (Peek() == ']') {
      ++m_at;
      return true;
    }
    for (;;) {
      SkipSpace();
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
    const Utf8Char c = DecodeUtf8(m_bytes, m_at);
    if (c.length == 0) {
      Fail("invalid UTF-8");
      return false;
    }
    out.append(m_bytes.data() + m_at, c.length);
    m_at += c.length;
    return true;
  }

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
    if (end == text.c_str() + text.size()) {
      return value;  // Overflow gives an infinity, underflow a tiny or zero value.
    }
    std::istringstream stream(text);
    stream.imbue(std::locale::classic());
    double parsed = 0.0;
    stream >> parsed;
    if (stream.fail()) {
      // Out of range for the stream: the exponent's sign tells which way.
      const std::size_t e = text.find_first_of("eE");
      const bool tiny = e != std::string::npos && text[e + 1] == '-';
      return tiny ? 0.0 : HUGE_VAL;
    }
    return parsed;
  }

  std::string_view m_bytes;
  int m_maxDepth;
  std::string m_depthHint;
  std::size_t m_start = 0;  // Where the document begins, after any byte-order mark.
  std::size_t m_at = 0;
  std::string m_error;
  bool m_checked = false;  // The first pass found the syntax sound.
};

JsonReader::JsonReader(std::string_view bytes, int maxDepth, std::string depthHint)
    : m_parser(std::make_unique<Parser>(bytes, maxDepth, std::move(depthHint))) {}

JsonReader::~JsonReader() = default;

std::string JsonReader::CheckSyntax() { return m_parser->CheckSyntax(); }

JsonValue JsonReader::Document() { return m_parser->Document(); }

void JsonReader::ForEachMember(const JsonValue& object,
                               const std::function<bool(std::string, JsonValue)>& each) {
  m_parser->ForEachMember(object.begin, each);
}

void JsonReader::ForEachItem(const JsonValue& list, const std::function<bool(JsonValue)>& each) {
  m_parser->ForEachItem(list.begin, each);
}

}  // namespace zoven::detail
