/*
 * Formats values and text for the tool's CSV, JSON and terminal output, and wraps its messages.
 * Each Append function adds to the caller's string, so a whole line is built in one buffer. The
 * UTF-8 aware helpers find character boundaries by skipping continuation bytes (10xxxxxx) and
 * never decode code points.
 */
#include "Text.h"

#include "DisplayText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace zoven::tool {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

// The target file's reader decides what a name may hold; the tool shows and
// checks text by the same rule, so a name one accepts the other shows.
std::string Printable(std::string_view text) { return detail::Printable(text); }

std::string CheckDisplayText(std::string_view text) { return detail::CheckDisplayText(text); }

std::string CsvField(std::string_view text) {
  // A field without comma, quote or line break goes out unchanged; otherwise quotes are doubled
  // inside enclosing quotes, so a"b becomes "a""b".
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
  // Without a format, to_chars gives the shortest text that reads back as the same double, which
  // fits in 32 bytes.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void AppendFixed(std::string& out, double value, int digits) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
  // Fixed notation of 1e300 needs over 300 characters and fails with value_too_large; the %g
  // fallback then writes 1e+300.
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
    // cutAt marks the character that would take the last column, so the ellipsis replaces it:
    // abcdef in 4 columns gives abc….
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
  // Rounding toward negative infinity keeps the time of day non-negative before 1970: ms = -1
  // gives day -1 and 86399999 ms, printed 1969-12-31T23:59:59.999Z.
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
    // Spaces outside double quotes split units and runs of spaces collapse, so a quoted passage
    // stays one unit.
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
      // The cut backs off continuation bytes so no character splits; stopping at 1 keeps each
      // piece non-empty so the loop ends.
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
    // Lines fill greedily; with width 0 each word after the first starts a new line.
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
