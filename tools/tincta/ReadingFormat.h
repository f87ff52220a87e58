#pragma once

// How readings and matches are printed: plain text, text with colour for a
// terminal, JSON lines, or CSV.

#include <cstdint>
#include <optional>
#include <string>

#include <frc/util/Color.h>
#include <zoven/Tincta.h>

namespace zoven::tool {

/// Output formats of read and match.
enum class Format { kText, kJson, kCsv };

/// Everything one reading shows.
struct Reading {
  Tincta::RawColor raw{0, 0, 0, 0};
  frc::Color color;  ///< The normalised colour.
  double cieX = 0.0;
  double cieY = 0.0;
  double cieZ = 0.0;
  double ir = 0.0;
  uint32_t proximity = 0;
};

/// The best target for a reading.
struct MatchResult {
  std::optional<std::string> target;  ///< None when no target is closer than distance 1.
  double confidence = 0.0;
  bool pass = false;  ///< confidence exceeds the threshold.
};

/// The colour a swatch shows for a reading's CIE values. The sensor's XYZ
/// run to thousands while the sRGB conversion takes 100 as full scale, so
/// a reading whose largest component exceeds 100 is scaled down until it is
/// 100: bright readings show their hue at full brightness, dim ones stay dim.
frc::Color DisplayColour(double x, double y, double z);

/// A swatch of colour in 24-bit terminal colour, a few cells wide.
std::string Swatch(const frc::Color& colour);

/// A bar of proximity's share of the 11-bit range.
std::string ProximityBar(uint32_t proximity);

/// A progress bar for done of total.
std::string ProgressBar(int done, int total);

/// The CSV header of read.
std::string ReadCsvHeader();
/// One reading as a line (without the newline). terminal adds the swatch
/// and the proximity bar to text.
std::string FormatReading(const Reading& reading, Format format, bool terminal);

/// The CSV header of match.
std::string MatchCsvHeader();
/// One match as a line (without the newline).
std::string FormatMatch(const Reading& reading, const MatchResult& match, Format format,
                        bool terminal);

}  // namespace zoven::tool
