/*
 * Draws a target file as an SVG chart of the chromaticity plane. OnPlane projects a colour onto
 * plane coordinates, and PixelX/PixelY map those to pixels, with the plane's three corners fixing
 * the picture's origin and scale. ParseSampleLog splits a CSV log line by line with SplitCsv,
 * finds the status, red, green and blue columns in the header, and keeps the colours of rows whose
 * status is ok. ChartSvg then stacks layers in order: the plane triangle, each target's accepted
 * disk from AcceptedAround clipped to the triangle, the sample dots, and each target's mark and
 * legend line on top.
 */
#include "Chart.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "Text.h"

namespace zoven::tool {

namespace {

const double kSqrt2 = std::sqrt(2.0);
const double kSqrt6 = std::sqrt(6.0);

// The plane's corners, and the drawing's size: pixels per plane unit, the
// margins, the height of a legend line.
constexpr double kScale = 380.0;
constexpr double kLeft = 60.0;
constexpr double kTop = 96.0;
constexpr double kLegendLine = 20.0;

PlanePoint OnPlane(double red, double green, double blue) {
  // Orthonormal axes of the plane: (green - red) / sqrt 2 and
  // (2 blue - red - green) / sqrt 6; both ignore the (1, 1, 1) direction,
  // so a colour off the plane lands where the plane is nearest it.
  return PlanePoint{(green - red) / kSqrt2, (2 * blue - red - green) / kSqrt6};
}

// Worked values: red is about (-0.7071, -0.4082), green is about (0.7071, -0.4082) and blue is
// about (0, 0.8165), so red and green lie 1.4142 (sqrt 2) apart.
const PlanePoint kRedCorner = OnPlane(1, 0, 0);
const PlanePoint kGreenCorner = OnPlane(0, 1, 0);
const PlanePoint kBlueCorner = OnPlane(0, 0, 1);

// The red corner lands at x = kLeft = 60 and green at 60 + 1.4142 * 380 ≈ 597.4. y is flipped
// because SVG grows downward: blue sits at kTop = 96 and the red-green edge at 96 + 1.2247 * 380 ≈
// 561.4.
double PixelX(double x) { return kLeft + (x - kRedCorner.x) * kScale; }
double PixelY(double y) { return kTop + (kBlueCorner.y - y) * kScale; }

std::string Px(double value) { return Fixed(value, 2); }

std::string PointText(const PlanePoint& p) { return Px(PixelX(p.x)) + "," + Px(PixelY(p.y)); }

// Text for an SVG element or attribute. Target names are valid UTF-8 without
// control characters; the two noncharacters that XML still forbids become
// the replacement character.
std::string Xml(std::string_view text) {
  // Besides the five XML specials, U+FFFE and U+FFFF are matched by their three UTF-8 bytes. Near
  // the end of the text, compare reads fewer than three bytes and simply fails to match.
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (c == '\'') {
      out += "&apos;";
    } else if (text.compare(i, 3, "\xEF\xBF\xBE") == 0 || text.compare(i, 3, "\xEF\xBF\xBF") == 0) {
      out += "\xEF\xBF\xBD";
      // Skips the two continuation bytes that the replacement already stands for.
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// Each target's own colour, told apart at a glance (also by most colour-blind
// eyes): the sensor's channels are not a display's, so a target's measured
// colour would draw a yellow target green. Beyond the first eight, hues a
// golden angle apart.
std::string TargetColour(std::size_t index, double dim = 1.0) {
  // Each entry packs one byte per channel as 0xRRGGBB; the shifts below unpack it to 0..1.
  static constexpr unsigned kPalette[] = {0xE69F00, 0x56B4E9, 0x009E73, 0xF0E442,
                                          0x0072B2, 0xD55E00, 0xCC79A7, 0x000000};
  double rgb[3];
  if (index < std::size(kPalette)) {
    const unsigned c = kPalette[index];
    rgb[0] = ((c >> 16) & 0xFFu) / 255.0;
    rgb[1] = ((c >> 8) & 0xFFu) / 255.0;
    rgb[2] = (c & 0xFFu) / 255.0;
  } else {
    // Hue in sixths of the circle. Example for index 8: 8 * 137.508 mod 360 = 20.064, giving hue
    // 0.334, sector 0 and x = 0.334, so rgb = 0.15 + 0.7 * (1, 0.334, 0) = (0.85, 0.384, 0.15).
    const double hue = std::fmod(static_cast<double>(index) * 137.508, 360.0) / 60.0;
    const double x = 1.0 - std::fabs(std::fmod(hue, 2.0) - 1.0);
    const int sector = static_cast<int>(hue);
    const double table[6][3] = {{1, x, 0}, {x, 1, 0}, {0, 1, x}, {0, x, 1}, {x, 0, 1}, {1, 0, x}};
    for (int i = 0; i < 3; ++i) {
      // The 0.15 floor and 0.7 span keep generated hues away from pure black and white. The clamp
      // keeps the table row in 0..5.
      rgb[i] = 0.15 + 0.7 * table[std::clamp(sector, 0, 5)][i];
    }
  }
  // Eight bytes hold '#', six hex digits and the terminator. With dim at most 1, each channel
  // stays within 0..255, so two digits suffice; 0.6 gives the darker stroke.
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x",
                static_cast<int>(std::lround(rgb[0] * dim * 255.0)),
                static_cast<int>(std::lround(rgb[1] * dim * 255.0)),
                static_cast<int>(std::lround(rgb[2] * dim * 255.0)));
  return buffer;
}

// Fields of one CSV line (quoted fields with doubled quotes, as CsvField
// writes them); false when a quote is left open.
bool SplitCsv(std::string_view line, std::vector<std::string>& fields) {
  // A quote opens quoted mode even in the middle of a field. The last field is always pushed, so
  // an empty line yields one empty field, not none.
  fields.clear();
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // Inside quotes a doubled quote is a literal quote; a single quote closes the quoted part.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.push_back(std::move(field));
      field.clear();
    } else {
      field += c;
    }
  }
  fields.push_back(std::move(field));
  return !quoted;
}

bool ParseComponent(const std::string& text, double& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  // The whole text must parse. The other checks turn away "inf", "nan" and negative values, which
  // the matcher's components never are; empty text fails too.
  return result.ec == std::errc() && result.ptr == end && std::isfinite(value) && value >= 0.0;
}

}  // namespace

std::optional<PlanePoint> ReadingOnPlane(double red, double green, double blue) {
  const double sum = (red + blue) + green;
  // Written as !(sum > 0) so that a NaN sum is rejected along with zero. Example: (2, 1, 1) has
  // sum 4, giving (0.5, 0.25, 0.25) and a point of about (-0.177, -0.102).
  if (!(sum > 0.0)) {
    return std::nullopt;
  }
  return OnPlane(red / sum, green / sum, blue / sum);
}

AcceptedRegion AcceptedAround(const zoven::platform::Color& target, double threshold) {
  AcceptedRegion region;
  region.centre = OnPlane(target.red, target.green, target.blue);
  // Accepted: |target - reading| / sqrt 2 < 1 - T. The reading is on the
  // plane, the target h above it, so the part within the plane is a disk.
  const double reach = kSqrt2 * (1.0 - threshold);
  // Distance along (1, 1, 1) / sqrt 3 from the plane red + green + blue = 1.
  const double height = ((target.red + target.green) + target.blue - 1.0) / std::sqrt(3.0);
  const double squared = reach * reach - height * height;
  // Worked: at T = 0.9, reach is 0.1414. A target with sum 1 gets radius 0.1414 (53.7 px). Sum 1.2
  // gives h = 0.1155 and radius 0.0816. Sum 1.3 gives h = 0.173, squared goes negative, and the
  // region stays empty. A NaN also fails the check.
  if (std::isfinite(squared) && squared > 0.0) {
    region.radius = std::sqrt(squared);
    region.empty = false;
  }
  return region;
}

SampleLog ParseSampleLog(std::string_view bytes) {
  SampleLog log;
  std::vector<std::string> fields;
  std::size_t start = 0;
  int lineNumber = 0;
  int statusColumn = -1;
  int columns[3] = {-1, -1, -1};
  std::size_t width = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) {
      end = bytes.size();
    }
    std::string_view line = bytes.substr(start, end - start);
    // Moving past the newline means a trailing newline ends the loop without an extra empty line.
    // lineNumber therefore stays 0 only for empty input.
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    if (!SplitCsv(line, fields)) {
      log.error = where + "a quoted field is not closed";
      return log;
    }
    // The header is checked before empty lines are skipped, so an empty first line fails as a
    // missing header. When a column name repeats, its last occurrence wins.
    if (lineNumber == 1) {
      const char* names[3] = {"red", "green", "blue"};
      for (std::size_t i = 0; i < fields.size(); ++i) {
        for (int c = 0; c < 3; ++c) {
          if (fields[i] == names[c]) {
            columns[c] = static_cast<int>(i);
          }
        }
        if (fields[i] == "status") {
          statusColumn = static_cast<int>(i);
        }
      }
      if (statusColumn < 0 || columns[0] < 0 || columns[1] < 0 || columns[2] < 0) {
        log.error = where +
                    "not the header of a 'read --format csv' log (it needs the columns status, "
                    "red, green and blue)";
        return log;
      }
      // Every later row must have exactly this many fields.
      width = fields.size();
      continue;
    }
    // This comes after SplitCsv, which turns an empty line into one empty field; without the skip
    // that line would fail the width check.
    if (line.empty()) {
      continue;
    }
    if (fields.size() != width) {
      log.error = where + std::to_string(fields.size()) + " fields where the header has " +
                  std::to_string(width);
      return log;
    }
    // Rows that are not ok are skipped before their values are parsed, so empty colour fields
    // there are no error.
    if (fields[static_cast<std::size_t>(statusColumn)] != "ok") {
      continue;  // No values: the reading failed or the sensor had reset.
    }
    double value[3];
    for (int c = 0; c < 3; ++c) {
      const std::string& text = fields[static_cast<std::size_t>(columns[c])];
      if (!ParseComponent(text, value[c])) {
        log.error = where + "'" + Printable(text) + "' is not a colour component";
        return log;
      }
    }
    log.samples.emplace_back(value[0], value[1], value[2]);
  }
  if (lineNumber == 0) {
    log.error = "empty (a 'read --format csv' log starts with its header)";
  }
  return log;
}

std::string ChartSvg(const ChartInput& input) {
  // input.file is dereferenced, so it must not be null.
  const std::vector<Target>& targets = input.file->targets;
  const double reach = 1.0 - input.threshold;
  const double plotBottom = PixelY(kRedCorner.y);
  const double width = 2 * kLeft + (kGreenCorner.x - kRedCorner.x) * kScale;
  const double legendTop = plotBottom + 60.0;
  // Room below legendTop for one legend line per target and the count line, plus a margin. Example
  // with 3 targets: legendTop ≈ 621.4 and height ≈ 621.4 + 80 + 20 = 721.4, while width ≈ 657.4.
  const double height =
      legendTop + kLegendLine * static_cast<double>(targets.size() + 1) + 20.0;

  std::string svg;
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Px(width) + "\" height=\"" +
         Px(height) + "\" viewBox=\"0 0 " + Px(width) + " " + Px(height) +
         "\" font-family=\"sans-serif\" font-size=\"13\">\n";
  svg += "<title>" + Xml(input.title) + "</title>\n";
  // Used twice: once as the clip path that trims disks to the triangle, and once as the visible
  // plane.
  const std::string corners =
      PointText(kRedCorner) + " " + PointText(kGreenCorner) + " " + PointText(kBlueCorner);
  svg += "<defs><clipPath id=\"plane\"><polygon points=\"" + corners +
         "\"/></clipPath></defs>\n";
  svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  svg += "<text x=\"" + Px(kLeft / 2) + "\" y=\"24\" font-size=\"15\" font-weight=\"bold\">" +
         Xml(input.title) + "</text>\n";
  svg += "<text x=\"" + Px(kLeft / 2) + "\" y=\"46\">Threshold " + Fixed(input.threshold, 4) +
         ": a reading is named after the closest target</text>\n";
  svg += "<text x=\"" + Px(kLeft / 2) + "\" y=\"63\">when it lies within 1 \u2212 " +
         Fixed(input.threshold, 4) + " = " + Fixed(reach, 4) + " of it (shaded).</text>\n";

  svg += "<polygon class=\"plane\" points=\"" + corners +
         "\" fill=\"#f2f2f2\" stroke=\"#999999\"/>\n";
  const struct {
    PlanePoint at;
    const char* name;
    const char* anchor;
    double dy;
  } labels[] = {{kRedCorner, "red", "end", 18},
                {kGreenCorner, "green", "start", 18},
                {kBlueCorner, "blue", "middle", -8}};
  for (const auto& label : labels) {
    svg += "<text x=\"" + Px(PixelX(label.at.x)) + "\" y=\"" + Px(PixelY(label.at.y) + label.dy) +
           "\" text-anchor=\"" + label.anchor + "\" fill=\"#666666\">" + label.name +
           "</text>\n";
  }

  // Regions first, then samples, then the targets' own marks on top.
  svg += "<g class=\"regions\" clip-path=\"url(#plane)\">\n";
  // The index i ties together each target's region, fill colour, mark and legend row.
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const Target& t = targets[i];
    const zoven::platform::Color colour(t.red, t.green, t.blue);
    const AcceptedRegion region = AcceptedAround(colour, input.threshold);
    if (region.empty) {
      continue;
    }
    svg += "<circle class=\"accepted\" data-target=\"" + std::to_string(i) + "\" cx=\"" +
           Px(PixelX(region.centre.x)) + "\" cy=\"" + Px(PixelY(region.centre.y)) + "\" r=\"" +
           Px(region.radius * kScale) + "\" fill=\"" + TargetColour(i) +
           "\" fill-opacity=\"0.3\" stroke=\"" + TargetColour(i, 0.6) + "\"/>\n";
  }
  svg += "</g>\n";

  if (!input.samples.empty()) {
    svg += "<g class=\"samples\" fill=\"#333333\" fill-opacity=\"0.5\">\n";
    for (const zoven::platform::Color& s : input.samples) {
      // Samples of black have no plane point and are left out.
      if (const auto p = ReadingOnPlane(s.red, s.green, s.blue)) {
        svg += "<circle cx=\"" + Px(PixelX(p->x)) + "\" cy=\"" + Px(PixelY(p->y)) +
               "\" r=\"2\"/>\n";
      }
    }
    svg += "</g>\n";
  }

  for (std::size_t i = 0; i < targets.size(); ++i) {
    const Target& t = targets[i];
    const zoven::platform::Color colour(t.red, t.green, t.blue);
    const PlanePoint at = OnPlane(colour.red, colour.green, colour.blue);
    // Legend rows start one line below legendTop, where the count line sits.
    const double legendY = legendTop + kLegendLine * static_cast<double>(i + 1);
    svg += "<g class=\"target\" id=\"target-" + std::to_string(i) + "\" data-name=\"" +
           Xml(t.name) + "\">\n";
    svg += "<circle cx=\"" + Px(PixelX(at.x)) + "\" cy=\"" + Px(PixelY(at.y)) +
           "\" r=\"5\" fill=\"" + TargetColour(i) + "\" stroke=\"#000000\"/>\n";
    svg += "<text x=\"" + Px(PixelX(at.x) + 8) + "\" y=\"" + Px(PixelY(at.y) - 8) + "\">" +
           Xml(t.name) + "</text>\n";
    svg += "<rect x=\"" + Px(kLeft / 2) + "\" y=\"" + Px(legendY - 11) +
           "\" width=\"12\" height=\"12\" fill=\"" + TargetColour(i) +
           "\" stroke=\"#000000\"/>\n";
    std::string line = t.name + ": red " + Fixed(t.red, 4) + ", green " + Fixed(t.green, 4) +
                       ", blue " + Fixed(t.blue, 4);
    if (t.spread) {
      line += ", samples within " + Fixed(*t.spread, 4);
    }
    // The same region test as the drawing above, so the legend names exactly the targets that got
    // no disk.
    if (AcceptedAround(colour, input.threshold).empty) {
      line += "; accepts no reading at this threshold";
    }
    svg += "<text x=\"" + Px(kLeft / 2 + 20) + "\" y=\"" + Px(legendY) + "\">" + Xml(line) +
           "</text>\n";
    svg += "</g>\n";
  }
  // The count line fills the legendTop row that the target rows skip.
  svg += "<text x=\"" + Px(kLeft / 2) + "\" y=\"" + Px(legendTop) + "\" fill=\"#666666\">" +
         std::to_string(targets.size()) + (targets.size() == 1 ? " target" : " targets") +
         (input.samples.empty()
              ? std::string()
              : ", " + std::to_string(input.samples.size()) + " readings (dots)") +
         "; every colour of one brightness, red + green + blue = 1</text>\n";
  svg += "</svg>\n";
  return svg;
}

}  // namespace zoven::tool
