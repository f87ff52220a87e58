// The vectors shared with the Java library's tests.

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include <cmath>
#include <cstdio>

#include <frc/util/Color.h>
#include <gtest/gtest.h>
#include <zoven/CIEColor.h>
#include <zoven/ColorMatch.h>
#include <zoven/Tincta.h>
#include <zoven/TinctaChip.h>
#include <zoven/TinctaReader.h>

#include "SharedVectors.h"

namespace zoven::vectors {
namespace {

// Loads the vectors file once, on first use, into a function-local static that every test then
// shares. If Load throws, the test that asked first fails, and because the static was never
// initialized, the next call tries again.
const SharedVectors& Vectors() {
  static const SharedVectors vectors = Load(TINCTA_VECTORS_FILE);
  return vectors;
}

// Each reading vector: the bytes stored at its register, then one call.
TEST(SharedVectorsTest, Readings) {
  // Each reading kind with the register its given bytes are stored from and the operation it
  // calls. For example, "block" and "ir" both store at 0x0A, while "proximity" and "snapshot"
  // store at 0x08.
  const struct {
    const char* kind;
    int reg;
    const char* operation;
  } kinds[] = {
      {"block", 0x0A, "getRawColor"},
      {"ir", 0x0A, "getIR"},
      {"proximity", 0x08, "getProximity"},
      {"snapshot", 0x08, "getSnapshot"},
  };
  for (const auto& kind : kinds) {
    const std::vector<Line> lines = Vectors().Lines(kind.kind);
    // Stops a kind that is missing from the file from passing with no lines checked.
    EXPECT_FALSE(lines.empty()) << kind.kind;
    for (const Line& line : lines) {
      SCOPED_TRACE("line " + std::to_string(line.number));
      // A fresh bench for each line keeps each vector's registers and log separate from the
      // others.
      Bench bench;
      bench.Set(kind.reg, line.given);
      bench.New("kOnboard");
      EXPECT_EQ(bench.Call(kind.operation, {}), Join(line.expected));
    }
  }
}

// This library's column of a colour line: the tokens after "cpp" where
// frc::Color stores the middle of each step (up to 2023), after "ceiling"
// where it rounds up (from 2024).
#if defined(STANDIN_COLOR_ROUNDS_UP)
constexpr const char* kOurColumn = "ceiling";
#else
// Picks which column of a colour, rgb or match line this build compares against.
constexpr const char* kOurColumn = "cpp";
#endif

// Walks the expected tokens. Each marker token ("cpp", "java", "ceiling") turns collection on only
// if it equals kOurColumn, and turns it off otherwise. With "cpp", the tokens "cpp 10 20 java 11
// 20" give {"10","20"}. A line without our column gives an empty list.
std::vector<std::string> Ours(const Line& line) {
  std::vector<std::string> ours;
  bool inside = false;
  for (const auto& token : line.expected) {
    if (token == "cpp" || token == "java" || token == "ceiling") {
      inside = token == kOurColumn;
    } else if (inside) {
      ours.push_back(token);
    }
  }
  return ours;
}

// Components in 1/8192 units; every frc::Color component is a whole number of them.
std::string Eighths(const frc::Color& c) {
  // Scales each component by 8192 and rounds to the nearest whole number, so 0.5 becomes "4096".
  // The comparison is then between exact integers, not formatted doubles.
  return std::to_string(std::lround(c.red * 8192)) + " " +
         std::to_string(std::lround(c.green * 8192)) + " " +
         std::to_string(std::lround(c.blue * 8192));
}

TEST(SharedVectorsTest, ColoursFollowThePlatformsColor) {
  for (const Line& line : Vectors().Lines("colour")) {
    SCOPED_TRACE("line " + std::to_string(line.number));
    // The counts are parsed as decimal tokens, and the infrared count is always zero. std::stoul
    // throws on a token that is not a number.
    const Tincta::RawColor raw(static_cast<uint32_t>(std::stoul(line.given.at(0))),
                               static_cast<uint32_t>(std::stoul(line.given.at(1))),
                               static_cast<uint32_t>(std::stoul(line.given.at(2))), 0);
    EXPECT_EQ(Eighths(Tincta::ToColor(raw)), Join(Ours(line)));
  }
  for (const Line& line : Vectors().Lines("rgb")) {
    SCOPED_TRACE("line " + std::to_string(line.number));
    const CIEColor xyz(std::stod(line.given.at(0)), std::stod(line.given.at(1)),
                       std::stod(line.given.at(2)));
    EXPECT_EQ(Eighths(xyz.ToRGB()), Join(Ours(line)));
  }
  // Match lines use a matcher that holds only red and green. The printed index is 0 for red, 1 for
  // green and -1 for anything else.
  const frc::Color red(1.0, 0.0, 0.0);
  const frc::Color green(0.0, 1.0, 0.0);
  for (const Line& line : Vectors().Lines("match")) {
    SCOPED_TRACE("line " + std::to_string(line.number));
    ColorMatch matcher;
    matcher.AddColorMatch(red);
    matcher.AddColorMatch(green);
    // Starts at -1 so that a confidence the matcher never writes shows up in the text as
    // -1.000000.
    double confidence = -1.0;
    const frc::Color closest = matcher.MatchClosestColor(
        frc::Color(std::stod(line.given.at(0)), std::stod(line.given.at(1)),
                   std::stod(line.given.at(2))),
        confidence);
    char text[32];
    // Formats the index and the confidence to six decimals, for example "0 0.923456", into a
    // 32-byte buffer.
    std::snprintf(text, sizeof text, "%d %.6f", closest == red ? 0 : closest == green ? 1 : -1,
                  confidence);
    EXPECT_EQ(text, Join(Ours(line)));
  }
}

TEST(SharedVectorsTest, ConfigurationWrites) {
  const std::vector<Line> lines = Vectors().Lines("config");
  EXPECT_FALSE(lines.empty());
  for (const Line& line : lines) {
    SCOPED_TRACE("line " + std::to_string(line.number));
    Bench bench;
    bench.New("kOnboard");
    // Clears the writes that construction makes, so that only the writes from the one call are
    // compared.
    bench.Log().clear();
    bench.Call(line.given.at(0), std::vector<std::string>(line.given.begin() + 1, line.given.end()));
    std::vector<std::string> writes;
    for (std::string write : line.expected) {
      // Turns a "register=byte" token into the log's form: "00=07" becomes "write 00: 07". A token
      // with no '=' makes replace throw std::out_of_range.
      write.replace(write.find('='), 1, ": ");
      writes.push_back("write " + write);
    }
    EXPECT_EQ(bench.Log(), writes);
  }
}

TEST(SharedVectorsTest, EnumerationCodes) {
  std::map<std::string, std::vector<std::string>> expected;
  for (const Line& line : Vectors().Lines("code")) {
    // Groups the code lines by enumeration and converts each hexadecimal code to decimal, so "0a"
    // becomes "10". Within an enumeration, file order must match declaration order.
    expected[line.given.at(0)].push_back(line.given.at(1) + "=" +
                                         std::to_string(Hex(line.given.at(2))));
  }
  std::vector<std::string> named;
  for (const auto& entry : expected) {
    named.push_back(entry.first);
  }
  std::vector<std::string> known = EnumerationNames();
  // The std::map keys come out sorted, so known is sorted too. A missing or extra enumeration on
  // either side then fails the comparison.
  std::sort(known.begin(), known.end());
  EXPECT_EQ(named, known) << "every enumeration has its codes in the vectors";
  for (const auto& [enumeration, codes] : expected) {
    EXPECT_EQ(EnumeratorCodes(enumeration), codes) << enumeration;
  }
}

// A time in whole microseconds, as the vectors give it.
std::string Micros(std::chrono::microseconds t) { return std::to_string(t.count()); }

TEST(SharedVectorsTest, ChipTiming) {
  const struct {
    const char* kind;
    // Plain function pointer, which the captureless lambdas below convert to.
    std::chrono::microseconds (*time)(int code);
  } kinds[] = {
      {"colourrate",
       [](int code) {
         return chip::ColorMeasurementPeriod(static_cast<chip::ColorMeasurementRate>(code));
       }},
      {"integration",
       [](int code) { return chip::ColorIntegrationTime(static_cast<chip::ColorResolution>(code)); }},
      {"proximityrate",
       [](int code) {
         return chip::ProximityMeasurementPeriod(static_cast<chip::ProximityMeasurementRate>(code));
       }},
  };
  for (const auto& kind : kinds) {
    const std::vector<Line> lines = Vectors().Lines(kind.kind);
    EXPECT_FALSE(lines.empty()) << kind.kind;
    for (const Line& line : lines) {
      SCOPED_TRACE("line " + std::to_string(line.number));
      // The given code is hexadecimal and is cast to the enumeration. The resulting time is
      // compared as whole microseconds.
      EXPECT_EQ(Micros(kind.time(Hex(line.given.at(0)))), Join(line.expected));
    }
  }
  const std::vector<Line> periods = Vectors().Lines("period");
  EXPECT_FALSE(periods.empty());
  for (const Line& line : periods) {
    SCOPED_TRACE("line " + std::to_string(line.number));
    const Tincta::Settings settings =
        SettingsWithRates(line.given.at(0), line.given.at(1), line.given.at(2));
    EXPECT_EQ(Micros(chip::MeasurementPeriod(settings)), Join(line.expected));
    // The reader's period must equal the chip's period for the same settings.
    EXPECT_EQ(TinctaReader::PeriodFor(settings), chip::MeasurementPeriod(settings));
  }
}

TEST(SharedVectorsTest, Defaults) {
  const std::vector<Line> defaults = Vectors().Lines("defaults");
  // Asserts exactly one line, because only index 0 is read.
  ASSERT_EQ(defaults.size(), 1u);
  EXPECT_EQ(SettingsText(Tincta::Settings{}), Join(defaults[0].expected));
  Bench bench;
  bench.New("kOnboard");
  // The sensor's reported settings after construction must equal the default settings text.
  EXPECT_EQ(bench.Call("getSettings", {}), Join(defaults[0].expected));

  const std::vector<Line> startup = Vectors().Lines("startup");
  ASSERT_EQ(startup.size(), 1u);
  std::vector<std::string> expected;
  for (std::string write : startup[0].expected) {
    write.replace(write.find('='), 1, ": ");
    expected.push_back("write " + write);
  }
  std::vector<std::string> writes;
  for (const std::string& transfer : bench.Log()) {
    // rfind with a start position of 0 tests for a prefix, so the reads made at construction are
    // dropped and only the writes are kept.
    if (transfer.rfind("write ", 0) == 0) {
      writes.push_back(transfer);
    }
  }
  EXPECT_EQ(writes, expected);
}

// The C++ table is the one the others follow: each group's register, the
// measurements a change of it holds back, and its name, in table order.
TEST(SharedVectorsTest, SettingGroupsInTableOrder) {
  const std::vector<Line> lines = Vectors().Lines("group");
  // Requires one line per table entry, so that lines[i] pairs with kConfigGroups[i] by index.
  ASSERT_EQ(lines.size(), chip::kConfigGroupCount);
  const char* const kMeasurements[] = {"none", "colour", "proximity", "colour+proximity"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(lines[i].number));
    const chip::ConfigGroup& group = chip::kConfigGroups[i];
    ASSERT_EQ(lines[i].given, std::vector<std::string>{std::to_string(i)});
    EXPECT_EQ(Hex(lines[i].expected.at(0)), group.address);
    // Masking with kEveryMeasurement gives the index: 1 is "colour", 2 is "proximity" and 3 is
    // both.
    EXPECT_EQ(lines[i].expected.at(1), kMeasurements[group.changes & chip::kEveryMeasurement]);
    // Every token after the register and the measurement belongs to the name, which may contain
    // blanks, so the tokens are joined back together.
    const std::vector<std::string> name(lines[i].expected.begin() + 2, lines[i].expected.end());
    EXPECT_EQ(Join(name), group.name);
  }
}

TEST(SharedVectorsTest, ReaderBatchesGoOutInTableOrder) {
  const std::vector<Line> lines = Vectors().Lines("batch");
  EXPECT_FALSE(lines.empty());
  for (const Line& line : lines) {
    SCOPED_TRACE("line " + std::to_string(line.number));
    // The batch must match the expected writes token for token, in order.
    EXPECT_EQ(ReaderBatch(line.given), line.expected);
  }
}

TEST(SharedVectorsTest, AgeBeforeAnyMeasurement) {
  const std::vector<Line> lines = Vectors().Lines("age");
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_EQ(Join(lines[0].given), "none");
  ASSERT_EQ(Join(lines[0].expected), "longest");
  // A default-constructed Reading holds no measurement, so its age is the largest duration, both
  // now and at the latest time point.
  const TinctaReader::Reading none;
  EXPECT_EQ(none.Age(), TinctaReader::Clock::duration::max());
  EXPECT_EQ(none.Age(TinctaReader::Clock::time_point::max()), TinctaReader::Clock::duration::max());
}

TEST(SharedVectorsTest, Scenarios) {
  EXPECT_FALSE(Vectors().scenarios.empty());
  for (const Scenario& scenario : Vectors().scenarios) {
    SCOPED_TRACE(scenario.name);
    // The whole log is compared line by line, and the scenario name identifies which scenario
    // failed.
    EXPECT_EQ(RunScenario(scenario), scenario.expected);
  }
}

}  // namespace
}  // namespace zoven::vectors
