/*
 * Turns Readings and match results into text, JSON or CSV records. DeriveColours fills the colour
 * and CIE fields from the raw counts, and must run before an ok reading is formatted.
 * AppendReading and AppendMatch share a head for JSON and CSV that writes time and status and, for
 * a failed or reset reading, ends the record there; text mode prints a sentence instead. Text
 * lines are sized for 80 columns, with a true-colour ANSI swatch and a proximity bar when writing
 * to a terminal. FormatReading and FormatMatch give one record without its line end.
 */
#include "ReadingFormat.h"

#include <algorithm>
#include <cmath>

#include <zoven/CIEColor.h>

#include "Text.h"

namespace zoven::tool {

namespace {

// A proximity equal to the mask fills the bar; half of it fills eight of the sixteen cells.
constexpr uint32_t kProximityFullScale = Tincta::kProximityMask;
constexpr int kBarCells = 16;
constexpr std::size_t kLineColumns = 80;
constexpr std::size_t kSwatchColumns = 5;  // Four coloured cells and a space.

// Columns text takes on a terminal: one per character.
std::size_t Columns(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    count += (static_cast<unsigned char>(c) & 0xC0u) != 0x80u ? 1 : 0;
  }
  return count;
}

constexpr std::string_view kFailedText = "failed: no answer from the sensor (transfer failed)";
constexpr std::string_view kResetText =
    "reset: the sensor had restarted; started it again and re-applied the settings";
constexpr std::string_view kResetUnrecoveredText =
    "reset: the sensor had restarted and could not be started again";

// Out-of-range components are clamped first; 0.5 becomes 127.5 and rounds to 128.
int To8Bit(double component) {
  return static_cast<int>(std::lround(std::clamp(component, 0.0, 1.0) * 255.0));
}

std::string Bar(double fraction, int cells) {
  // A NaN or infinite fraction draws an empty bar; 0.5 over 16 cells gives 8 filled and 8 dotted
  // cells.
  const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
  const int filled = static_cast<int>(std::lround(clamped * cells));
  std::string out = "[";
  for (int i = 0; i < cells; ++i) {
    out += i < filled ? "\u2588" : "\u00B7";
  }
  out += "]";
  return out;
}

// Called only for readings that are not ok; every status other than kFailed is treated as a reset.
std::string_view StatusText(const Reading& r) {
  if (r.status == ReadingStatus::kFailed) {
    return kFailedText;
  }
  return r.restartFailed ? kResetUnrecoveredText : kResetText;
}

void AppendColour3(std::string& out, const zoven::platform::Color& c, int digits, char separator) {
  AppendFixed(out, c.red, digits);
  out += separator;
  AppendFixed(out, c.green, digits);
  out += separator;
  AppendFixed(out, c.blue, digits);
}

// JSON carries the decimals CSV does: colour and confidence 6, CIE 4.
constexpr int kColourDecimals = 6;
constexpr int kCieDecimals = 4;
constexpr int kConfidenceDecimals = 6;

void AppendJsonColour(std::string& out, const zoven::platform::Color& c) {
  out += "\"color\":{\"red\":";
  AppendJsonFixed(out, c.red, kColourDecimals);
  out += ",\"green\":";
  AppendJsonFixed(out, c.green, kColourDecimals);
  out += ",\"blue\":";
  AppendJsonFixed(out, c.blue, kColourDecimals);
  out += '}';
}

// {"time":"...","status":"..." and, for a reading without values, the
// sentence and the closing brace.
bool AppendJsonHead(std::string& out, const Reading& r) {
  out += "{\"time\":\"";
  AppendTimestamp(out, r.time);
  out += "\",\"status\":\"";
  out += StatusName(r.status);
  out += '"';
  // true tells the caller to go on with the values; otherwise the record is already closed with
  // its message and the caller must stop.
  if (r.status == ReadingStatus::kOk) {
    return true;
  }
  out += ",\"message\":";
  AppendJsonString(out, StatusText(r));
  out += "}\n";
  return false;
}

// time,status, and for a reading without values the empty fields and the
// line end.
bool AppendCsvHead(std::string& out, const Reading& r, int valueFields) {
  AppendTimestamp(out, r.time);
  out += ',';
  out += StatusName(r.status);
  if (r.status == ReadingStatus::kOk) {
    return true;
  }
  // The commas keep the row at the header's column count: 11 value fields for readings (13 columns
  // less time and status), 7 for matches (9 less 2).
  out.append(static_cast<std::size_t>(valueFields), ',');
  out += '\n';
  return false;
}

void AppendSwatch(std::string& out, const Reading& r) {
  // The CIE colour is scaled to full scale before conversion, so the swatch shows hue and
  // saturation rather than brightness.
  const zoven::platform::Color c = DisplayColour(r.cieX, r.cieY, r.cieZ);
  out += "\x1b[48;2;";
  AppendUnsigned(out, static_cast<uint64_t>(To8Bit(c.red)));
  out += ';';
  AppendUnsigned(out, static_cast<uint64_t>(To8Bit(c.green)));
  out += ';';
  AppendUnsigned(out, static_cast<uint64_t>(To8Bit(c.blue)));
  // Four painted spaces, a colour reset and one plain space make the 5 columns that kSwatchColumns
  // reserves.
  out += "m    \x1b[0m ";
}

}  // namespace

std::string_view StatusName(ReadingStatus status) {
  switch (status) {
    case ReadingStatus::kOk:
      return "ok";
    case ReadingStatus::kFailed:
      return "failed";
    case ReadingStatus::kReset:
      break;
  }
  // kReset, and any value the switch does not list, give "reset".
  return "reset";
}

void DeriveColours(Reading& reading) {
  reading.color = Tincta::ToColor(reading.raw);
  const CIEColor cie = Tincta::ToCIEColor(reading.raw);
  reading.cieX = cie.GetX();
  reading.cieY = cie.GetY();
  reading.cieZ = cie.GetZ();
}

zoven::platform::Color DisplayColour(double x, double y, double z) {
  return CIEColor(x, y, z).ScaledToFullScale().ToRGB();
}

std::string ProximityBar(uint32_t proximity) {
  return Bar(static_cast<double>(proximity) / kProximityFullScale, kBarCells);
}

std::string ProgressBar(int done, int total) {
  // A total of zero or less shows a full bar, as in "0/0".
  const double fraction = total > 0 ? static_cast<double>(done) / total : 1.0;
  return Bar(fraction, 30) + " " + std::to_string(done) + "/" + std::to_string(total);
}

std::string ReadCsvHeader() {
  return "time,status,raw_red,raw_green,raw_blue,raw_ir,red,green,blue,cie_x,cie_y,cie_z,"
         "proximity";
}

void AppendReading(std::string& out, const Reading& r, Format format, bool terminal) {
  switch (format) {
    case Format::kJson:
      if (!AppendJsonHead(out, r)) {
        return;
      }
      out += ",\"raw\":{\"red\":";
      AppendUnsigned(out, r.raw.red);
      out += ",\"green\":";
      AppendUnsigned(out, r.raw.green);
      out += ",\"blue\":";
      AppendUnsigned(out, r.raw.blue);
      out += ",\"ir\":";
      AppendUnsigned(out, r.raw.ir);
      out += "},";
      AppendJsonColour(out, r.color);
      out += ",\"cie\":{\"x\":";
      AppendJsonFixed(out, r.cieX, kCieDecimals);
      out += ",\"y\":";
      AppendJsonFixed(out, r.cieY, kCieDecimals);
      out += ",\"z\":";
      AppendJsonFixed(out, r.cieZ, kCieDecimals);
      out += "},\"proximity\":";
      AppendUnsigned(out, r.proximity);
      out += "}\n";
      return;
    case Format::kCsv:
      if (!AppendCsvHead(out, r, 11)) {
        return;
      }
      for (const uint32_t count : {r.raw.red, r.raw.green, r.raw.blue, r.raw.ir}) {
        out += ',';
        AppendUnsigned(out, count);
      }
      out += ',';
      AppendColour3(out, r.color, kColourDecimals, ',');
      for (const double v : {r.cieX, r.cieY, r.cieZ}) {
        out += ',';
        AppendFixed(out, v, kCieDecimals);
      }
      out += ',';
      AppendUnsigned(out, r.proximity);
      out += '\n';
      return;
    case Format::kText:
      break;
  }
  // Failed and reset readings get only their sentence in text mode, with no swatch or values.
  if (r.status != ReadingStatus::kOk) {
    out += StatusText(r);
    out += '\n';
    return;
  }
  // At most 75 columns with 20-bit counts, 80 with the swatch.
  if (terminal) {
    AppendSwatch(out, r);
  }
  out += "raw ";
  AppendUnsigned(out, r.raw.red);
  out += ' ';
  AppendUnsigned(out, r.raw.green);
  out += ' ';
  AppendUnsigned(out, r.raw.blue);
  out += "  ir ";
  AppendUnsigned(out, r.raw.ir);
  out += "  color ";
  AppendColour3(out, r.color, 3, ' ');
  out += "  prox ";
  AppendUnsigned(out, r.proximity);
  out += '\n';
}

std::string MatchCsvHeader() { return "time,status,target,confidence,pass,red,green,blue,proximity"; }

void AppendMatch(std::string& out, const Reading& r, const MatchResult& m, Format format,
                 bool terminal) {
  switch (format) {
    case Format::kJson:
      if (!AppendJsonHead(out, r)) {
        return;
      }
      out += ",\"target\":";
      if (m.target) {
        AppendJsonString(out, *m.target);
      } else {
        out += "null";
      }
      out += ",\"confidence\":";
      AppendJsonFixed(out, m.confidence, kConfidenceDecimals);
      out += m.pass ? ",\"pass\":true," : ",\"pass\":false,";
      AppendJsonColour(out, r.color);
      out += ",\"proximity\":";
      AppendUnsigned(out, r.proximity);
      out += "}\n";
      return;
    case Format::kCsv:
      if (!AppendCsvHead(out, r, 7)) {
        return;
      }
      out += ',';
      out += CsvField(m.target.value_or(""));
      out += ',';
      AppendFixed(out, m.confidence, kConfidenceDecimals);
      out += m.pass ? ",true," : ",false,";
      AppendColour3(out, r.color, kColourDecimals, ',');
      out += ',';
      AppendUnsigned(out, r.proximity);
      out += '\n';
      return;
    case Format::kText:
      break;
  }
  if (r.status != ReadingStatus::kOk) {
    out += StatusText(r);
    out += '\n';
    return;
  }
  // After the name: its verdict, and on a terminal the swatch stands for the
  // colour's numbers, so that the line with its proximity bar fits.
  std::string rest = " confidence ";
  // On a terminal the swatch and bar stand in for the colour numbers, keeping the line within 80
  // columns.
  AppendFixed(rest, m.confidence, 4);
  rest += m.pass ? "  pass" : "  fail";
  if (!terminal) {
    rest += "  color ";
    AppendColour3(rest, r.color, 4, ' ');
  }
  rest += "  proximity ";
  AppendUnsigned(rest, r.proximity);
  if (terminal) {
    rest += ' ';
    rest += ProximityBar(r.proximity);
  }
  // A long name is cut to what the 80 columns leave it.
  constexpr std::size_t kNameWidth = 10;
  // used is what the line needs beside the name; with a terminal and a rest of 60 columns, used is
  // 65 and the name gets 15; if the rest fills the line, the name still gets 10.
  const std::size_t used = (terminal ? kSwatchColumns : 0) + Columns(rest);
  const std::size_t room = kLineColumns > used ? kLineColumns - used : kNameWidth;
  const std::string name = FitColumns(m.target.value_or("(none)"), room);
  if (terminal) {
    AppendSwatch(out, r);
  }
  out += name;
  // Names shorter than 10 columns are padded so the verdicts line up from row to row.
  if (Columns(name) < kNameWidth) {
    out.append(kNameWidth - Columns(name), ' ');
  }
  out += rest;
  out += '\n';
}

std::string FormatReading(const Reading& reading, Format format, bool terminal) {
  std::string line;
  AppendReading(line, reading, format, terminal);
  // Every path of AppendReading ends its record with '\n', so this always removes that line end.
  line.pop_back();
  return line;
}

std::string FormatMatch(const Reading& reading, const MatchResult& match, Format format,
                        bool terminal) {
  std::string line;
  AppendMatch(line, reading, match, format, terminal);
  // As for readings, AppendMatch ends each record with '\n', which is dropped here.
  line.pop_back();
  return line;
}

}  // namespace zoven::tool
