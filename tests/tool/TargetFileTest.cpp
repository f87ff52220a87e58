// Target files: what parses, what is written back, and that no input can
// make the parser throw or crash.

#include <cstdint>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "TargetFile.h"

namespace zoven::tool {
namespace {

TEST(TargetFileTest, ParsesAValidFileInOrder) {
  const TargetFileResult result = ParseTargetFile(R"({
    "threshold": 0.9,
    "targets": [
      {"name": "red", "red": 0.6, "green": 0.3, "blue": 0.1},
      {"blue": 1, "green": 0, "red": 0, "name": "bl\u00fce"}
    ]})");
  // ASSERT stops the test here when parsing failed, before `*result.file` below would dereference
  // an empty optional, and prints the parser's error line.
  ASSERT_TRUE(result.file) << result.error;
  EXPECT_EQ(result.error, "");
  const TargetFile& file = *result.file;
  EXPECT_EQ(file.threshold, 0.9);
  ASSERT_EQ(file.targets.size(), 2u);
  EXPECT_EQ(file.targets[0].name, "red");
  EXPECT_EQ(file.targets[0].red, 0.6);
  // The literal is split after the second hex escape because "\xBCe" would read the 'e' as one
  // more hex digit of that escape.
  EXPECT_EQ(file.targets[1].name, "bl\xC3\xBC" "e");
  EXPECT_EQ(file.targets[1].blue, 1.0);  // Integers are numbers too.
}

TEST(TargetFileTest, WritingAndReadingBackKeepsEveryValueExactly) {
  TargetFile file;
  file.threshold = 0.9417;
  // The values probe the number writer: binary fractions that are exact, 1/3 and 0.1 + 0.2, which
  // need all 17 significant digits, and 1e-300 near the bottom of the double range. Only "edges"
  // sets a spread, so an absent spread must also come back absent. The quotes and comma test
  // string escaping.
  file.targets = {{"red", 0.6116943359375, 0.2315673828125, 0.1566162109375},
                  {"with \"quotes\", commas", 1.0 / 3.0, 0.1 + 0.2, 1e-300},
                  {"edges", 0.0, 1.0, 0.5, 0.0123456789}};
  // EXPECT_EQ on doubles below means a serialize-then-parse round trip must reproduce every bit,
  // not only a close value.
  const TargetFileResult back = ParseTargetFile(SerializeTargetFile(file));
  ASSERT_TRUE(back.file) << back.error;
  EXPECT_EQ(back.file->threshold, file.threshold);
  ASSERT_EQ(back.file->targets.size(), file.targets.size());
  for (std::size_t i = 0; i < file.targets.size(); ++i) {
    SCOPED_TRACE(file.targets[i].name);
    EXPECT_EQ(back.file->targets[i].name, file.targets[i].name);
    EXPECT_EQ(back.file->targets[i].red, file.targets[i].red);
    EXPECT_EQ(back.file->targets[i].green, file.targets[i].green);
    EXPECT_EQ(back.file->targets[i].blue, file.targets[i].blue);
    EXPECT_EQ(back.file->targets[i].spread, file.targets[i].spread);
  }
}

TEST(TargetFileTest, AddOrReplaceKeepsPositions) {
  TargetFile file;
  // AddOrReplace returns false when it appends a new name and true when it overwrites an existing
  // one.
  EXPECT_FALSE(file.AddOrReplace({"a", 0.1, 0.2, 0.3}));
  EXPECT_FALSE(file.AddOrReplace({"b", 0.4, 0.5, 0.6}));
  // Replacing "a" overwrites it at index 0 rather than moving it to the end; "b" stays second.
  EXPECT_TRUE(file.AddOrReplace({"a", 0.7, 0.8, 0.9}));
  ASSERT_EQ(file.targets.size(), 2u);
  EXPECT_EQ(file.targets[0].name, "a");
  EXPECT_EQ(file.targets[0].red, 0.7);
  // Find returns a pointer into the targets, or null for a name that is not there.
  ASSERT_NE(file.Find("b"), nullptr);
  EXPECT_EQ(file.Find("c"), nullptr);
}

// Error lines quote the file; nothing in them may reach the terminal raw.
TEST(TargetFileTest, ErrorsShowOnlyPrintableText) {
  // The only key holds an ESC control character followed by a colour sequence; it is not a known
  // key, so the parse fails and the error quotes the key.
  const TargetFileResult result = ParseTargetFile(R"({"\u001b[31m": 1})");
  ASSERT_FALSE(result.file);
  for (const char c : result.error) {
    // `char` may be signed, so any byte of 0x80 or above is negative and fails too: the error must
    // be pure printable ASCII.
    EXPECT_TRUE(c >= 0x20 && c < 0x7F) << result.error;
  }
  EXPECT_NE(result.error.find("\\x1B"), std::string::npos) << result.error;
}

// Mutations of a valid file and raw noise, deterministic so a failure
// repeats: each gives a file or one error line, never an exception.
TEST(TargetFileTest, AnyBytesGiveAFileOrOneErrorLine) {
  const std::string valid =
      R"({"threshold": 0.9, "targets": [{"name": "red", "red": 0.6, "green": 0.3, "blue": 0.1}]})";
  // A fixed seed gives the same 3000 inputs on every run.
  std::mt19937 random(20261213);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int i = 0; i < 3000; ++i) {
    std::string input = valid;
    // Every third round is pure noise of i % 64 bytes, 0 to 63, so the empty input is included;
    // the other rounds overwrite 1 to 4 random positions of the valid file.
    if (i % 3 == 0) {
      input.assign(static_cast<std::size_t>(i % 64), '\0');
      for (char& c : input) {
        c = static_cast<char>(byte(random));
      }
    } else {
      for (int edits = 1 + i % 4; edits > 0; --edits) {
        const auto at = static_cast<std::size_t>(random() % input.size());
        input[at] = static_cast<char>(byte(random));
      }
    }
    TargetFileResult result;
    // `result` is declared outside so that ASSERT_NO_THROW can wrap the assignment and the checks
    // below can still use it.
    ASSERT_NO_THROW(result = ParseTargetFile(input)) << input;
    // Exactly one of the two is set: a file with an empty error, or no file with a non-empty
    // error.
    EXPECT_NE(result.file.has_value(), !result.error.empty()) << input;
    EXPECT_EQ(result.error.find('\n'), std::string::npos) << result.error;
  }
}

TEST(TargetFileTest, DeepNestingIsAnErrorNotACrash) {
  // 100000 open brackets; a recursive parser with no depth limit would run out of stack here
  // instead of reporting an error.
  const std::string deep(100000, '[');
  const TargetFileResult result = ParseTargetFile(deep);
  EXPECT_FALSE(result.file);
  EXPECT_NE(result.error, "");
}

}  // namespace
}  // namespace zoven::tool
