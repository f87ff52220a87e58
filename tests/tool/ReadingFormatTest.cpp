// What the tool derives from one snapshot and how it lays a reading out:
// the same colours as the library, one transfer per reading, and text that
// fits 80 columns and cannot carry control characters.

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <standin/Bus.h>
#include <zoven/Tincta.h>
#include <zoven/emulator/SensorEmulator.h>

#include "Device.h"
#include "ReadingFormat.h"
#include "Text.h"

namespace zoven::tool {
namespace {

constexpr frc::I2C::Port kPort = frc::I2C::kOnboard;

// Colour and CIE from a snapshot's counts are what the library's own
// readings give for the same counts, bit for bit.
TEST(DeriveColoursTest, MatchesTheLibrarysReadings) {
  // The emulated chip stays attached to the port until DetachDevice at the end of this test.
  auto chip = emulator::SensorEmulator::Attach(kPort);
  Tincta sensor(kPort);
  const uint32_t max = emulator::SensorEmulator::kMaxLightCount;
  // Zeros, a single count, every channel at the maximum and a maximum beside 1 and 0 test the
  // edges of the colour arithmetic.
  const uint32_t counts[][3] = {{0, 0, 0},         {1, 0, 0},         {9000, 3400, 2300},
                                {max, max, max},   {max, 1, 0},       {12345, 67890, 111}};
  for (const auto& c : counts) {
    // IR is held at 7, so only the colour channels vary from case to case.
    chip->SetRawCounts(c[0], c[1], c[2], 7);
    Reading reading;
    // DeriveColours fills color and the CIE values from raw alone; EXPECT_EQ on doubles demands
    // the same arithmetic as the library, bit for bit.
    reading.raw = sensor.GetRawColor();
    DeriveColours(reading);
    const frc::Color colour = sensor.GetColor();
    const CIEColor cie = sensor.GetCIEColor();
    EXPECT_EQ(reading.color.red, colour.red);
    EXPECT_EQ(reading.color.green, colour.green);
    EXPECT_EQ(reading.color.blue, colour.blue);
    EXPECT_EQ(reading.cieX, cie.GetX());
    EXPECT_EQ(reading.cieY, cie.GetY());
    EXPECT_EQ(reading.cieZ, cie.GetZ());
  }
  standin::DetachDevice(kPort, Tincta::kAddress);
}

TEST(DeviceTest, EachReadingIsOneTransfer) {
  Device device(DeviceOptions{});
  ASSERT_TRUE(device.Facts().identified);
  int transfers = 0;
  // The observer counts every transfer on the bus while the ten readings run; ten readings must
  // make exactly ten transfers.
  const int observer = standin::AddTransferObserver([&](const standin::Transfer&) { ++transfers; });
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(device.Read().status, ReadingStatus::kOk);
  }
  standin::RemoveTransferObserver(observer);
  EXPECT_EQ(transfers, 10);
}

// Columns a line takes on a terminal: escape sequences take none, and each
// UTF-8 character one.
std::size_t Columns(const std::string& line) {
  // A byte 0x1b skips ahead to the next 'm' that ends the escape. UTF-8 continuation bytes
  // (10xxxxxx) count nothing, so the two bytes 0xC3 0xA9 make one column.
  std::size_t columns = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1b') {
      i = line.find('m', i);
      continue;
    }
    if ((static_cast<unsigned char>(line[i]) & 0xC0u) != 0x80u) {
      ++columns;
    }
  }
  return columns;
}

TEST(ReadingFormatTest, TextFitsEightyColumnsAtTheLargestValues) {
  Reading reading;
  // 1048575 is the count with the most digits, so the line is at its widest.
  const uint32_t most = (1u << 20) - 1;  // The widest count a channel can hold.
  reading.raw = Tincta::RawColor(most, most, most, most);
  reading.proximity = 2047;
  DeriveColours(reading);
  // Plain and terminal output are both checked; Columns does not count the terminal output's
  // escape sequences.
  for (const bool terminal : {false, true}) {
    EXPECT_LE(Columns(FormatReading(reading, Format::kText, terminal)), 80u) << terminal;
    // A long name is cut to fit; a short one padded to line up.
    const std::string longName(200, 'n');
    for (const std::string& name : {std::string("yellowish"), longName}) {
      const MatchResult match{name, 0.5, false};
      const std::string line = FormatMatch(reading, match, Format::kText, terminal);
      EXPECT_LE(Columns(line), 80u) << terminal << " " << line;
      // A name shorter than 80 bytes must appear whole; the 200-byte name must appear cut, ending
      // in "nnn…" (U+2026).
      EXPECT_THAT(line, ::testing::HasSubstr(name.size() < 80 ? name : "nnn\u2026"));
    }
    for (const ReadingStatus status : {ReadingStatus::kFailed, ReadingStatus::kReset}) {
      // A reading with only a failed or reset status, and no counts, must fit as well.
      Reading failed;
      failed.status = status;
      EXPECT_LE(Columns(FormatReading(failed, Format::kText, terminal)), 80u);
    }
  }
}

// JSON carries each number with the decimals CSV gives it, so the two
// formats of one reading say the same.
TEST(ReadingFormatTest, JsonAndCsvShowTheSameDigits) {
  Reading reading;
  reading.raw = Tincta::RawColor(12345, 67890, 111, 5);
  reading.proximity = 99;
  DeriveColours(reading);
  const std::string csv = FormatReading(reading, Format::kCsv, false);
  const std::string json = FormatReading(reading, Format::kJson, false);
  // CSV: time,status,4 counts,red,green,blue,x,y,z,proximity.
  std::vector<std::string> fields;
  std::stringstream stream(csv);
  for (std::string field; std::getline(stream, field, ',');) {
    fields.push_back(field);
  }
  // The thirteen fields are time, status, the four counts, red, green, blue, x, y, z and
  // proximity, so fields 6 to 11 hold the six values JSON is checked against.
  ASSERT_EQ(fields.size(), 13u);
  const char* keys[] = {"\"red\":", "\"green\":", "\"blue\":", "\"x\":", "\"y\":", "\"z\":"};
  std::size_t from = json.find("\"color\"");
  for (std::size_t i = 0; i < 6; ++i) {
    // Each key is searched for after the previous one, starting at "color". The field's digits
    // must be followed by "}" for blue and z, which close their objects (i % 3 == 2), and by ","
    // for the others.
    from = json.find(keys[i], from) + std::string(keys[i]).size();
    const std::string& field = fields[6 + i];
    EXPECT_EQ(json.substr(from, field.size() + 1), field + (i % 3 == 2 ? "}" : ",")) << keys[i];
  }
  // 0.123456789 must come out as 0.123457, six decimals, in both JSON and CSV.
  const MatchResult match{"red", 0.123456789, false};
  EXPECT_THAT(FormatMatch(reading, match, Format::kJson, false),
              ::testing::HasSubstr("\"confidence\":0.123457,"));
  EXPECT_THAT(FormatMatch(reading, match, Format::kCsv, false),
              ::testing::HasSubstr(",0.123457,"));
}

TEST(ReadingFormatTest, JsonEscapesAndNeverPrintsANonNumber) {
  std::string out;
  AppendJsonString(out, std::string("a\"b\\c\x01\x7f", 7));
  EXPECT_EQ(out, R"("a\"b\\c\u0001\u007F")");
  out.clear();
  // JSON has no infinity, so a non-finite number is written as null.
  AppendJsonNumber(out, std::numeric_limits<double>::infinity());
  EXPECT_EQ(out, "null");
  out.clear();
  AppendJsonNumber(out, 0.1);
  // 0.1 must be written as the shortest digits, not its full binary expansion.
  EXPECT_EQ(out, "0.1");
}

TEST(TextTest, TimestampsAreUtcWithMilliseconds) {
  using namespace std::chrono;
  std::string out;
  // 951782400123 ms must render as the leap day 2000-02-29, keeping the 123 ms.
  AppendTimestamp(out, system_clock::time_point(milliseconds(951782400123)));  // Leap day.
  EXPECT_EQ(out, "2000-02-29T00:00:00.123Z");
  out.clear();
  AppendTimestamp(out, system_clock::time_point(milliseconds(-1)));
  // One millisecond before the epoch must fall in 1969, at .999, not at a negative millisecond.
  EXPECT_EQ(out, "1969-12-31T23:59:59.999Z");
}

struct DisplayTextCase {
  const char* name;
  std::string text;
  // A part of the expected message, such as the code point it names.
  const char* why;  // Null: fine.
};
void PrintTo(const DisplayTextCase& c, std::ostream* os) { *os << c.name; }

class DisplayTextTest : public ::testing::TestWithParam<DisplayTextCase> {};

TEST_P(DisplayTextTest, AcceptsOnlyWhatShowsAsItIs) {
  const DisplayTextCase& c = GetParam();
  const std::string why = CheckDisplayText(c.text);
  // Accepted text gives an empty message; rejected text names its reason.
  if (c.why == nullptr) {
    EXPECT_EQ(why, "");
  } else {
    EXPECT_THAT(why, ::testing::HasSubstr(c.why));
  }
}

// Letters, accents, CJK and emoji are accepted. Controls, C1 codes, separators, bidi and invisible
// format marks are refused by code point. Overlong forms, surrogates, values beyond the Unicode
// range and truncated sequences are refused as malformed.
INSTANTIATE_TEST_SUITE_P(
    Texts, DisplayTextTest,
    ::testing::Values(
        DisplayTextCase{"ascii", "red paint, 2nd coat", nullptr},
        DisplayTextCase{"accents", "bl\xC3\xBC" "e", nullptr},
        DisplayTextCase{"cjk", "\xE8\xB5\xA4", nullptr},
        DisplayTextCase{"emoji", "\xF0\x9F\x94\xB4", nullptr},
        DisplayTextCase{"tab", "a\tb", "U+0009"},
        DisplayTextCase{"delete", "a\x7F", "U+007F"},
        DisplayTextCase{"c1_csi", "a\xC2\x9B" "31m", "U+009B"},
        DisplayTextCase{"next_line", "a\xC2\x85", "U+0085"},
        DisplayTextCase{"paragraph_separator", "a\xE2\x80\xA9", "U+2029"},
        DisplayTextCase{"right_to_left_isolate", "\xE2\x81\xA7" "a", "U+2067"},
        DisplayTextCase{"zero_width_joiner", "a\xE2\x80\x8D" "b", "U+200D"},
        DisplayTextCase{"byte_order_mark", "\xEF\xBB\xBF" "a", "U+FEFF"},
        DisplayTextCase{"soft_hyphen", "a\xC2\xAD" "b", "U+00AD"},
        DisplayTextCase{"stray_continuation", "\x80", "not valid UTF-8"},
        DisplayTextCase{"overlong", "\xC0\xAF", "not valid UTF-8"},
        DisplayTextCase{"overlong_three", "\xE0\x80\xAF", "not valid UTF-8"},
        DisplayTextCase{"surrogate", "\xED\xA0\x80", "not valid UTF-8"},
        DisplayTextCase{"beyond_unicode", "\xF4\x90\x80\x80", "not valid UTF-8"},
        DisplayTextCase{"cut_short", "a\xE2\x82", "cut short"}),
    [](const ::testing::TestParamInfo<DisplayTextCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace zoven::tool
