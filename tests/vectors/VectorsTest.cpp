// The vectors shared with the Java library's tests.

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SharedVectors.h"

namespace zoven::vectors {
namespace {

const SharedVectors& Vectors() {
  static const SharedVectors vectors = Load(TINCTA_VECTORS_FILE);
  return vectors;
}

// Each reading vector: the bytes stored at its register, then one call.
TEST(SharedVectorsTest, Readings) {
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
    EXPECT_FALSE(lines.empty()) << kind.kind;
    for (const Line& line : lines) {
      SCOPED_TRACE("line " + std::to_string(line.number));
      Bench bench;
      bench.Set(kind.reg, line.given);
      bench.New("kOnboard");
      EXPECT_EQ(bench.Call(kind.operation, {}), Join(line.expected));
    }
  }
}

TEST(SharedVectorsTest, ConfigurationWrites) {
  const std::vector<Line> lines = Vectors().Lines("config");
  EXPECT_FALSE(lines.empty());
  for (const Line& line : lines) {
    SCOPED_TRACE("line " + std::to_string(line.number));
    Bench bench;
    bench.New("kOnboard");
    bench.Log().clear();
    bench.Call(line.given.at(0), std::vector<std::string>(line.given.begin() + 1, line.given.end()));
    std::vector<std::string> writes;
    for (std::string write : line.expected) {
      write.replace(write.find('='), 1, ": ");
      writes.push_back("write " + write);
    }
    EXPECT_EQ(bench.Log(), writes);
  }
}

TEST(SharedVectorsTest, EnumerationCodes) {
  std::map<std::string, std::vector<std::string>> expected;
  for (const Line& line : Vectors().Lines("code")) {
    expected[line.given.at(0)].push_back(line.given.at(1) + "=" +
                                         std::to_string(Hex(line.given.at(2))));
  }
  EXPECT_EQ(expected.size(), 8u);
  for (const auto& [enumeration, codes] : expected) {
    EXPECT_EQ(EnumeratorCodes(enumeration), codes) << enumeration;
  }
}

TEST(SharedVectorsTest, Scenarios) {
  EXPECT_FALSE(Vectors().scenarios.empty());
  for (const Scenario& scenario : Vectors().scenarios) {
    SCOPED_TRACE(scenario.name);
    EXPECT_EQ(RunScenario(scenario), scenario.expected);
  }
}

}  // namespace
}  // namespace zoven::vectors
