// Loading the tool's target files into a matcher, and matches that carry the
// target's name.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "TargetFileCases.h"
#include "zoven/ColorMatch.h"

namespace zoven {
namespace {

bool SameColor(const frc::Color& a, const frc::Color& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

TEST(TargetFileLoadTest, SharedVectorsLoadOrFailAsRecorded) {
  const auto cases = testing::LoadTargetFileCases(TINCTA_TARGET_FILES_DIR);
  ASSERT_GT(cases.size(), 40u);
  for (const testing::TargetFileCase& c : cases) {
    SCOPED_TRACE(c.file);
    std::string error = "stale";
    const std::optional<ColorMatch> matcher = ColorMatch::LoadTargetFile(c.file, error);
    if (!c.ok) {
      EXPECT_FALSE(matcher);
      EXPECT_EQ(error, c.file + ": " + c.error);
      continue;
    }
    ASSERT_TRUE(matcher) << error;
    EXPECT_EQ(error, "");
    ColorMatch loaded = *matcher;
    EXPECT_EQ(loaded.GetConfidenceThreshold(), c.threshold);
    const std::vector<NamedColor> targets = loaded.GetTargets();
    ASSERT_EQ(targets.size(), c.targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
      const auto& want = c.targets[i];
      EXPECT_EQ(targets[i].name, want.name);
      // Built as a program's own AddColorMatch(frc::Color(r, g, b)) would.
      EXPECT_TRUE(SameColor(targets[i].color, frc::Color(want.red, want.green, want.blue)))
          << want.name;
      // Each target names itself.
      const std::optional<NamedMatch> match = loaded.MatchNamedColor(targets[i].color);
      if (c.threshold < 1.0) {
        ASSERT_TRUE(match) << want.name;
        EXPECT_EQ(match->name, want.name);
      }
    }
  }
}

TEST(TargetFileLoadTest, NamedMatchesAgreeWithTheUnnamedOnes) {
  ColorMatch matcher;
  matcher.AddColorMatch(frc::Color(1.0, 0.0, 0.0), "red");
  matcher.AddColorMatch(frc::Color(0.0, 1.0, 0.0));  // Unnamed.
  matcher.AddColorMatch(frc::Color(0.0, 0.0, 1.0), "blue");
  const frc::Color inputs[] = {frc::Color(0.6, 0.3, 0.1), frc::Color(0.1, 0.8, 0.1),
                               frc::Color(0.05, 0.05, 0.9), frc::Color(0.5, 0.5, 0.5),
                               frc::Color(-1.0, -1.0, -1.0)};
  const char* const names[] = {"red", "", "blue", "red", ""};
  for (std::size_t i = 0; i < std::size(inputs); ++i) {
    SCOPED_TRACE(i);
    double confidence = -1.0;
    const frc::Color closest = matcher.MatchClosestColor(inputs[i], confidence);
    const NamedMatch named = matcher.MatchClosestNamedColor(inputs[i]);
    EXPECT_TRUE(SameColor(named.color, closest));
    EXPECT_EQ(named.confidence, confidence);
    EXPECT_EQ(named.name, names[i]);

    double thresholdConfidence = -1.0;
    const std::optional<frc::Color> plain = matcher.MatchColor(inputs[i], thresholdConfidence);
    const std::optional<NamedMatch> match = matcher.MatchNamedColor(inputs[i]);
    ASSERT_EQ(match.has_value(), plain.has_value());
    if (match) {
      EXPECT_TRUE(SameColor(match->color, *plain));
      EXPECT_EQ(match->name, names[i]);
    }
  }
  // An empty matcher names nothing, with ColorMatch's black.
  ColorMatch empty;
  const NamedMatch none = empty.MatchClosestNamedColor(frc::Color(0.6, 0.3, 0.1));
  EXPECT_EQ(none.name, "");
  EXPECT_EQ(none.confidence, 0.0);
  EXPECT_TRUE(SameColor(none.color, frc::Color(0.0, 0.0, 0.0)));
}

// A scratch directory, removed with what the test left in it.
class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/tincta-load-XXXXXX";
    m_path = ::mkdtemp(pattern);
  }
  ~ScratchDir() { std::system(("rm -rf '" + m_path + "'").c_str()); }
  const std::string& Path() const { return m_path; }
  std::string Write(const std::string& name, const std::string& contents) const {
    const std::string path = m_path + "/" + name;
    std::ofstream(path, std::ios::binary) << contents;
    return path;
  }

 private:
  std::string m_path;
};

const char* const kTwoTargets =
    R"({"threshold": 0.9, "targets": [{"name": "red", "red": 0.6, "green": 0.3, "blue": 0.1},)"
    R"( {"name": "blue", "red": 0.1, "green": 0.2, "blue": 0.7}]})";

// Only what fits the size limit is read, and nothing half loads. The library
// reads with the standard library alone, which cannot tell a device from a
// file: a device is read as one, within the limit (the tool refuses devices
// before it hands a path over).
TEST(TargetFileLoadTest, OnlyFilesWithinTheLimitAreRead) {
  ScratchDir dir;
  const std::string big = dir.Write("big.json", "");
  ASSERT_EQ(::truncate(big.c_str(), (16 << 20) + 1), 0);
  const std::string dangling = dir.Path() + "/dangling.json";
  ASSERT_EQ(::symlink((dir.Path() + "/nowhere").c_str(), dangling.c_str()), 0);
  const struct {
    std::string path;
    const char* error;
  } cases[] = {
      {dir.Path(), "is a directory"},
      {big, "is 16777217 bytes, more than the limit of 16 MiB"},
      {dangling, "no such file"},
      {"/dev/zero", "more than the limit of 16 MiB"},  // Endless: read up to the limit.
      {"/dev/null", "not valid JSON: unexpected end of file at line 1, column 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_FALSE(ColorMatch::LoadTargetFile(c.path, error));
    EXPECT_EQ(error, c.path + ": " + c.error);
  }
}

// Opening a FIFO waits for a writer, as the standard library opens files; it
// is then read as a stream until the writer closes it.
TEST(TargetFileLoadTest, AFifoIsReadWhenItsWriterCloses) {
  ScratchDir dir;
  const std::string fifo = dir.Path() + "/fifo.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening to write waits for the reader in turn.
  std::thread writer([&fifo] { std::ofstream(fifo, std::ios::binary) << kTwoTargets; });
  std::string error;
  const std::optional<ColorMatch> matcher = ColorMatch::LoadTargetFile(fifo, error);
  // Had the reader not opened the FIFO, this lets the writer go.
  const int unblock = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  writer.join();
  ::close(unblock);

  ASSERT_TRUE(matcher) << error;
  EXPECT_EQ(matcher->GetTargets().size(), 2u);
}

TEST(TargetFileLoadTest, ErrorLinesShowOnlyPrintableText) {
  ScratchDir dir;
  const std::string path =
      dir.Write("t\x1B[31m.json", "{\"threshold\": 0.9, \"\\u001b[2J\": 1, \"targets\": []}");
  std::string error;
  EXPECT_FALSE(ColorMatch::LoadTargetFile(path, error));
  for (const char c : error) {
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << error;
  }
  EXPECT_NE(error.find("t\\x1B[31m.json: unknown key \"\\x1B[2J\""), std::string::npos) << error;
}

#if defined(__FIRST_SYSTEMCORE__) || (defined(__arm__) && defined(__linux__))
// A build for the robot controller looks where deploy copies files, wherever
// the program was started: WPILib's fixed folder on the roboRIO, and from
// 2027 on Systemcore.
#if defined(__FIRST_SYSTEMCORE__)
constexpr const char* kRobotDeployFolder = "/home/systemcore/deploy";
#else
constexpr const char* kRobotDeployFolder = "/home/lvuser/deploy";
#endif
TEST(TargetFileLoadTest, TheRobotControllersDeployFolderIsFixed) {
  EXPECT_EQ(ColorMatch::GetDeployDirectory(), kRobotDeployFolder);
  std::string error;
  EXPECT_FALSE(ColorMatch::LoadDeployedTargetFile("tincta-absent.json", error));
  EXPECT_EQ(error, std::string(kRobotDeployFolder) + "/tincta-absent.json: no such file");
}
#else
// In simulation the deploy folder is src/main/deploy under the working
// directory, as WPILib names it; a program started from its project folder
// finds what GradleRIO would deploy.
TEST(TargetFileLoadTest, DeployedFilesAreFoundUnderTheWorkingDirectory) {
  ScratchDir dir;
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(std::system(("mkdir -p '" + dir.Path() + "/src/main/deploy'").c_str()), 0);
  dir.Write("src/main/deploy/targets.json", kTwoTargets);
  ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
  char here[4096];
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  const std::string directory = ColorMatch::GetDeployDirectory();
  std::string error;
  std::optional<ColorMatch> matcher = ColorMatch::LoadDeployedTargetFile("targets.json", error);
  std::string missingError;
  const bool missing = ColorMatch::LoadDeployedTargetFile("other.json", missingError).has_value();
  ASSERT_EQ(::chdir(previous), 0);

  EXPECT_EQ(directory, std::string(here) + "/src/main/deploy");
  ASSERT_TRUE(matcher) << error;
  const std::optional<NamedMatch> match = matcher->MatchNamedColor(frc::Color(0.1, 0.2, 0.7));
  ASSERT_TRUE(match);
  EXPECT_EQ(match->name, "blue");
  EXPECT_FALSE(missing);
  EXPECT_EQ(missingError, directory + "/other.json: no such file");
}

// A working directory removed under the program is no fault of its own: the
// folder is taken relative to it, and nothing throws or crashes.
TEST(TargetFileLoadTest, AVanishedWorkingDirectoryGivesARelativeFolder) {
  ScratchDir dir;
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  const std::string gone = dir.Path() + "/gone";
  ASSERT_EQ(::mkdir(gone.c_str(), 0700), 0);
  ASSERT_EQ(::chdir(gone.c_str()), 0);
  ASSERT_EQ(::rmdir(gone.c_str()), 0);
  std::string directory;
  EXPECT_NO_THROW(directory = ColorMatch::GetDeployDirectory());
  std::string error;
  const bool loaded = ColorMatch::LoadDeployedTargetFile("targets.json", error).has_value();
  ASSERT_EQ(::chdir(previous), 0);

  EXPECT_EQ(directory, "./src/main/deploy");
  EXPECT_FALSE(loaded);
  EXPECT_EQ(error, "./src/main/deploy/targets.json: no such file");
}
#endif

}  // namespace
}  // namespace zoven
