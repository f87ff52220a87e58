#include "ReadingFormat.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>
#include <zoven/CIEColor.h>

#include "Text.h"

namespace zoven::tool {

namespace {

using nlohmann::ordered_json;

constexpr uint32_t kProximityFullScale = 2047;
constexpr int kBarCells = 16;

int To8Bit(double component) {
  return static_cast<int>(std::lround(std::clamp(component, 0.0, 1.0) * 255.0));
}

std::string Bar(double fraction, int cells) {
  const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
  const int filled = static_cast<int>(std::lround(clamped * cells));
  std::string out = "[";
  for (int i = 0; i < cells; ++i) {
    out += i < filled ? "\u2588" : "\u00B7";
  }
  out += "]";
  return out;
}

ordered_json ReadingJson(const Reading& r) {
  ordered_json j;
  j["raw"] = {{"red", r.raw.red}, {"green", r.raw.green}, {"blue", r.raw.blue}, {"ir", r.raw.ir}};
  j["color"] = {{"red", r.color.red}, {"green", r.color.green}, {"blue", r.color.blue}};
  j["cie"] = {{"x", r.cieX}, {"y", r.cieY}, {"z", r.cieZ}};
  j["ir"] = r.ir;
  j["proximity"] = r.proximity;
  return j;
}

std::string Colour3(const frc::Color& c) {
  return Fixed(c.red, 4) + " " + Fixed(c.green, 4) + " " + Fixed(c.blue, 4);
}

std::string Dump(const ordered_json& j) {
  return j.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace

frc::Color DisplayColour(double x, double y, double z) {
  return CIEColor(x, y, z).ScaledToFullScale().ToRGB();
}

std::string Swatch(const frc::Color& colour) {
  return "\x1b[48;2;" + std::to_string(To8Bit(colour.red)) + ";" +
         std::to_string(To8Bit(colour.green)) + ";" + std::to_string(To8Bit(colour.blue)) +
         "m      \x1b[0m";
}

std::string ProximityBar(uint32_t proximity) {
  return Bar(static_cast<double>(proximity) / kProximityFullScale, kBarCells);
}

std::string ProgressBar(int done, int total) {
  const double fraction = total > 0 ? static_cast<double>(done) / total : 1.0;
  return Bar(fraction, 30) + " " + std::to_string(done) + "/" + std::to_string(total);
}

std::string ReadCsvHeader() {
  return "raw_red,raw_green,raw_blue,raw_ir,red,green,blue,cie_x,cie_y,cie_z,ir,proximity";
}

std::string FormatReading(const Reading& r, Format format, bool terminal) {
  switch (format) {
    case Format::kJson:
      return Dump(ReadingJson(r));
    case Format::kCsv:
      return std::to_string(r.raw.red) + "," + std::to_string(r.raw.green) + "," +
             std::to_string(r.raw.blue) + "," + std::to_string(r.raw.ir) + "," +
             Fixed(r.color.red, 6) + "," + Fixed(r.color.green, 6) + "," +
             Fixed(r.color.blue, 6) + "," + Fixed(r.cieX, 4) + "," + Fixed(r.cieY, 4) + "," +
             Fixed(r.cieZ, 4) + "," + Fixed(r.ir, 2) + "," + std::to_string(r.proximity);
    case Format::kText:
      break;
  }
  std::string line;
  if (terminal) {
    line += Swatch(DisplayColour(r.cieX, r.cieY, r.cieZ)) + " ";
  }
  line += "raw " + std::to_string(r.raw.red) + " " + std::to_string(r.raw.green) + " " +
          std::to_string(r.raw.blue) + " " + std::to_string(r.raw.ir) + "  color " +
          Colour3(r.color) + "  cie " + Fixed(r.cieX, 1) + " " + Fixed(r.cieY, 1) + " " +
          Fixed(r.cieZ, 1) + "  ir " + Fixed(r.ir, 0) + "  proximity " +
          std::to_string(r.proximity);
  if (terminal) {
    line += " " + ProximityBar(r.proximity);
  }
  return line;
}

std::string MatchCsvHeader() { return "target,confidence,pass,red,green,blue,proximity"; }

std::string FormatMatch(const Reading& r, const MatchResult& m, Format format, bool terminal) {
  switch (format) {
    case Format::kJson: {
      ordered_json j;
      j["target"] = m.target ? ordered_json(*m.target) : ordered_json(nullptr);
      j["confidence"] = m.confidence;
      j["pass"] = m.pass;
      j["color"] = {{"red", r.color.red}, {"green", r.color.green}, {"blue", r.color.blue}};
      j["proximity"] = r.proximity;
      return Dump(j);
    }
    case Format::kCsv:
      return CsvField(m.target.value_or("")) + "," + Fixed(m.confidence, 6) + "," +
             (m.pass ? "true" : "false") + "," + Fixed(r.color.red, 6) + "," +
             Fixed(r.color.green, 6) + "," + Fixed(r.color.blue, 6) + "," +
             std::to_string(r.proximity);
    case Format::kText:
      break;
  }
  std::string name = m.target ? *m.target : "(none)";
  constexpr std::size_t kNameWidth = 10;
  if (name.size() < kNameWidth) {
    name.append(kNameWidth - name.size(), ' ');
  }
  std::string line;
  if (terminal) {
    line += Swatch(DisplayColour(r.cieX, r.cieY, r.cieZ)) + " ";
  }
  line += name + " confidence " + Fixed(m.confidence, 4) + (m.pass ? "  pass" : "  fail");
  // On a terminal the swatch stands for the colour's numbers, so that the
  // line with its proximity bar fits 80 columns.
  if (!terminal) {
    line += "  color " + Colour3(r.color);
  }
  line += "  proximity " + std::to_string(r.proximity);
  if (terminal) {
    line += " " + ProximityBar(r.proximity);
  }
  return line;
}

}  // namespace zoven::tool
