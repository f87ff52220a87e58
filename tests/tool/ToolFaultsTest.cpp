// The tincta program against what goes wrong: failed transfers and resets
// in every output format, calibration that meets failures and twin colours,
// two calibrations at once, hostile files and paths, output that cannot be
// written, and the command line's own rough edges. Each ends with one clear
// line, a documented exit status and nothing lost.

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "DemoScene.h"
#include "TargetFile.h"
#include "ToolProcess.h"
#include "../StartupWrites.h"
#include "../SeasonPorts.h"

namespace zoven::tool {
namespace {

using zoven::testing::AllOfThe;
using zoven::testing::kStartupWriteCount;

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::FileBytes;
using testing::Lines;
using testing::RunTool;
using testing::TempDir;
using testing::ToolProcess;
using testing::ToolRun;
using testing::Unwrapped;
using testing::WiderThan80;

// Tests run the tincta tool as a child process through RunTool and ToolProcess, steering its
// simulated sensor with --fault and --scene-time, then check exit status, the wording of standard
// error and the shape of standard output. Each parameterised suite pairs a case struct, a PrintTo
// that prints the case when a check fails and a lambda that names each instance.
// CalibrateFaultTest builds calibrate argument lists aimed at one temporary target file and parses
// what was saved. HeldLock takes the directory lock that calibrate waits on, so a test can park
// one or two calibrations at a known point before letting them write or signalling them. SceneAt
// and Fields turn a demo segment into a scene time and split CSV rows.
std::string SceneAt(const char* segment) { return std::to_string(*DemoSegmentCentre(segment)); }

// Splits on commas and keeps empty fields, trailing ones included: the appended comma makes "a,b,"
// yield "a", "b" and "" where plain getline would stop at two fields; an empty line yields one
// empty field.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line + ",");
  std::string field;
  while (std::getline(stream, field, ',')) {
    fields.push_back(field);
  }
  return fields;
}

// --- failed transfers and resets ---------------------------------------------

// Every fifth reading's transfer fails: in each format the fifth line says
// so and carries no numbers, the others are whole, and the run exits 1.
struct FailureFormatCase {
  // Either "read" or "match"; match additionally gets the example target file.
  const char* command;
  const char* format;
};
// Lets gtest print a failing case as, say, match_csv instead of raw bytes.
void PrintTo(const FailureFormatCase& c, std::ostream* os) { *os << c.command << "_" << c.format; }

class FailedReadingTest : public ::testing::TestWithParam<FailureFormatCase> {};

TEST_P(FailedReadingTest, IsShownAsAFailureNeverAsNumbers) {
  const FailureFormatCase& c = GetParam();
  // With every fifth transfer failing and six readings, only the fifth fails (the next would be
  // the tenth), hence "1 of 6" below.
  std::vector<std::string> args = {"--fault", "flaky", "--scene-time", "0", c.command};
  if (std::string(c.command) == "match") {
    args.insert(args.end(), {"--targets", std::string(TINCTA_EXAMPLES_DIR) + "/targets.json"});
  }
  // Interval 0 takes the readings back to back so the test does not wait.
  args.insert(args.end(), {"--count", "6", "--interval", "0", "--format", c.format});
  const ToolRun run = RunTool(args);
  // Status 1: at least one reading failed, though the run finished.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "tincta: 1 of 6 readings failed: the sensor did not answer\n");
  std::vector<std::string> lines = Lines(run.out);
  const std::string format = c.format;
  if (format == "csv") {
    // The header's column count is the width every row, the failed one included, must keep.
    const std::size_t columns = Fields(lines.front()).size();
    lines.erase(lines.begin());
    ASSERT_EQ(lines.size(), 6u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::vector<std::string> row = Fields(lines[i]);
      ASSERT_EQ(row.size(), columns) << lines[i];
      // Column 1 is the status; index 4 is the fifth reading.
      EXPECT_EQ(row[1], i == 4 ? "failed" : "ok");
      // Columns from 2 on hold the numbers: all empty on the failed row, all filled on the others.
      for (std::size_t f = 2; f < row.size(); ++f) {
        EXPECT_EQ(row[f].empty(), i == 4) << lines[i];
      }
    }
  } else if (format == "json") {
    ASSERT_EQ(lines.size(), 6u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Each output line must parse on its own as one JSON object.
      const nlohmann::json j = nlohmann::json::parse(lines[i]);
      EXPECT_EQ(j.at("status"), i == 4 ? "failed" : "ok");
      // The failed reading omits the fields rather than carrying zeros.
      EXPECT_EQ(j.contains("color"), i != 4) << lines[i];
      EXPECT_EQ(j.contains("proximity"), i != 4) << lines[i];
    }
  } else {
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4], "failed: no answer from the sensor (transfer failed)");
    // The line before the failure must be a full reading, recognised by a word that read ("raw ")
    // or match ("confidence") prints.
    EXPECT_THAT(lines[3], HasSubstr(std::string(c.command) == "read" ? "raw " : "confidence"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, FailedReadingTest,
    ::testing::Values(FailureFormatCase{"read", "text"}, FailureFormatCase{"read", "json"},
                      FailureFormatCase{"read", "csv"}, FailureFormatCase{"match", "text"},
                      FailureFormatCase{"match", "json"}, FailureFormatCase{"match", "csv"}),
    [](const ::testing::TestParamInfo<FailureFormatCase>& p) {
      // Yields names such as read_text; gtest accepts only letters, digits and underscores here.
      return std::string(p.param.command) + "_" + p.param.format;
    });

// The chip resets before the third reading: that reading reports it, the
// sensor is started again with the settings given, and later readings are
// whole again (with the gain asked for still in force).
TEST(ResetTest, IsReportedAndRecoveredFrom) {
  // A fixed scene time keeps the scene still, so any change in raw values would come from the
  // settings, not the scene.
  const ToolRun run = RunTool({"--fault", "reset", "--scene-time", "1", "read", "--count", "4",
                               "--interval", "0", "--format", "json", "--gain", "9x"});
  // Unlike the flaky fault, a reset that was recovered from leaves status 0.
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.err, HasSubstr("the sensor reset 1 time and was started again"));
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 4u);
  const nlohmann::json first = nlohmann::json::parse(lines[0]);
  const nlohmann::json reset = nlohmann::json::parse(lines[2]);
  const nlohmann::json after = nlohmann::json::parse(lines[3]);
  EXPECT_EQ(reset.at("status"), "reset");
  // The reset reading carries no raw values.
  EXPECT_FALSE(reset.contains("raw"));
  EXPECT_EQ(after.at("status"), "ok");
  // Equal raw values at the same scene time show the restart applied the same settings as the
  // first start.
  EXPECT_EQ(after.at("raw"), first.at("raw"));
}

// --- calibrate -----------------------------------------------------------------

class CalibrateFaultTest : public ::testing::Test {
 protected:
  // `before` is taken by value and extended, so global options such as --fault stay ahead of
  // --scene-time and the subcommand; every call writes to m_file with 10 samples taken back to
  // back.
  std::vector<std::string> Calibrate(const std::string& name, const char* segment,
                                     std::vector<std::string> before = {}) const {
    before.insert(before.end(), {"--scene-time", SceneAt(segment), "calibrate", "--name", name,
                                 "--out", m_file, "--samples", "10", "--interval", "0"});
    return before;
  }
  TargetFile Saved() const {
    // A missing file becomes an empty string, which then fails to parse and is reported by the
    // check below.
    TargetFileResult parsed = ParseTargetFile(FileBytes(m_file).value_or(""));
    EXPECT_TRUE(parsed.file) << parsed.error;
    // On a parse failure the test goes on with an empty TargetFile, so later size checks fail
    // instead of crashing.
    return parsed.file.value_or(TargetFile{});
  }
  TempDir m_dir;
  // Declared after m_dir so m_dir is already constructed when File is called; members initialise
  // in declaration order.
  std::string m_file = m_dir.File("targets.json");
};

TEST_F(CalibrateFaultTest, LeavesFailedReadingsOutAndSaysSo) {
  // A clean baseline saved first, so the flaky target lands at index 1 of the same file.
  ASSERT_EQ(RunTool(Calibrate("clean", "red")).exitCode, 0);
  const ToolRun run = RunTool(Calibrate("flaky", "red", {"--fault", "flaky"}));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // With 10 samples and every fifth failing, samples 5 and 10 fail: 10 − 2 = 8 readings used.
  EXPECT_THAT(run.out, HasSubstr("from 8 readings"));
  EXPECT_THAT(run.out, HasSubstr("skipped 2 of 10 readings: 2 failed, 0 dark"));
  const TargetFile file = Saved();
  ASSERT_EQ(file.targets.size(), 2u);
  // The failures changed nothing: the same colour as without them.
  EXPECT_EQ(file.targets[1].red, file.targets[0].red);
  EXPECT_EQ(file.targets[1].green, file.targets[0].green);
  EXPECT_EQ(file.targets[1].blue, file.targets[0].blue);
}

TEST_F(CalibrateFaultTest, NoThresholdRejectsTheSamples) {
  // The same colour under two names: no threshold tells them apart, but
  // the one written must still let their readings match.
  ASSERT_EQ(RunTool(Calibrate("paint", "red")).exitCode, 0);
  // Same segment as "paint", so the two samples cannot be told apart by colour.
  const ToolRun second = RunTool(Calibrate("tape", "red"));
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_THAT(second.out, HasSubstr("are the same colour"));
  // The threshold written stays below 1.0.
  EXPECT_LT(Saved().threshold, 1.0);
  const ToolRun match = RunTool({"--scene-time", SceneAt("red"), "match", "--targets", m_file,
                                 "--count", "5", "--interval", "0", "--format", "csv"});
  ASSERT_EQ(match.exitCode, 0) << match.err;
  const std::vector<std::string> lines = Lines(match.out);
  // One header plus five readings.
  ASSERT_EQ(lines.size(), 6u);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    // Every row must name the first target, "paint", and report a match.
    EXPECT_THAT(lines[i], HasSubstr(",paint,")) << lines[i];
    EXPECT_THAT(lines[i], HasSubstr(",true,")) << lines[i];
  }
}

// Holds the lock that calibrate takes on the directory of its file.
class HeldLock {
 public:
  // O_CLOEXEC keeps the descriptor, and so the lock, out of the tool processes the test starts; a
  // child inheriting it would hold the lock after Release.
  explicit HeldLock(const std::string& directory)
      : m_fd(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    // Blocks until the exclusive lock is held; if open failed, m_fd is -1, flock fails and this
    // check records it.
    EXPECT_EQ(flock(m_fd, LOCK_EX), 0);
  }
  ~HeldLock() { Release(); }
  // Closing the descriptor drops the flock; setting -1 makes a second call, such as the
  // destructor's, do nothing.
  void Release() {
    if (m_fd >= 0) {
      close(m_fd);
      m_fd = -1;
    }
  }

 private:
  int m_fd;
};

TEST_F(CalibrateFaultTest, TwoAtOnceLoseNothing) {
  // Taken before either process starts, so neither can write until Release.
  HeldLock lock(m_dir.Path());
  // Both sample and read the file (still missing) before either may write.
  ToolProcess red(Calibrate("red", "red"));
  ToolProcess green(Calibrate("green", "green"));
  // Both report waiting, so both have sampled and read the missing file; if either simply wrote
  // its own earlier view, the other's target would be lost.
  ASSERT_TRUE(red.WaitForErr("waiting for another program"));
  ASSERT_TRUE(green.WaitForErr("waiting for another program"));
  // Both may now write in turn; the file must end with both names.
  lock.Release();
  const ToolRun redRun = red.Finish();
  const ToolRun greenRun = green.Finish();
  EXPECT_EQ(redRun.exitCode, 0) << redRun.err;
  EXPECT_EQ(greenRun.exitCode, 0) << greenRun.err;
  const TargetFile file = Saved();
  EXPECT_NE(file.Find("red"), nullptr);
  EXPECT_NE(file.Find("green"), nullptr);
}

TEST_F(CalibrateFaultTest, CtrlCAfterSamplingWritesNothing) {
  // A seeded file gives a concrete byte content to compare against after the interrupt.
  std::ofstream(m_file) << R"({"threshold": 0.9, "targets": []})";
  const std::optional<std::string> before = FileBytes(m_file);
  HeldLock lock(m_dir.Path());
  ToolProcess tool(Calibrate("red", "red"));
  ASSERT_TRUE(tool.WaitForErr("waiting for another program"));
  // The signal arrives while calibrate holds its samples but has not written.
  tool.Signal(SIGINT);
  lock.Release();  // Should the signal land before the wait began.
  const ToolRun run = tool.Finish();
  // 130 is 128 plus SIGINT's number 2, the shell's convention for death by that signal.
  EXPECT_EQ(run.exitCode, 130) << run.err;
  EXPECT_THAT(run.err, HasSubstr("interrupted"));
  EXPECT_EQ(run.out, "");
  // Byte for byte unchanged.
  EXPECT_EQ(FileBytes(m_file), before);
}

TEST_F(CalibrateFaultTest, ADanglingLinkIsNotReplaced) {
  const std::string link = m_dir.File("link.json");
  // The link points into a directory that does not exist, so it dangles.
  std::filesystem::create_symlink(m_dir.File("missing/elsewhere.json"), link);
  const ToolRun run = RunTool({"calibrate", "--name", "x", "--out", link, "--samples", "1"});
  // Refused with status 2.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_THAT(run.err, AllOf(HasSubstr(link), HasSubstr("symbolic link to a missing file")));
  // The link itself survives; it was not replaced by a regular file.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

TEST_F(CalibrateFaultTest, ALinkToAFileUpdatesThatFile) {
  ASSERT_EQ(RunTool(Calibrate("red", "red")).exitCode, 0);
  const std::string link = m_dir.File("link.json");
  // Writes through the link must reach m_file, which Saved reads.
  std::filesystem::create_symlink(m_file, link);
  const ToolRun run = RunTool({"--scene-time", SceneAt("blue"), "calibrate", "--name", "blue",
                               "--out", link, "--samples", "2", "--interval", "0"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The link stays a link after the update.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  // The red target from before plus the blue one written through the link.
  EXPECT_EQ(Saved().targets.size(), 2u);
}

TEST_F(CalibrateFaultTest, TheLongestLegalNameCanBeWritten) {
  // 250 characters plus ".json" make 255 bytes, the usual limit for one path component on Linux
  // file systems.
  const std::string path = m_dir.File(std::string(250, 'n') + ".json");
  const ToolRun run = RunTool({"--scene-time", "0", "calibrate", "--name", "red", "--out", path,
                               "--samples", "2", "--interval", "0"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(FileBytes(path));
}

// --- hostile target files --------------------------------------------------------

// Files that are no files, or too big: refused at once with one line.
struct HostilePathCase {
  // Selects what Make builds at the target path.
  const char* name;
  // Text the error must contain.
  const char* said;
};
void PrintTo(const HostilePathCase& c, std::ostream* os) { *os << c.name; }

class HostilePathTest : public ::testing::TestWithParam<HostilePathCase> {
 protected:
  std::string Make() {
    const std::string kind = GetParam().name;
    const std::string path = m_dir.File("targets.json");
    if (kind == "fifo") {
      // Opening a FIFO for reading blocks until a writer appears, so the tool must check the file
      // type first.
      EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else if (kind == "endless") {
      // /dev/zero never ends, so reading it through the link would never finish.
      std::filesystem::create_symlink("/dev/zero", path);
    } else if (kind == "huge") {
      // Created empty and then grown to one byte over kMaxFileBytes, which the cases expect to be
      // 16 MiB.
      std::ofstream(path).close();
      std::filesystem::resize_file(path, kMaxFileBytes + 1);
    } else if (kind == "deep") {
      // 80000 nested brackets, far past the expected 32 levels.
      std::ofstream(path) << std::string(80000, '[') << std::string(80000, ']');
    }
    return path;
  }
  TempDir m_dir;
};

TEST_P(HostilePathTest, IsRefusedPromptly) {
  const std::string path = Make();
  // The same file is offered both as match's input and as calibrate's output.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"match", "--targets", path, "--count", "1"},
        std::vector<std::string>{"calibrate", "--name", "x", "--out", path, "--samples", "1"}}) {
    const ToolRun run = RunTool(command);
    EXPECT_EQ(run.exitCode, 2) << command[0];
    EXPECT_THAT(WiderThan80(run.err), ::testing::IsEmpty());
    // Searching from index 1 skips the opening prefix; a second "tincta: " would mean a second
    // message.
    EXPECT_EQ(run.err.find("tincta: ", 1), std::string::npos) << run.err;
    // Unwrapped joins wrapped lines so the path and phrase are found even when split across lines.
    EXPECT_THAT(Unwrapped(run.err), AllOf(HasSubstr(path), HasSubstr(GetParam().said)))
        << command[0];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, HostilePathTest,
    ::testing::Values(HostilePathCase{"fifo", "FIFO, not a regular file"},
                      HostilePathCase{"endless", "device, not a regular file"},
                      HostilePathCase{"huge", "limit of 16 MiB"},
                      HostilePathCase{"deep", "nested deeper than 32 levels"}),
    [](const ::testing::TestParamInfo<HostilePathCase>& p) { return std::string(p.param.name); });

// Names are checked on the command line as in files: ones that would show
// as something else, or not at all, are refused.
TEST(HostileNameTest, BadNamesAreRefusedOnTheCommandLine) {
  TempDir dir;
  // Each byte string must be refused as a name.
  for (const std::string& name :
       {std::string("\xFF\xFE"), std::string("red\xC2\x85"), std::string("\xE2\x80\xAEred"),
        std::string("r\xE2\x80\x8B" "ed"), std::string("\xC0\xAF")}) {
    const ToolRun run = RunTool({"calibrate", "--name", name, "--out", dir.File("t.json")});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_THAT(run.err, HasSubstr("--name"));
    // Every byte of the error is printable ASCII or a newline, so the bad name never reaches the
    // terminal as-is.
    for (const char c : run.err) {
      EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << run.err;
    }
    // Refused before any file is created.
    EXPECT_FALSE(FileBytes(dir.File("t.json")));
  }
}

// --- output that cannot be written ---------------------------------------------------

struct OutputCase {
  const char* name;
  std::vector<std::string> args;
};
void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class FullOutputTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(FullOutputTest, EndsWithStatusThreeAndOneLine) {
  TempDir dir;
  std::vector<std::string> args = GetParam().args;
  for (std::string& arg : args) {
    // The case list is built before any directory exists, so the literal argument FILE is swapped
    // for a path in this test's directory.
    if (arg == "FILE") {
      arg = dir.File("t.json");
    }
  }
  ToolProcess::Options options;
  // Every write to /dev/full fails with "no space left on device".
  options.stdoutPath = "/dev/full";
  const ToolRun run = ToolProcess(args, options).Finish();
  // Status 3 marks output that could not be written.
  EXPECT_EQ(run.exitCode, 3);
  // The last line, after calibrate's invitation to hold the target still.
  EXPECT_THAT(run.err,
              ::testing::EndsWith("tincta: cannot write to standard output: no space left on "
                                  "device\n"));
  // At most calibrate's prompt plus the one error line.
  EXPECT_LE(Lines(run.err).size(), 2u) << run.err;
}

// --help is included so even help text must end in the same status and line when output fails.
INSTANTIATE_TEST_SUITE_P(
    Commands, FullOutputTest,
    ::testing::Values(OutputCase{"probe", {"probe"}},
                      OutputCase{"read", {"read", "--count", "2", "--interval", "0"}},
                      OutputCase{"config", {"config", "--gain", "1x"}},
                      OutputCase{"help", {"--help"}},
                      OutputCase{"calibrate",
                                 {"--scene-time", "0", "calibrate", "--name", "red", "--out",
                                  "FILE", "--samples", "1"}}),
    [](const ::testing::TestParamInfo<OutputCase>& p) { return std::string(p.param.name); });

// `tincta read | head -1`: the closed pipe ends the tool as it ends cat, by
// SIGPIPE; where SIGPIPE is ignored (some shells and services), the tool
// learns of it at its next line and ends with status 3 and one line.
TEST(ClosedPipeTest, EndsTheRunAsCatWould) {
  // Run once with SIGPIPE left at its default and once with it ignored.
  for (const bool ignored : {false, true}) {
    ToolProcess::Options options;
    options.ignoreSigpipe = ignored;
    // Readings keep coming 1 ms apart, so the tool is still writing when the pipe closes.
    ToolProcess tool({"read", "--count", "0", "--interval", "1", "--format", "json"}, options);
    ASSERT_TRUE(tool.WaitForOutLines(1));
    // Closes the test's read end of the tool's standard output.
    tool.CloseOut();
    const ToolRun run = tool.Finish();
    if (ignored) {
      EXPECT_EQ(run.exitCode, 3);
      EXPECT_EQ(run.err, "tincta: cannot write to standard output: broken pipe\n");
    } else {
      // Killed by the signal, the tool writes nothing of its own.
      EXPECT_EQ(run.signal, SIGPIPE);
      EXPECT_EQ(run.err, "");
    }
  }
}

// --- the command line ----------------------------------------------------------------

TEST(CommandLineTest, VersionHelpAndUnknownCommands) {
  const ToolRun version = RunTool({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // Exactly three dot-separated numbers and a newline.
  EXPECT_THAT(version.out, ::testing::MatchesRegex("tincta [0-9]+\\.[0-9]+\\.[0-9]+\n"));

  // Each command's help shows the options of tincta itself.
  for (const char* command : {"probe", "read", "match", "calibrate", "config"}) {
    const ToolRun help = RunTool({command, "--help"});
    EXPECT_EQ(help.exitCode, 0) << command;
    // Global options appear in each subcommand's help.
    EXPECT_THAT(help.out, AllOf(HasSubstr("--scene-time"), HasSubstr("--bus"))) << command;
    // The --fault option must stay out of every help text.
    EXPECT_THAT(help.out, Not(HasSubstr("--fault"))) << command;
    for (const std::string& line : Lines(help.out)) {
      EXPECT_LE(line.size(), 80u) << line;
    }
  }

  // A global option given first does not hide the unknown command.
  const ToolRun unknown = RunTool({"--port", test::kSecondPortName, "paint"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_THAT(unknown.err, HasSubstr("unknown command 'paint'"));
}

TEST(CommandLineTest, SimulatedConfigIsNoSuccess) {
  const ToolRun run = RunTool({"--sim", "config", "--gain", "1x"});
  // Status 1: nothing failed, but no device was configured either.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, HasSubstr("in simulation the settings reach no device"));
}

// CLI11's wording never reaches the user: each mistake gets one line of the
// tool's own that names what was wrong, and the pointer to --help.
struct CommandLineCase {
  // Names the gtest instance.
  const char* name;
  std::vector<std::string> args;
  // Expected text after the "tincta: " prefix.
  const char* said;
};
void PrintTo(const CommandLineCase& c, std::ostream* os) { *os << c.name; }

class CommandLineErrorTest : public ::testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineErrorTest, IsOneLineOfTheToolsOwn) {
  const ToolRun run = RunTool(GetParam().args);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.out, "");
  const std::vector<std::string> lines = Lines(run.err);
  // Exactly the message and the pointer to --help.
  ASSERT_EQ(lines.size(), 2u) << run.err;
  EXPECT_EQ(lines[0], std::string("tincta: ") + GetParam().said);
  EXPECT_EQ(lines[1], "Run 'tincta --help' for more information.");
  EXPECT_THAT(WiderThan80(run.err), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, CommandLineErrorTest,
    ::testing::Values(
        CommandLineCase{"no_command", {}, "no command given (probe, read, match, calibrate, "
                                          "config, plot)"},
        CommandLineCase{"misspelt_option_first", {"--cuont", "5", "read"},
                        "unknown option '--cuont'"},
        CommandLineCase{"misspelt_option_after", {"read", "--cuont", "5"},
                        "unknown option '--cuont'"},
        CommandLineCase{"long_command",
                        {std::string(100, 'p')},
                        "unknown command 'ppppppppppppppppppppp...'"},
        CommandLineCase{"stray_argument", {"read", "more"}, "unexpected argument 'more' for read"},
        CommandLineCase{"count_not_a_number", {"read", "--count", "abc"},
                        "--count: must be a whole number from 0 up, got 'abc'"},
        CommandLineCase{"count_missing", {"read", "--count"}, "--count needs a value"},
        CommandLineCase{"pulses_too_many", {"config", "--pulses", "300"},
                        "--pulses: must be a whole number from 0 to 255, got '300'"},
        CommandLineCase{"unknown_port", {"--port", "spi", "probe"},
                        test::kSpiPortRefusal},
        CommandLineCase{"unknown_format", {"read", "--format", "xml"},
                        "--format: must be one of text, json, csv; got 'xml'"},
        CommandLineCase{"threshold_nan", {"match", "--targets", "t.json", "--threshold", "nan"},
                        "--threshold: must be a number from 0 to 1, got 'nan'"},
        CommandLineCase{"bus_and_sim", {"--bus", "--sim", "probe"},
                        "--bus and --sim choose different sensors; give one"},
        CommandLineCase{"plot_without_out", {"plot", "--targets", "t.json"},
                        "--out is required"}),
    [](const ::testing::TestParamInfo<CommandLineCase>& p) { return std::string(p.param.name); });

// Every line the tool writes fits 80 columns: reports on absent and foreign
// sensors, calibrate's progress and report, long target names, paths.
TEST(EightyColumnsTest, EveryLineFits) {
  TempDir dir;
  // 120 characters is wider than a line, so every report naming this target must wrap or cut it.
  const std::string longName(120, 'n');
  const std::string file = dir.File(std::string(60, 'd') + ".json");
  // Setup: a target file with the long name exists for match and a second calibrate below.
  ASSERT_EQ(RunTool({"--scene-time", "0", "calibrate", "--name", longName, "--out", file,
                     "--samples", "2", "--interval", "0"})
                .exitCode,
            0);
  const std::vector<std::vector<std::string>> runs = {
      {"--fault", "absent", "read", "--count", "1"},
      {"--fault", "wrong-id", "read", "--count", "1"},
      {"--fault", "wrong-id", "probe"},
      {"--fault", "fail-writes", "read", "--count", "1"},
      {"--bus", "/nonexistent/" + std::string(90, 'b'), "probe"},
      {"--scene-time", "0", "match", "--targets", file, "--count", "2", "--interval", "0"},
      {"--scene-time", "0", "calibrate", "--name", longName + "2", "--out", file, "--samples",
       "2", "--interval", "0"},
      {"--fault", "reset", "read", "--count", "4", "--interval", "0"},
      {"config", "--gain", "18x", "--color-resolution", "20bit", "--color-rate", "2000ms",
       "--proximity-resolution", "11bit", "--proximity-rate", "400ms", "--led-frequency",
       "100kHz", "--led-current", "125mA", "--pulses", "255"},
      {"read", "--help"},
      {"plot", "--help"},
      {"--help"},
  };
  for (const std::vector<std::string>& args : runs) {
    const ToolRun run = RunTool(args);
    // args.back() serves as a short label for the failing run.
    EXPECT_THAT(WiderThan80(run.out), ::testing::IsEmpty()) << args.back();
    EXPECT_THAT(WiderThan80(run.err), ::testing::IsEmpty()) << args.back();
  }
}

// Writes that fail leave the chip unconfigured: read says so before its
// first reading and ends with status 1, rather than pass zeros off as fine.
TEST(ConfigurationWriteTest, FailedWritesAreNoSilentZeros) {
  const ToolRun run =
      RunTool({"--fault", "fail-writes", "read", "--count", "2", "--interval", "0"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(Unwrapped(run.err),
              AllOf(::testing::StartsWith("tincta: warning: " + AllOfThe(kStartupWriteCount) +
                                          " writes that start the sensor failed"),
                    HasSubstr("configuration writes failed before these readings")));
}

// Rows are told apart by their time, also when readings come back to back.
TEST(TimestampTest, NoTwoRowsShareATime) {
  // 40 readings with no pause between them.
  const ToolRun run = RunTool({"--scene-time", "0", "read", "--count", "40", "--interval", "0",
                               "--format", "csv"});
  ASSERT_EQ(run.exitCode, 0);
  std::vector<std::string> lines = Lines(run.out);
  lines.erase(lines.begin());
  ASSERT_EQ(lines.size(), 40u);
  std::vector<std::string> times;
  for (const std::string& line : lines) {
    // The timestamp is the first CSV column.
    times.push_back(Fields(line).front());
  }
  for (std::size_t i = 1; i < times.size(); ++i) {
    EXPECT_LT(times[i - 1], times[i]);  // ISO 8601 in UTC sorts as text.
  }
}

// A wheel that turns while calibrate samples spreads the readings over
// several colours: calibrate warns; a still one gives no warning.
TEST(CalibrateMovedTest, WarnsWhenTheReadingsShowTheTargetMoved) {
  TempDir dir;
  // Twelve readings 100 ms apart span at least 1.1 s of the wheel: red
  // into green.
  const ToolRun moving = RunTool({"calibrate", "--name", "x", "--out", dir.File("a.json"),
                                  "--samples", "12", "--interval", "100"});
  EXPECT_EQ(moving.exitCode, 0) << moving.err;
  EXPECT_THAT(Unwrapped(moving.out), HasSubstr("the target or its light probably moved"));
  // A fixed scene time holds the wheel still.
  const ToolRun still = RunTool({"--scene-time", "0", "calibrate", "--name", "x", "--out",
                                 dir.File("b.json"), "--samples", "5", "--interval", "0"});
  EXPECT_EQ(still.exitCode, 0) << still.err;
  EXPECT_THAT(still.out, Not(HasSubstr("moved")));
}

// --port picks the controller's own device file, --bus FILE another, and
// every report names the file that was opened.
TEST(BusTest, ThePortNamesTheFileAndBusOverridesIt) {
  struct Case {
    std::vector<std::string> args;
    std::string file;
  };
  // A bare --bus opens the port's own device file, whether it comes before or after the
  // subcommand; --bus with a path overrides any port.
  const std::vector<Case> cases = {
      {{"--bus", "probe"}, test::kFirstPortFile},
      {{"--port", test::kSecondPortName, "--bus", "probe"}, test::kSecondPortFile},
      {{"probe", "--port", test::kSecondPortName, "--bus"}, test::kSecondPortFile},
      {{"--port", test::kSecondPortName, "--bus", "/nonexistent/i2c-7", "probe"}, "/nonexistent/i2c-7"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.args);
    // Reports go to standard output and name the file that was opened.
    EXPECT_THAT(Unwrapped(run.out), HasSubstr("sensor on " + c.file)) << run.out;
    // A missing file is reported as such, with no /dev/i2c- path from the chosen port mentioned.
    if (c.file.rfind("/nonexistent/", 0) == 0) {
      EXPECT_THAT(Unwrapped(run.out), AllOf(HasSubstr(c.file + ": no such file"),
                                            Not(HasSubstr("/dev/i2c-"))));
    }
  }
}

}  // namespace
}  // namespace zoven::tool
