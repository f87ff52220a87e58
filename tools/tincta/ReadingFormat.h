#pragma once

// How readings and matches are printed: plain text, text with colour for a
// terminal, JSON lines, or CSV. Every line comes from one measurement, and a
// reading that did not arrive is printed as what it is, never as numbers.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <zoven/TinctaPlatform.h>
#include <zoven/Tincta.h>

#include "Names.h"

namespace zoven::tool {

/// Output formats of read and match.
enum class Format { kText, kJson, kCsv };

constexpr std::array<Named<Format>, 3> kFormatNames = {{
    {"text", Format::kText},
    {"json", Format::kJson},
    {"csv", Format::kCsv},
}};

/// What became of one attempt to read the sensor.
enum class ReadingStatus {
  kOk,      ///< The values below came from one measurement.
  kFailed,  ///< The transfer failed: no values.
  kReset,   ///< The sensor had reset (its values were void); it was restarted.
};

/// The word for a status in JSON and CSV: "ok", "failed", "reset".
std::string_view StatusName(ReadingStatus status);

/// Everything one reading shows, all from one measurement.
struct Reading {
  std::chrono::system_clock::time_point time;
  ReadingStatus status = ReadingStatus::kOk;
  Tincta::RawColor raw{0, 0, 0, 0};
  zoven::platform::Color color;  ///< The normalised colour.
  double cieX = 0.0;
  double cieY = 0.0;
  double cieZ = 0.0;
  uint32_t proximity = 0;
  bool restartFailed = false;  ///< For kReset: the sensor could not be restarted.
};

/// The colour and CIE values the library gives for raw counts, filled in
/// from reading.raw (as GetColor and GetCIEColor compute them).
void DeriveColours(Reading& reading);

/// The best target for a reading.
struct MatchResult {
  std::optional<std::string_view> target;  ///< Set only when the match passes.
  double confidence = 0.0;
  bool pass = false;  ///< confidence exceeds the threshold.
};

/// The colour a swatch shows for a reading's CIE values, scaled to full
/// scale (CIEColor::ScaledToFullScale): bright readings show their hue at
/// full brightness, dim ones stay dim.
zoven::platform::Color DisplayColour(double x, double y, double z);

/// A bar of proximity's share of the 11-bit range.
std::string ProximityBar(uint32_t proximity);

/// A progress bar for done of total.
std::string ProgressBar(int done, int total);

/// The CSV header of read.
std::string ReadCsvHeader();
/// Append one reading as a line, newline included. terminal adds the swatch
/// to text.
void AppendReading(std::string& out, const Reading& reading, Format format, bool terminal);

/// The CSV header of match.
std::string MatchCsvHeader();
/// Append one match as a line, newline included.
void AppendMatch(std::string& out, const Reading& reading, const MatchResult& match,
                 Format format, bool terminal);

/// One reading as a line (without the newline).
std::string FormatReading(const Reading& reading, Format format, bool terminal);
/// One match as a line (without the newline).
std::string FormatMatch(const Reading& reading, const MatchResult& match, Format format,
                        bool terminal);

}  // namespace zoven::tool
