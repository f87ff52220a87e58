// Target files and named matches through the C interface and the inline
// classes over it, as a program built with another compiler uses them. Runs
// on every platform the library builds for (under wine for Windows), so the
// shared vectors reach each platform's file reading too.
// This file must not include the library's own class headers.

#include <cstring>
#include <optional>
#include <string>

#include <frc/util/Color.h>
#include <gtest/gtest.h>
#include <zoven/TinctaInline.h>

#include "TargetFileCases.h"

namespace zoven::testing {
namespace {

bool SameColor(const frc::Color& a, const frc::Color& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

TEST(InlineTargetsTest, SharedVectorsLoadOrFailAsRecorded) {
  const auto cases = LoadTargetFileCases(TINCTA_TARGET_FILES_DIR);
  ASSERT_GT(cases.size(), 40u);
  for (const TargetFileCase& c : cases) {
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
    EXPECT_EQ(matcher->GetConfidenceThreshold(), c.threshold);
    const std::vector<NamedColor> targets = matcher->GetTargets();
    ASSERT_EQ(targets.size(), c.targets.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
      EXPECT_EQ(targets[i].name, c.targets[i].name);
      EXPECT_TRUE(SameColor(targets[i].color,
                            frc::Color(c.targets[i].red, c.targets[i].green, c.targets[i].blue)));
    }
  }
}

TEST(InlineTargetsTest, NamesOfAnyLengthCrossWhole) {
  const std::string longName(300, 'n');
  ColorMatch matcher;
  matcher.AddColorMatch(frc::Color(1.0, 0.0, 0.0), longName);
  matcher.AddColorMatch(frc::Color(0.0, 1.0, 0.0), "green");
  matcher.SetConfidenceThreshold(0.5);

  const NamedMatch closest = matcher.MatchClosestNamedColor(frc::Color(0.9, 0.05, 0.05));
  EXPECT_EQ(closest.name, longName);
  const std::optional<NamedMatch> green = matcher.MatchNamedColor(frc::Color(0.1, 0.8, 0.1));
  ASSERT_TRUE(green);
  EXPECT_EQ(green->name, "green");
  EXPECT_FALSE(matcher.MatchNamedColor(frc::Color(0.5, 0.5, 0.5)));

  ColorMatch copy = matcher;  // Names travel with the copy.
  ASSERT_EQ(copy.GetTargets().size(), 2u);
  EXPECT_EQ(copy.GetTargets()[0].name, longName);
}

// The C calls cut text to the caller's buffer, always ending it, and report
// the whole length.
TEST(InlineTargetsTest, TextIsCutToTheBufferAndItsLengthReported) {
  ZovenColorMatch* matcher = nullptr;
  ASSERT_EQ(ZovenColorMatch_Create(&matcher), ZOVEN_OK);
  const ZovenColor red{1, 0, 0};
  ASSERT_EQ(ZovenColorMatch_AddNamedColorMatch(matcher, &red, "crimson"), ZOVEN_OK);
  EXPECT_EQ(ZovenColorMatch_AddNamedColorMatch(matcher, &red, nullptr), ZOVEN_INVALID_ARGUMENT);

  char name[4] = {'x', 'x', 'x', 'x'};
  size_t length = 0;
  ZovenColor color{};
  ASSERT_EQ(ZovenColorMatch_GetTarget(matcher, 0, &color, name, sizeof name, &length), ZOVEN_OK);
  EXPECT_STREQ(name, "cri");
  EXPECT_EQ(length, 7u);
  EXPECT_EQ(ZovenColorMatch_GetTarget(matcher, 0, &color, nullptr, 0, &length), ZOVEN_OK);
  EXPECT_EQ(ZovenColorMatch_GetTarget(matcher, 1, &color, name, sizeof name, &length),
            ZOVEN_INVALID_ARGUMENT);
  ZovenColorMatch_Destroy(matcher);

  ZovenColorMatch* loaded = nullptr;
  char error[16];
  EXPECT_EQ(ZovenColorMatch_LoadTargetFile("no-such-dir/t.json", &loaded, error, sizeof error,
                                           &length),
            ZOVEN_NO_VALUE);
  EXPECT_EQ(loaded, nullptr);
  EXPECT_EQ(std::strlen(error), sizeof error - 1);
  EXPECT_EQ(length, std::strlen("no-such-dir/t.json: no such file"));
}

}  // namespace
}  // namespace zoven::testing
