#include "Text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace zoven::tool {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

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
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      return std::string("must not contain control or invisible formatting characters (") +
             code + " at byte " + std::to_string(i) + ")";
    }
    i += static_cast<std::size_t>(length);
  }
  return {};
}

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    return std::string(text);
  }
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') {
      out += '"';
    }
    out += c;
  }
  out += '"';
  return out;
}

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  out += '"';
}

void AppendJsonNumber(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void AppendFixed(std::string& out, double value, int digits) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
  if (result.ec == std::errc()) {
    out.append(buffer, result.ptr);
    return;
  }
  // Huge values do not fit; %g always does.
  const int n = std::snprintf(buffer, sizeof buffer, "%g", value);
  out.append(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

void AppendJsonFixed(std::string& out, double value, int digits) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  AppendFixed(out, value, digits);
}

std::string FitColumns(std::string_view text, std::size_t columns) {
  std::size_t count = 0;
  std::size_t cutAt = 0;  // Where the text is cut to leave room for the ellipsis.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0u) == 0x80u) {
      continue;  // Inside a character.
    }
    if (count + 1 == columns) {
      cutAt = i;
    }
    ++count;
  }
  if (count <= columns) {
    return std::string(text);
  }
  return columns == 0 ? std::string() : std::string(text.substr(0, cutAt)) + "\u2026";
}

void AppendUnsigned(std::string& out, uint64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void AppendTimestamp(std::string& out, std::chrono::system_clock::time_point time) {
  using std::chrono::duration_cast;
  const int64_t ms =
      duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
  int64_t days = ms / 86400000;
  int64_t inDay = ms % 86400000;
  if (inDay < 0) {
    inDay += 86400000;
    --days;
  }
  // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  char buffer[40];
  const int n = std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.%03lldZ",
                              static_cast<long long>(year), static_cast<long long>(month),
                              static_cast<long long>(day),
                              static_cast<long long>(inDay / 3600000),
                              static_cast<long long>(inDay / 60000 % 60),
                              static_cast<long long>(inDay / 1000 % 60),
                              static_cast<long long>(inDay % 1000));
  out.append(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

std::string Fixed(double value, int digits) {
  std::string out;
  AppendFixed(out, value, digits);
  return out;
}

std::string Wrap(const std::string& text, std::size_t width) {
  std::vector<std::string> units;
  std::string unit;
  bool quoted = false;
  for (const char c : text) {
    if (c == ' ' && !quoted) {
      if (!unit.empty()) {
        units.push_back(std::move(unit));
        unit.clear();
      }
      continue;
    }
    if (c == '"') {
      quoted = !quoted;
    }
    unit += c;
  }
  if (!unit.empty()) {
    units.push_back(std::move(unit));
  }
  // A word longer than a line (a long path, a long quoted name) is cut,
  // between characters, so that no line is longer than width.
  std::vector<std::string> pieces;
  for (std::string& word : units) {
    while (width > 0 && word.size() > width) {
      std::size_t cut = width;
      while (cut > 1 && (static_cast<unsigned char>(word[cut]) & 0xC0u) == 0x80u) {
        --cut;
      }
      pieces.push_back(word.substr(0, cut));
      word.erase(0, cut);
    }
    pieces.push_back(std::move(word));
  }
  std::string out;
  std::size_t column = 0;
  for (const std::string& word : pieces) {
    if (column > 0 && column + 1 + word.size() > width) {
      out += '\n';
      column = 0;
    } else if (column > 0) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
  }
  return out;
}

}  // namespace zoven::tool
