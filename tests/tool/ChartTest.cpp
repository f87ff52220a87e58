// The chart of a target file: the region drawn around each target is what
// the matcher accepts, sample logs are read as read and match write them,
// and the SVG holds every target with its name escaped.

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zoven/ColorMatch.h>

#include "Chart.h"
#include "TargetFile.h"

namespace zoven::tool {
namespace {

using ::testing::HasSubstr;

// A point of the plane back as a colour with red + green + blue = 1, or none
// outside the plane's triangle, where no reading lies (frc::Color would
// clamp it back in).
std::optional<frc::Color> ColourAt(const PlanePoint& p) {
  // The inverse of the chart's axes around grey (1/3, 1/3, 1/3).
  const double blue = 1.0 / 3 + p.y * std::sqrt(6.0) / 3;
  const double rest = (1.0 - blue) / 2;
  const double half = p.x / std::sqrt(2.0);
  if (rest - half < 0 || rest + half < 0 || blue < 0) {
    return std::nullopt;
  }
  return frc::Color(rest - half, rest + half, blue);
}

struct RegionCase {
  const char* name;
  double red, green, blue;  // The target, as a file holds it.
  double threshold;
};
void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.name; }

class AcceptedRegionTest : public ::testing::TestWithParam<RegionCase> {};

// Just inside the drawn circle the matcher accepts, just outside it does
// not, all the way round.
TEST_P(AcceptedRegionTest, IsWhatTheMatcherAccepts) {
  const RegionCase& c = GetParam();
  const frc::Color target(c.red, c.green, c.blue);
  const AcceptedRegion region = AcceptedAround(target, c.threshold);
  ASSERT_FALSE(region.empty);
  ColorMatch matcher;
  matcher.AddColorMatch(target);
  matcher.SetConfidenceThreshold(c.threshold);
  // Wider than the matcher's own rounding of a reading to 1/4096 steps.
  constexpr double kMargin = 0.003;
  for (int step = 0; step < 24; ++step) {
    const double angle = step * 2 * 3.14159265358979 / 24;
    for (const double scale : {1.0 - kMargin / region.radius, 1.0 + kMargin / region.radius}) {
      const PlanePoint p{region.centre.x + scale * region.radius * std::cos(angle),
                         region.centre.y + scale * region.radius * std::sin(angle)};
      const std::optional<frc::Color> reading = ColourAt(p);
      if (!reading) {
        continue;
      }
      EXPECT_EQ(matcher.MatchColor(*reading).has_value(), scale < 1.0)
          << "angle step " << step << (scale < 1.0 ? " inside" : " outside");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, AcceptedRegionTest,
    ::testing::Values(RegionCase{"red_on_the_plane", 0.56, 0.30, 0.14, 0.95},
                      RegionCase{"grey_loose", 0.333, 0.334, 0.333, 0.80},
                      // A hand-written target off the plane: the disk shrinks.
                      RegionCase{"off_the_plane", 0.50, 0.40, 0.20, 0.90},
                      RegionCase{"near_a_corner", 0.05, 0.90, 0.05, 0.93}),
    [](const ::testing::TestParamInfo<RegionCase>& p) { return std::string(p.param.name); });

TEST(AcceptedRegionTest, IsEmptyForATargetTooFarFromThePlane) {
  // (1, 1, 1) lies 2/sqrt(3) from the plane; at 0.5 the matcher reaches
  // only 0.71.
  EXPECT_TRUE(AcceptedAround(frc::Color(1.0, 1.0, 1.0), 0.5).empty);
  EXPECT_FALSE(AcceptedAround(frc::Color(1.0, 1.0, 1.0), 0.0).empty);
}

struct LogCase {
  const char* name;
  const char* bytes;
  std::size_t samples;  // When it parses.
  const char* error;    // "" when it parses.
};
void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class SampleLogTest : public ::testing::TestWithParam<LogCase> {};

TEST_P(SampleLogTest, TakesTheOkRowsOrNamesTheBadLine) {
  const LogCase& c = GetParam();
  const SampleLog log = ParseSampleLog(c.bytes);
  if (std::string(c.error).empty()) {
    EXPECT_EQ(log.error, "");
    EXPECT_EQ(log.samples.size(), c.samples);
  } else {
    EXPECT_THAT(log.error, HasSubstr(c.error));
  }
}

constexpr const char* kReadHeader =
    "time,status,raw_red,raw_green,raw_blue,raw_ir,red,green,blue,cie_x,cie_y,cie_z,proximity\n";

INSTANTIATE_TEST_SUITE_P(
    Logs, SampleLogTest,
    ::testing::Values(
        LogCase{"read_with_failures",
                "time,status,raw_red,raw_green,raw_blue,raw_ir,red,green,blue,cie_x,cie_y,cie_z,"
                "proximity\r\n"
                "t,ok,1,2,3,4,0.5,0.25,0.25,1,2,3,100\r\n"
                "t,failed,,,,,,,,,,,\r\n"
                "t,reset,,,,,,,,,,,\r\n"
                "t,ok,1,2,3,4,0.1,0.7,0.2,1,2,3,100\r\n",
                2, ""},
        LogCase{"match_with_a_quoted_name",
                "time,status,target,confidence,pass,red,green,blue,proximity\n"
                "t,ok,\"a, \"\"b\"\"\",0.9,true,0.5,0.3,0.2,7\n",
                1, ""},
        LogCase{"empty", "", 0, "empty"},
        LogCase{"not_a_log", "a,b,c\n1,2,3\n", 0, "line 1: not the header"},
        LogCase{"short_row", "time,status,red,green,blue\nt,ok,0.1,0.2\n", 0,
                "line 2: 4 fields where the header has 5"},
        LogCase{"bad_number", "time,status,red,green,blue\nt,ok,0.1,x,0.2\n", 0,
                "line 2: 'x' is not a colour component"},
        LogCase{"negative", "time,status,red,green,blue\nt,ok,0.1,-1,0.2\n", 0,
                "line 2: '-1'"},
        LogCase{"open_quote", "time,status,red,green,blue\nt,\"ok,0.1,0.1,0.2\n", 0,
                "line 2: a quoted field is not closed"}),
    [](const ::testing::TestParamInfo<LogCase>& p) { return std::string(p.param.name); });

TEST(ChartSvgTest, HoldsEveryTargetWithItsNameEscaped) {
  TargetFile file;
  file.threshold = 0.9;
  file.targets = {{"red", 0.6, 0.25, 0.15, 0.01},
                  {"<a & \"b\">", 0.2, 0.6, 0.2, std::nullopt},
                  {"odd \xEF\xBF\xBE", 0.2, 0.2, 0.6, std::nullopt}};
  ChartInput input;
  input.file = &file;
  input.threshold = file.threshold;
  input.title = "Targets of t&t.json";
  input.samples = {frc::Color(0.5, 0.3, 0.2), frc::Color(0.0, 0.0, 0.0)};
  const std::string svg = ChartSvg(input);
  EXPECT_THAT(svg, HasSubstr("<svg xmlns=\"http://www.w3.org/2000/svg\""));
  EXPECT_THAT(svg, HasSubstr("data-name=\"red\""));
  EXPECT_THAT(svg, HasSubstr("data-name=\"&lt;a &amp; &quot;b&quot;&gt;\""));
  // XML forbids U+FFFE even as a reference; it shows as U+FFFD.
  EXPECT_THAT(svg, HasSubstr("data-name=\"odd \xEF\xBF\xBD\""));
  EXPECT_EQ(svg.find("\xEF\xBF\xBE"), std::string::npos);
  EXPECT_THAT(svg, HasSubstr("Targets of t&amp;t.json"));
  // One accepted region per target, one dot for the reading with a colour.
  std::size_t regions = 0;
  for (std::size_t at = svg.find("class=\"accepted\""); at != std::string::npos;
       at = svg.find("class=\"accepted\"", at + 1)) {
    ++regions;
  }
  EXPECT_EQ(regions, 3u);
  EXPECT_THAT(svg, HasSubstr("1 \xE2\x88\x92 0.9000 = 0.1000"));
}

}  // namespace
}  // namespace zoven::tool
