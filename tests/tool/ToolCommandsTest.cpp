// The tincta program end to end: its commands on the emulated sensor (with
// injected bus faults), on the simulated sensor, and on a missing i2c-dev
// device file; the exit statuses and what reaches stdout and stderr.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <zoven/TinctaChip.h>

#include "DemoScene.h"
#include "TargetFile.h"
#include "Threshold.h"
#include "ToolProcess.h"
#include "../StartupWrites.h"
#include "../SeasonPorts.h"

namespace zoven::tool {
namespace {

using zoven::testing::AllOfThe;
using zoven::testing::kStartupWriteCount;

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using ::testing::Not;
using testing::FileBytes;
using testing::Lines;
using testing::RunTool;
using testing::TempDir;
using testing::Unwrapped;
using testing::WiderThan80;
using testing::ToolProcess;
using testing::ToolRun;

// An ISO 8601 UTC time with milliseconds.
const ::testing::Matcher<const std::string&> kTimestamp =
    ::testing::MatchesRegex("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z");

// The example target file under TINCTA_EXAMPLES_DIR; the match and plot tests rely on its four
// targets and threshold.
const std::string kExampleTargets = std::string(TINCTA_EXAMPLES_DIR) + "/targets.json";

// Splits on every comma with no quoting, which suffices for the timestamps, status words, names
// and numbers checked here. getline drops a trailing empty field, so "a,b," gives two fields and a
// row ending in a comma shows up as short.
std::vector<std::string> SplitCsv(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, ',')) {
    fields.push_back(field);
  }
  return fields;
}

// nlohmann::json::parse throws on any line that is not complete JSON, which fails the calling
// test; so each output line must be one whole object.
std::vector<nlohmann::json> JsonLines(const std::string& out) {
  std::vector<nlohmann::json> objects;
  for (const std::string& line : Lines(out)) {
    objects.push_back(nlohmann::json::parse(line));
  }
  return objects;
}

// --- probe ------------------------------------------------------------------

// A driver-station message as the probe quotes it.
std::string Quoted(const char* message) { return std::string("\"") + message + "\""; }

// One probe run: the options placed before the command, the expected exit status, and phrases that
// must appear in the printed paragraph.
struct ProbeCase {
  const char* name;
  std::vector<std::string> args;
  int exitCode;
  std::vector<std::string> said;  // Phrases the paragraph must hold.
};
void PrintTo(const ProbeCase& c, std::ostream* os) { *os << c.name; }


class ProbeTest : public ::testing::TestWithParam<ProbeCase> {};

// The case's options come first and "probe" is appended last, since options such as --port,
// --fault and --mux precede the command.
TEST_P(ProbeTest, SaysWhatWasFoundAndExitsAccordingly) {
  const ProbeCase& c = GetParam();
  std::vector<std::string> args = c.args;
  args.push_back("probe");
  const ToolRun run = RunTool(args);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
  // One paragraph, said once: the driver-station echo is silenced.
  EXPECT_EQ(run.err, "");
  // Wrapping may break a phrase across lines; turning every newline back into a space lets a
  // phrase match wherever the break fell.
  std::string paragraph = run.out;  // Wrapped for the terminal; compare unwrapped.
  std::replace(paragraph.begin(), paragraph.end(), '\n', ' ');
  for (const std::string& phrase : c.said) {
    EXPECT_THAT(paragraph, HasSubstr(phrase));
  }
  // Said only when true: here the chip answered, or the file did not open.
  EXPECT_THAT(paragraph, Not(HasSubstr("no device answering")));
  // Every line fits 80 columns and holds an even count of double quotes, so a quoted message opens
  // and closes on the same line.
  for (const std::string& line : Lines(run.out)) {
    EXPECT_LE(line.size(), 80u) << line;
    // A quoted message is never broken across lines.
    EXPECT_EQ(std::count(line.begin(), line.end(), '"') % 2, 0) << line;
  }
}

// Exit 1 where no sensor or multiplexer is identified. failing_writes still exits 0 because the
// identity was read and accepted; only the configuration writes are reported. Multiplexer
// addresses may be written in hex or decimal: 112 is 0x70.
INSTANTIATE_TEST_SUITE_P(
    Devices, ProbeTest,
    ::testing::Values(
        ProbeCase{"healthy", {}, 0, {"identity 0xC2 accepted", "Status byte 0x20", "reset was seen"}},
        ProbeCase{"second_port", {"--port", test::kSecondPortName}, 0,
                  {std::string("port ") + test::kSecondPortName, "identity 0xC2 accepted"}},
        ProbeCase{"absent",
                  {"--fault", "absent"},
                  1,
                  {"No sensor identified", Quoted(chip::kNotFoundMessage),
                   "status byte was not read"}},
        ProbeCase{"wrong_id",
                  {"--fault", "wrong-id"},
                  1,
                  {Quoted(chip::kUnknownDeviceMessage),
                   "a device answered with identity byte 0xC3, expected 0xC2"}},
        ProbeCase{"failing_reads",
                  {"--fault", "fail-reads"},
                  1,
                  {Quoted(chip::kNotFoundMessage)}},
        // The constructor cannot see its writes fail, but the probe watches the bus.
        ProbeCase{"failing_writes",
                  {"--fault", "fail-writes"},
                  0,
                  {"identity 0xC2 accepted",
                   AllOfThe(kStartupWriteCount) + " default configuration writes failed",
                   "Status byte 0x20"}},
        ProbeCase{"simulated", {"--sim"}, 0, {"simulated device \"ZOVEN Tincta\"", "index 0"}},
        // The emulated multiplexer has sensors on channels 0 to 2.
        ProbeCase{"mux_channels",
                  {"--mux", "0x70"},
                  0,
                  {"Channels of the multiplexer at 0x70 on port", "sensors on channels 0, 1, 2.",
                   "channel 0: sensor, identity 0xC2", "channel 3: no sensor",
                   "channel 7: no sensor"}},
        ProbeCase{"mux_channel",
                  {"--mux", "0x77:2"},
                  0,
                  {"sensor on channel 2 of the multiplexer at 0x77 on port",
                   "identity 0xC2 accepted"}},
        ProbeCase{"mux_empty_channel",
                  {"--mux", "112:5"},
                  1,
                  {"No sensor identified", "channel 5 of the multiplexer at 0x70",
                   Quoted(chip::kNotFoundMessage)}},
        ProbeCase{"mux_absent",
                  {"--mux", "0x70", "--fault", "mux-absent"},
                  1,
                  {"No multiplexer answered", "address pins", "pull-ups"}},
        ProbeCase{"mux_channel_absent",
                  {"--mux", "0x70:1", "--fault", "mux-absent"},
                  1,
                  {"No sensor identified", "multiplexer did not answer"}},
        ProbeCase{"mux_simulated",
                  {"--sim", "--mux", "0x70:3"},
                  0,
                  {"simulated device \"ZOVEN Tincta[0,112,3]\""}},
        ProbeCase{"missing_device_file",
                  {"--bus", "/nonexistent/i2c-9"},
                  1,
                  {Quoted(chip::kNotFoundMessage), "/nonexistent/i2c-9: no such file"}}),
    [](const ::testing::TestParamInfo<ProbeCase>& p) { return std::string(p.param.name); });

// A command other than probe with a missing device file: exit 1, nothing on stdout, and stderr
// names both that no sensor was identified and that the file is missing.
TEST(ToolDeviceTest, OtherCommandsRefuseAMissingDeviceFile) {
  const ToolRun run = RunTool({"--bus", "/nonexistent/i2c-9", "read", "--count", "1"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, AllOf(HasSubstr("no sensor identified"), HasSubstr("no such file")));
}

// --- read -------------------------------------------------------------------

// Held at one moment, the scene gives known counts; the emulated chip and
// the simulated values must both hand them through unchanged.
class ReadTest : public ::testing::TestWithParam<const char*> {
 protected:
  // Builds the command line: --scene-time 1 to hold the scene still, --sim for the "sim"
  // parameter, then the command and its options.
  std::vector<std::string> Args(std::vector<std::string> command) const {
    std::vector<std::string> args = {"--scene-time", "1"};
    if (std::string(GetParam()) == "sim") {
      args.push_back("--sim");
    }
    args.insert(args.end(), command.begin(), command.end());
    return args;
  }
  // The counts the scene gives at time 1, matching the --scene-time 1 that Args passes; both
  // backends must report exactly these.
  const SceneSample m_scene = DemoSceneAt(1.0);
};

// Three readings with no pause. Each object carries a timestamp, status "ok", the raw counts and
// proximity of the scene, colour shares that sum to 1, and numeric CIE values.
TEST_P(ReadTest, JsonIsOneObjectPerLineWithEveryReading) {
  const ToolRun run = RunTool(Args({"read", "--count", "3", "--interval", "0", "--format", "json"}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<nlohmann::json> objects = JsonLines(run.out);
  ASSERT_EQ(objects.size(), 3u);
  for (const nlohmann::json& j : objects) {
    EXPECT_THAT(j.at("time").get<std::string>(), kTimestamp);
    EXPECT_EQ(j.at("status"), "ok");
    EXPECT_EQ(j.at("raw").at("red"), m_scene.red);
    EXPECT_EQ(j.at("raw").at("green"), m_scene.green);
    EXPECT_EQ(j.at("raw").at("blue"), m_scene.blue);
    EXPECT_EQ(j.at("raw").at("ir"), m_scene.ir);
    EXPECT_EQ(j.at("proximity"), m_scene.proximity);
    const double sum = j.at("color").at("red").get<double>() +
                       j.at("color").at("green").get<double>() +
                       j.at("color").at("blue").get<double>();
    // The shares are printed rounded, so their sum is allowed to miss 1 by up to 0.001.
    EXPECT_NEAR(sum, 1.0, 0.001);
    for (const char* axis : {"x", "y", "z"}) {
      // is_number fails for null, which is what nlohmann writes for a NaN or infinite double.
      EXPECT_TRUE(j.at("cie").at(axis).is_number()) << axis;
    }
  }
}

// Four readings plus one header line; the header has 13 columns starting with time, status,
// raw_red and ending with proximity.
TEST_P(ReadTest, CsvHasAHeaderAndOneRowPerReading) {
  const ToolRun run = RunTool(Args({"read", "--count", "4", "--interval", "0", "--format", "csv"}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 5u);
  const std::vector<std::string> header = SplitCsv(lines[0]);
  ASSERT_EQ(header.size(), 13u);
  EXPECT_EQ(header[0], "time");
  EXPECT_EQ(header[1], "status");
  EXPECT_EQ(header[2], "raw_red");
  EXPECT_EQ(header.back(), "proximity");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> row = SplitCsv(lines[i]);
    ASSERT_EQ(row.size(), header.size()) << lines[i];
    EXPECT_THAT(row[0], kTimestamp);
    EXPECT_EQ(row[1], "ok");
    for (std::size_t f = 2; f < row.size(); ++f) {
      std::size_t used = 0;
      // Every field from the third on must parse fully as a finite number: stod throws on empty or
      // non-numeric text, `used` catches trailing text such as "0.5x", and isfinite rejects "nan"
      // and "inf".
      EXPECT_TRUE(std::isfinite(std::stod(row[f], &used))) << row[f];
      EXPECT_EQ(used, row[f].size()) << row[f];
    }
    // Column 2 is raw_red and column 12, the last, is proximity, matching the header checks above.
    EXPECT_EQ(std::stoul(row[2]), m_scene.red);
    EXPECT_EQ(std::stoul(row[12]), m_scene.proximity);
  }
}

// The run's stdout is captured, not a terminal, so text output must carry no ANSI escape
// sequences; each line still shows the raw red count and the proximity.
TEST_P(ReadTest, TextOnAPipeIsPlain) {
  const ToolRun run = RunTool(Args({"read", "--count", "2", "--interval", "0"}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    EXPECT_THAT(line, HasSubstr("raw " + std::to_string(m_scene.red) + " "));
    EXPECT_THAT(line, HasSubstr("prox " + std::to_string(m_scene.proximity)));
    EXPECT_THAT(line, Not(HasSubstr("\x1b[")));
  }
}

// Each ReadTest runs once on the emulated chip and once with --sim.
INSTANTIATE_TEST_SUITE_P(Backends, ReadTest, ::testing::Values("emulated", "sim"));

// headerLines counts the lines before the first reading: none for JSON, one for CSV.
struct InterruptCase {
  const char* format;
  std::size_t headerLines;
  std::size_t fields;  // Per row; 0 for JSON.
};
void PrintTo(const InterruptCase& c, std::ostream* os) { *os << c.format; }


class InterruptTest : public ::testing::TestWithParam<InterruptCase> {};

// With --count 0 this test expects reading to go on until the signal; the interval of 20 keeps the
// output slow enough to interrupt.
TEST_P(InterruptTest, CtrlCEndsTheRunWithCompleteOutput) {
  const InterruptCase& c = GetParam();
  ToolProcess tool({"read", "--count", "0", "--interval", "20", "--format", c.format});
  // The first reading shows that the run, and its Ctrl-C handling, began.
  ASSERT_TRUE(tool.WaitForOutLines(c.headerLines + 1));
  // Finish collects the exit status and all output; an interrupted read counts as a normal end
  // with status 0, unlike an interrupted calibrate.
  tool.Signal(SIGINT);
  const ToolRun run = tool.Finish();
  EXPECT_EQ(run.exitCode, 0) << run.err;
  bool complete = false;
  // `complete` reports whether the output ended with a newline; a missing one means a record was
  // cut off when the signal arrived.
  const std::vector<std::string> lines = Lines(run.out, &complete);
  EXPECT_TRUE(complete) << "the last line was cut off";
  ASSERT_GT(lines.size(), c.headerLines);
  // Each line after the header must be whole: JSON that nlohmann accepts without throwing, or a
  // CSV row with all 13 fields.
  for (std::size_t i = c.headerLines; i < lines.size(); ++i) {
    if (c.fields == 0) {
      EXPECT_TRUE(nlohmann::json::accept(lines[i])) << lines[i];
    } else {
      EXPECT_EQ(SplitCsv(lines[i]).size(), c.fields) << lines[i];
    }
  }
}

// CSV gets one header line and the 13 columns of the read command's CSV; JSON has no header.
INSTANTIATE_TEST_SUITE_P(Formats, InterruptTest,
                         ::testing::Values(InterruptCase{"json", 0, 0}, InterruptCase{"csv", 1, 13}),
                         [](const ::testing::TestParamInfo<InterruptCase>& p) {
                           return std::string(p.param.format);
                         });

// --- match ------------------------------------------------------------------

struct MatchCase {
  // A demo scene segment name; DemoSegmentCentre gives the scene time at its middle.
  const char* segment;
  std::vector<std::string> extra;  // Options after the command.
  const char* target;              // Expected best target, or null.
  // Expected verdict of the match at that time.
  bool pass;
};
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.segment; }


class MatchTest : public ::testing::TestWithParam<MatchCase> {};

// The scene is held at the segment's centre, so both readings see the same colour; the case's
// extra options go after the match command.
TEST_P(MatchTest, NamesTheSegmentUnderTheSensor) {
  const MatchCase& c = GetParam();
  const std::optional<double> time = DemoSegmentCentre(c.segment);
  ASSERT_TRUE(time);
  // std::to_string of a double prints six decimals, so the tool receives a time such as
  // "2.500000".
  std::vector<std::string> args = {"--scene-time", std::to_string(*time), "match", "--targets",
                                   kExampleTargets,  "--count", "2", "--interval", "0",
                                   "--format",       "json"};
  args.insert(args.end(), c.extra.begin(), c.extra.end());
  const ToolRun run = RunTool(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<nlohmann::json> objects = JsonLines(run.out);
  ASSERT_EQ(objects.size(), 2u);
  for (const nlohmann::json& j : objects) {
    // A null target leaves the name unchecked; the verdict and a confidence within [0, 1] are
    // checked in every case.
    if (c.target != nullptr) {
      EXPECT_EQ(j.at("target"), c.target);
    }
    EXPECT_EQ(j.at("pass"), c.pass);
    EXPECT_GE(j.at("confidence").get<double>(), 0.0);
    EXPECT_LE(j.at("confidence").get<double>(), 1.0);
  }
}

// Both backends are not involved here: match runs on the emulated sensor only, against the example
// targets.
INSTANTIATE_TEST_SUITE_P(
    Segments, MatchTest,
    ::testing::Values(MatchCase{"red", {}, "red", true}, MatchCase{"green", {}, "green", true},
                      MatchCase{"blue", {}, "blue", true}, MatchCase{"yellow", {}, "yellow", true},
                      // Nothing in front of the sensor: the best target is too far.
                      MatchCase{"gap", {}, nullptr, false},
                      // The command line's threshold wins over the file's.
                      MatchCase{"gap", {"--threshold", "0"}, nullptr, true},
                      // A failed match names no target, not even the closest.
                      MatchCase{"red", {"--threshold", "1"}, nullptr, false}),
    [](const ::testing::TestParamInfo<MatchCase>& p) {
      // "gap" and "red" each appear twice, so the index is added to keep the generated test names
      // unique.
      return std::string(p.param.segment) + "_" + std::to_string(p.index);
    });

// At scene time 2 the sensor sees the blue segment. Match CSV has its own 9 columns: target,
// confidence and pass replace the raw counts.
TEST(MatchCsvTest, RowsNameTargetAndVerdict) {
  const ToolRun run = RunTool({"--scene-time", "2", "match", "--targets", kExampleTargets,
                               "--count", "2", "--interval", "0", "--format", "csv"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "time,status,target,confidence,pass,red,green,blue,proximity");
  const std::vector<std::string> row = SplitCsv(lines[1]);
  ASSERT_EQ(row.size(), 9u);
  EXPECT_THAT(row[0], kTimestamp);
  EXPECT_EQ(row[1], "ok");
  EXPECT_EQ(row[2], "blue");
  EXPECT_EQ(row[4], "true");
}

// --- calibrate --------------------------------------------------------------

class CalibrateTest : public ::testing::Test {
 protected:
  // Runs calibrate at the centre of `segment`, five readings with no pause, into m_file. The
  // optional time is dereferenced unchecked, so the segment must exist.
  ToolRun Calibrate(const std::string& name, const char* segment) {
    return RunTool({"--scene-time", std::to_string(*DemoSegmentCentre(segment)), "calibrate",
                    "--name", name, "--out", m_file, "--samples", "5", "--interval", "0"});
  }
  // On a missing or unparsable file this records a non-fatal failure and returns an empty
  // TargetFile, so the size assertions that follow fail instead of the test crashing.
  TargetFile Saved() {
    const std::optional<std::string> bytes = FileBytes(m_file);
    EXPECT_TRUE(bytes);
    TargetFileResult parsed = ParseTargetFile(bytes.value_or(""));
    EXPECT_TRUE(parsed.file) << parsed.error;
    return parsed.file.value_or(TargetFile{});
  }
  // What the emulated sensor reports for a segment, as match shows it.
  static nlohmann::json SeenColour(const char* segment) {
    // One JSON reading at the segment's centre; its "color" object is what calibrate should have
    // stored for that segment.
    const ToolRun run = RunTool({"--scene-time", std::to_string(*DemoSegmentCentre(segment)),
                                 "read", "--count", "1", "--format", "json"});
    return nlohmann::json::parse(run.out).at("color");
  }
  static void ExpectColour(const Target& target, const nlohmann::json& colour) {
    // JSON shows six decimals, as CSV does.
    EXPECT_NEAR(target.red, colour.at("red").get<double>(), 5e-7);
    EXPECT_NEAR(target.green, colour.at("green").get<double>(), 5e-7);
    EXPECT_NEAR(target.blue, colour.at("blue").get<double>(), 5e-7);
  }

  TempDir m_dir;
  // Members initialise in declaration order, so m_dir exists before m_file asks it for a path;
  // swapping the two lines would use m_dir unconstructed.
  std::string m_file = m_dir.File("targets.json");
};

// Adds "paint" from red, adds "tape" from green, then calibrates "paint" again from blue, which
// must replace it in place.
TEST_F(CalibrateTest, AddsThenReplacesATargetAndKeepsTheThresholdInStep) {
  ToolRun run = Calibrate("paint", "red");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("added \"paint\" from 5 readings"));
  TargetFile file = Saved();
  ASSERT_EQ(file.targets.size(), 1u);
  ExpectColour(file.targets[0], SeenColour("red"));
  // One target, readings all alike: 1 - (0 + 1/2) / 2.
  EXPECT_EQ(file.threshold, 0.75);

  // A second name is added after the first.
  ASSERT_EQ(Calibrate("tape", "green").exitCode, 0);
  run = Calibrate("paint", "blue");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("replaced \"paint\""));
  file = Saved();
  ASSERT_EQ(file.targets.size(), 2u);
  EXPECT_EQ(file.targets[0].name, "paint");  // Replaced in place.
  ExpectColour(file.targets[0], SeenColour("blue"));
  EXPECT_EQ(file.targets[1].name, "tape");
  ExpectColour(file.targets[1], SeenColour("green"));
  // Each calibrated target stores its spread; the file's threshold must equal the suggestion for
  // all targets using the largest of those spreads.
  double spread = 0.0;
  for (const Target& target : file.targets) {
    ASSERT_TRUE(target.spread);
    spread = std::max(spread, *target.spread);
  }
  EXPECT_EQ(file.threshold, SuggestThreshold(file.targets, spread).threshold);
  EXPECT_THAT(run.out, HasSubstr("closest targets: \"paint\" and \"tape\""));
  // Written through a temporary file that was renamed into place.
  std::vector<std::string> names;
  // Only targets.json may remain in the directory: no temporary or backup file is left behind.
  for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_THAT(names, ::testing::ElementsAre("targets.json"));
}

TEST_F(CalibrateTest, CtrlCWritesNothing) {
  // A valid file with no targets; its bytes are kept so the test can prove they do not change.
  std::ofstream(m_file) << R"({"threshold": 0.9, "targets": []})";
  const std::optional<std::string> before = FileBytes(m_file);
  // 1000 readings at interval 20 keep calibrate sampling long enough to be interrupted before it
  // finishes.
  ToolProcess tool({"calibrate", "--name", "x", "--out", m_file, "--samples", "1000",
                    "--interval", "20"});
  // Waiting for the announcement on stderr makes sure sampling has begun before the signal is
  // sent.
  ASSERT_TRUE(tool.WaitForErr("taking 1000 readings"));
  tool.Signal(SIGINT);
  const ToolRun run = tool.Finish();
  // 130 is 128 plus SIGINT's number 2, the usual status for a run ended by Ctrl-C.
  EXPECT_EQ(run.exitCode, 130);
  EXPECT_THAT(run.err, HasSubstr("not changed"));
  EXPECT_EQ(FileBytes(m_file), before);
}

// With the "absent" fault no sensor is identified: exit 1, and the output file is never created.
TEST_F(CalibrateTest, RefusesToLearnFromAnUnidentifiedSensor) {
  const ToolRun run = RunTool({"--fault", "absent", "calibrate", "--name", "x", "--out", m_file,
                               "--samples", "2", "--interval", "0"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_FALSE(FileBytes(m_file));
}

// --- config -----------------------------------------------------------------

struct ConfigCase {
  const char* name;
  std::vector<std::string> args;
  // Each expected line has the form "register 0xRR <- 0xVV".
  std::vector<std::string> writes;  // "register 0xRR <- 0xVV" lines expected.
};
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }


class ConfigTest : public ::testing::TestWithParam<ConfigCase> {};

// The case's options follow "config"; every expected register write must appear on stdout.
TEST_P(ConfigTest, WritesTheNamedSettings) {
  const ConfigCase& c = GetParam();
  std::vector<std::string> args = {"config"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const ToolRun run = RunTool(args);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const std::string& write : c.writes) {
    EXPECT_THAT(run.out, HasSubstr(write));
  }
}

// Options that depend on each other are given together: a resolution with its rate, and LED
// frequency with current and pulses; BadArgumentsTest shows that partial sets are refused.
INSTANTIATE_TEST_SUITE_P(
    Settings, ConfigTest,
    ::testing::Values(
        ConfigCase{"gain", {"--gain", "18x"}, {"register 0x05 <- 0x04"}},
        ConfigCase{"colour",
                   {"--color-resolution", "16bit", "--color-rate", "25ms"},
                   {"register 0x04 <- 0x40"}},
        ConfigCase{"proximity",
                   {"--proximity-resolution", "9bit", "--proximity-rate", "400ms"},
                   {"register 0x03 <- 0x0F"}},
        ConfigCase{"led",
                   {"--led-frequency", "100kHz", "--led-current", "125mA", "--pulses", "8"},
                   {"register 0x01 <- 0x3F", "register 0x02 <- 0x08"}}),
    [](const ::testing::TestParamInfo<ConfigCase>& p) { return std::string(p.param.name); });

// With writes failing, config exits 1 and marks the write's line with "FAILED" after two spaces.
TEST(ConfigFailureTest, FailedWritesAreReported) {
  const ToolRun run = RunTool({"--fault", "fail-writes", "config", "--gain", "1x"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.out, HasSubstr("register 0x05 <- 0x00  FAILED"));
}

// --- bad input --------------------------------------------------------------

// A bad target file: match and calibrate both refuse it with exit 2 and one
// message naming the file and the fault, and leave it byte for byte as it was.
struct BadFileCase {
  const char* name;
  // Null means the file is not created at all.
  const char* contents;  // Null: no file at all.
  // Part of the error message that must appear.
  const char* said;
};
void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }


class BadTargetFileTest : public ::testing::TestWithParam<BadFileCase> {
 protected:
  // Snapshots the file (or its absence), runs the command, and checks exit 2, empty stdout, no
  // stderr line over 80 columns, and the unwrapped message naming the path and the fault.
  void ExpectRefused(const std::vector<std::string>& command, const std::string& path) {
    const BadFileCase& c = GetParam();
    const std::optional<std::string> before = FileBytes(path);
    const ToolRun run = RunTool(command);
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_EQ(run.out, "");
    // One message, fitted to the terminal.
    EXPECT_THAT(WiderThan80(run.err), IsEmpty());
    EXPECT_THAT(Unwrapped(run.err), AllOf(StartsWith("tincta: "), HasSubstr(path),
                                          HasSubstr(c.said)));
    // Searching from position 1 skips the expected prefix at 0; any second "tincta: " means a
    // second message.
    EXPECT_EQ(run.err.find("tincta: ", 1), std::string::npos) << run.err;
    EXPECT_EQ(FileBytes(path), before);
  }
  TempDir m_dir;
};

TEST_P(BadTargetFileTest, IsRefusedAndLeftIntact) {
  const BadFileCase& c = GetParam();
  const std::string path = m_dir.File("targets.json");
  if (c.contents != nullptr) {
    // Binary mode writes the contents byte for byte with no newline translation.
    std::ofstream(path, std::ios::binary) << c.contents;
  }
  // match with one reading; it must stop at the bad file before taking any.
  ExpectRefused({"match", "--targets", path, "--count", "1"}, path);
  if (c.contents != nullptr) {  // calibrate creates a missing file.
    ExpectRefused({"calibrate", "--name", "red", "--out", path, "--samples", "1"}, path);
  }
}

// A valid target, reused below to build a good file.
const char* const kGoodTarget = R"({"name": "red", "red": 0.6, "green": 0.3, "blue": 0.1})";

// Each case breaks one rule of the file. 1e999 overflows a double and counts as invalid JSON, not
// as infinity. Forty open brackets pass the depth limit of 32. Names reject control and invisible
// formatting characters, and a repeated name cites both indices.
INSTANTIATE_TEST_SUITE_P(
    Files, BadTargetFileTest,
    ::testing::Values(
        BadFileCase{"missing", nullptr, "no such file"},
        BadFileCase{"empty", "", "not valid JSON"},
        BadFileCase{"truncated", R"({"threshold": 0.9, "targets": [)", "not valid JSON"},
        BadFileCase{"number_overflow", R"({"threshold": 1e999, "targets": []})", "not valid JSON"},
        BadFileCase{"not_an_object", "[1, 2]", "the top level must be an object"},
        BadFileCase{"unknown_key", R"({"treshold": 0.9, "targets": []})", "unknown key \"treshold\""},
        BadFileCase{"no_threshold", R"({"targets": []})", "missing \"threshold\""},
        BadFileCase{"threshold_too_big", R"({"threshold": 1.5, "targets": []})",
                    "\"threshold\" must be a number in [0, 1], got 1.5"},
        BadFileCase{"threshold_text", R"({"threshold": "0.9", "targets": []})",
                    "\"threshold\" must be a number in [0, 1], got \"0.9\""},
        BadFileCase{"no_targets", R"({"threshold": 0.9})", "missing \"targets\""},
        BadFileCase{"targets_not_list", R"({"threshold": 0.9, "targets": {}})",
                    "\"targets\" must be a list"},
        BadFileCase{"target_not_object", R"({"threshold": 0.9, "targets": [3]})",
                    "targets[0] must be an object"},
        BadFileCase{"component_missing",
                    R"({"threshold": 0.9, "targets": [{"name": "a", "red": 0.1, "blue": 0.1}]})",
                    "targets[0]: missing \"green\""},
        BadFileCase{"component_negative",
                    R"({"threshold": 0.9, "targets": [{"name": "a", "red": -0.1, "green": 0, "blue": 0}]})",
                    "targets[0].red must be a number in [0, 1], got -0.1"},
        BadFileCase{"component_bool",
                    R"({"threshold": 0.9, "targets": [{"name": "a", "red": 0, "green": true, "blue": 0}]})",
                    "targets[0].green must be a number in [0, 1], got true"},
        BadFileCase{"target_unknown_key",
                    R"({"threshold": 0.9, "targets": [{"name": "a", "red": 0, "green": 0, "blue": 0, "alpha": 1}]})",
                    "targets[0]: unknown key \"alpha\""},
        BadFileCase{"name_empty",
                    R"({"threshold": 0.9, "targets": [{"name": "", "red": 0, "green": 0, "blue": 0}]})",
                    "targets[0].name must not be empty"},
        BadFileCase{"name_not_string",
                    R"({"threshold": 0.9, "targets": [{"name": 7, "red": 0, "green": 0, "blue": 0}]})",
                    "targets[0].name must be a string"},
        BadFileCase{"name_control_character",
                    R"({"threshold": 0.9, "targets": [{"name": "a\nb", "red": 0, "green": 0, "blue": 0}]})",
                    "must not contain control or invisible formatting characters (U+000A"},
        BadFileCase{"name_next_line",
                    R"({"threshold": 0.9, "targets": [{"name": "a\u0085b", "red": 0, "green": 0, "blue": 0}]})",
                    "(U+0085"},
        BadFileCase{"name_line_separator",
                    R"({"threshold": 0.9, "targets": [{"name": "a\u2028b", "red": 0, "green": 0, "blue": 0}]})",
                    "(U+2028"},
        BadFileCase{"name_bidi_override",
                    R"({"threshold": 0.9, "targets": [{"name": "\u202Ered", "red": 0, "green": 0, "blue": 0}]})",
                    "(U+202E"},
        BadFileCase{"nested_too_deep", "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[", "nested deeper than 32 levels"},
        BadFileCase{"name_twice",
                    R"({"threshold": 0.9, "targets": [{"name": "red", "red": 0.6, "green": 0.3, "blue": 0.1}, {"name": "red", "red": 0.6, "green": 0.3, "blue": 0.1}]})",
                    "targets[1].name \"red\" is already used by targets[0]"}),
    [](const ::testing::TestParamInfo<BadFileCase>& p) { return std::string(p.param.name); });

// A directory given as the target file: exit 2, and the message names it as a directory.
TEST(BadTargetFileTest, ADirectoryIsNoFile) {
  TempDir dir;
  const ToolRun run = RunTool({"match", "--targets", dir.Path()});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_THAT(run.err, AllOf(HasSubstr(dir.Path()), HasSubstr("is a directory")));
}

// A valid file with an empty target list parses but cannot be matched against: exit 2.
TEST(BadTargetFileTest, AFileWithoutTargetsCannotMatch) {
  TempDir dir;
  const std::string path = dir.File("t.json");
  std::ofstream(path) << R"({"threshold": 0.9, "targets": []})";
  const ToolRun run = RunTool({"match", "--targets", path});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_THAT(run.err, AllOf(HasSubstr(path), HasSubstr("no targets")));
}

// Calibrating into a directory that does not exist: exit 2, and no file appears.
TEST(BadTargetFileTest, CalibrateIntoAMissingDirectoryChangesNothing) {
  TempDir dir;
  const std::string path = dir.File("nowhere/t.json");
  const ToolRun run = RunTool({"calibrate", "--name", "a", "--out", path, "--samples", "1"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_THAT(run.err, AllOf(HasSubstr(path), HasSubstr("no such directory")));
  EXPECT_FALSE(FileBytes(path));
}

// A good file stays good: calibrate into it with a bad name changes nothing.
TEST(BadTargetFileTest, BadNameLeavesAGoodFileIntact) {
  TempDir dir;
  const std::string path = dir.File("t.json");
  const std::string good = std::string(R"({"threshold": 0.9, "targets": [)") + kGoodTarget + "]}";
  std::ofstream(path) << good;
  // The empty --name is refused with exit 2, and the existing good file keeps its bytes.
  const ToolRun run = RunTool({"calibrate", "--name", "", "--out", path});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_THAT(run.err, HasSubstr("--name must not be empty"));
  EXPECT_EQ(FileBytes(path), good);
}

struct BadArgumentsCase {
  const char* name;
  std::vector<std::string> args;
};
void PrintTo(const BadArgumentsCase& c, std::ostream* os) { *os << c.name; }


class BadArgumentsTest : public ::testing::TestWithParam<BadArgumentsCase> {};

// Every bad command line exits 2, prints nothing on stdout, and puts a "tincta: " message on
// stderr.
TEST_P(BadArgumentsTest, ExitWithStatusTwoAndDoNothing) {
  const ToolRun run = RunTool(GetParam().args);
  EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, HasSubstr("tincta: "));
}

// Multiplexer addresses must lie in 0x70 to 0x77 and channels in 0 to 7, with one channel at most;
// read through a multiplexer needs a channel. Config options that belong together must come
// together, and pulses stop below 256.
INSTANTIATE_TEST_SUITE_P(
    CommandLine, BadArgumentsTest,
    ::testing::Values(
        BadArgumentsCase{"no_command", {}},
        BadArgumentsCase{"unknown_command", {"paint"}},
        BadArgumentsCase{"unknown_port", {"--port", "spi", "probe"}},
        BadArgumentsCase{"bus_and_sim", {"--bus", "/dev/i2c-1", "--sim", "probe"}},
        // An unset variable must not fall back to the emulated sensor.
        BadArgumentsCase{"bus_empty", {"--bus", "", "probe"}},
        BadArgumentsCase{"unknown_format", {"read", "--format", "xml"}},
        BadArgumentsCase{"negative_count", {"read", "--count", "-1"}},
        BadArgumentsCase{"threshold_too_big", {"match", "--targets", "t.json", "--threshold", "1.5"}},
        BadArgumentsCase{"threshold_nan", {"match", "--targets", "t.json", "--threshold", "nan"}},
        BadArgumentsCase{"match_without_targets", {"match"}},
        BadArgumentsCase{"calibrate_without_name", {"calibrate", "--out", "t.json"}},
        BadArgumentsCase{"no_samples", {"calibrate", "--name", "a", "--out", "t.json", "--samples", "0"}},
        BadArgumentsCase{"unknown_gain", {"config", "--gain", "7x"}},
        BadArgumentsCase{"resolution_without_rate", {"config", "--color-resolution", "16bit"}},
        BadArgumentsCase{"led_incomplete", {"config", "--led-frequency", "60kHz", "--pulses", "8"}},
        BadArgumentsCase{"too_many_pulses",
                         {"config", "--led-frequency", "60kHz", "--led-current", "2mA", "--pulses",
                          "256"}},
        BadArgumentsCase{"nothing_to_configure", {"config"}},
        BadArgumentsCase{"mux_address_low", {"--mux", "0x6F:1", "probe"}},
        BadArgumentsCase{"mux_address_high", {"--mux", "0x78", "probe"}},
        BadArgumentsCase{"mux_channel_high", {"--mux", "0x70:8", "probe"}},
        BadArgumentsCase{"mux_channel_negative", {"--mux", "0x70:-1", "probe"}},
        BadArgumentsCase{"mux_not_a_number", {"--mux", "seventy", "probe"}},
        BadArgumentsCase{"mux_two_channels", {"--mux", "0x70:1:2", "probe"}},
        BadArgumentsCase{"mux_read_without_channel", {"--mux", "0x70", "read", "--count", "1"}},
        BadArgumentsCase{"scene_time_infinite", {"--scene-time", "inf", "read", "--count", "1"}}),
    [](const ::testing::TestParamInfo<BadArgumentsCase>& p) {
      // The case name becomes the test name.
      return std::string(p.param.name);
    });

// --- behind a multiplexer ---------------------------------------------------

// The emulated multiplexer's channel c sees the wheel c seconds ahead: a read
// through the wrong channel shows. A power glitch of the switch before the
// third reading costs that reading and no more.
TEST(MuxReadTest, EachChannelReadsItsOwnSensorAndAGlitchHeals) {
  // With --scene-time 0, channel c sees DemoSceneAt(c), so channels 0 and 2 expect different
  // counts.
  for (const int channel : {0, 2}) {
    SCOPED_TRACE(channel);
    const ToolRun run = RunTool({"--scene-time", "0", "--mux", "0x70:" + std::to_string(channel),
                                 "--fault", "mux-glitch", "read", "--count", "5", "--interval",
                                 "0", "--format", "json"});
    // One failed reading makes the run exit 1 even though the other four succeeded.
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_THAT(run.err, HasSubstr("1 of 5 readings failed"));
    const SceneSample scene = DemoSceneAt(channel);
    const std::vector<nlohmann::json> objects = JsonLines(run.out);
    ASSERT_EQ(objects.size(), 5u);
    for (std::size_t i = 0; i < objects.size(); ++i) {
      // Index 2 is the third reading, the one lost to the glitch; only its status is checked.
      if (i == 2) {
        EXPECT_EQ(objects[i].at("status"), "failed");
        continue;
      }
      EXPECT_EQ(objects[i].at("status"), "ok");
      EXPECT_EQ(objects[i].at("raw").at("red"), scene.red);
      EXPECT_EQ(objects[i].at("raw").at("blue"), scene.blue);
      EXPECT_EQ(objects[i].at("proximity"), scene.proximity);
    }
  }
}

// --- plot -------------------------------------------------------------------

// What xmllint says of an SVG file: the exit status, and the target names
// (data-name of each target group) when the XPath query ran.
struct SvgCheck {
  // -1 while xmllint has not run or popen failed.
  int status = -1;
  // True when the root element is svg in the SVG namespace.
  bool isSvg = false;
  std::vector<std::string> names;
  std::string said;
};

// Runs xmllint up to three times through popen with stderr merged into the captured text. The path
// is wrapped in single quotes for the shell, so it must contain none. pclose returns a wait
// status, zero only for exit 0.
SvgCheck CheckSvg(const std::string& path) {
  SvgCheck check;
  auto run = [&](const std::string& arguments) {
    const std::string command = "xmllint " + arguments + " '" + path + "' 2>&1";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buffer[4096];
      std::size_t n = 0;
      while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        text.append(buffer, n);
      }
      check.status = pclose(pipe);
    }
    return text;
  };
  // --noout checks that the file is well-formed XML; on failure the XPath queries are skipped.
  check.said = run("--noout");
  if (check.status != 0) {
    return check;
  }
  // The query prints the count of root elements named svg in the SVG namespace; exactly "1\n"
  // means the root is SVG.
  check.isSvg = run("--xpath \"count(/*[local-name()='svg' and "
                    "namespace-uri()='http://www.w3.org/2000/svg'])\"") == "1\n";
  // xmllint prints each matched attribute as data-name="value"; the loop pulls out each value in
  // document order.
  const std::string names = run("--xpath \"//*[@class='target']/@data-name\"");
  for (std::size_t at = names.find("data-name=\""); at != std::string::npos;
       at = names.find("data-name=\"", at + 1)) {
    // 11 is the length of the text data-name=" that precedes each value.
    const std::size_t start = at + 11;
    check.names.push_back(names.substr(start, names.find('"', start) - start));
  }
  return check;
}

// A chart of the example targets and a log of the scene parses as SVG and
// holds every target; so does the chart in the docs, for the scene's
// coloured segments.
TEST(PlotTest, DrawsEachTargetAsSvgThatParses) {
  TempDir dir;
  // stdoutPath sends the tool's stdout to a file, which becomes the CSV log that plot reads.
  ToolProcess::Options toLog;
  toLog.stdoutPath = dir.File("log.csv");
  // Three CSV readings of the blue segment at scene time 2.
  ASSERT_EQ(ToolProcess({"--scene-time", "2", "read", "--count", "3", "--interval", "0",
                         "--format", "csv"},
                        toLog)
                .Finish()
                .exitCode,
            0);
  const std::string targets = std::string(TINCTA_EXAMPLES_DIR) + "/targets.json";
  const ToolRun run = RunTool({"plot", "--targets", targets, "--log", dir.File("log.csv"),
                               "--out", dir.File("chart.svg")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The summary counts the example file's four targets and the log's three readings, and shows the
  // file's threshold to four decimals.
  EXPECT_THAT(Unwrapped(run.out), HasSubstr("(4 targets, 3 readings, threshold 0.9506)"));
  const SvgCheck drawn = CheckSvg(dir.File("chart.svg"));
  EXPECT_EQ(drawn.status, 0) << drawn.said;
  EXPECT_TRUE(drawn.isSvg);
  // Target groups appear in file order.
  EXPECT_THAT(drawn.names, ::testing::ElementsAre("red", "green", "blue", "yellow"));

  // The chart in the docs must hold every coloured segment of the demo scene; "gap" has no target.
  const SvgCheck docs = CheckSvg(std::string(TINCTA_DOCS_DIR) + "/targets.svg");
  EXPECT_EQ(docs.status, 0) << docs.said;
  EXPECT_TRUE(docs.isSvg);
  for (const std::string_view segment : kDemoSegments) {
    if (segment != "gap") {
      EXPECT_THAT(docs.names, ::testing::Contains(std::string(segment)));
    }
  }
}

// Bad input to plot: exit 2, one message naming the file, no chart.
TEST(PlotTest, BadInputWritesNoChart) {
  TempDir dir;
  const std::string targets = std::string(TINCTA_EXAMPLES_DIR) + "/targets.json";
  std::ofstream(dir.File("bad.csv")) << "time,status,red,green,blue\nt,ok,0.1,x,0.2\n";
  // A missing target file, a log with a bad value, and a missing log; each message must name the
  // file at fault.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"plot", "--targets", dir.File("none.json"), "--out", dir.File("c.svg")}, "none.json"},
      {{"plot", "--targets", targets, "--log", dir.File("bad.csv"), "--out", dir.File("c.svg")},
       "bad.csv: line 2: 'x' is not a colour component"},
      {{"plot", "--targets", targets, "--log", dir.File("none.csv"), "--out", dir.File("c.svg")},
       "none.csv"},
  };
  for (const auto& [args, said] : cases) {
    const ToolRun run = RunTool(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_THAT(Unwrapped(run.err), HasSubstr(said));
    // No case may create the chart, so it stays absent across all three runs.
    EXPECT_FALSE(FileBytes(dir.File("c.svg")));
  }
}

}  // namespace
}  // namespace zoven::tool
