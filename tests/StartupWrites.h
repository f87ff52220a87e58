#pragma once

// The writes that start a sensor, built from the chip's table rather than
// restated: measurements on, then every setting group's byte, in table
// order. The bytes themselves are checked once, against the shared vectors'
// startup line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <zoven/TinctaChip.h>

namespace zoven::testing {

/// How many writes start a sensor (and restore one).
inline constexpr std::size_t kStartupWriteCount = 1 + chip::kConfigGroupCount;

/// The start-up writes for settings, as (register, byte), in order.
inline std::vector<std::pair<int, int>> StartupWrites(const chip::Settings& settings = {}) {
  std::vector<std::pair<int, int>> writes = {
      {chip::Address(chip::Register::kMainControl), chip::kMainControlOn}};
  for (const chip::ConfigGroup& group : chip::kConfigGroups) {
    writes.emplace_back(group.address, group.encode(settings));
  }
  return writes;
}

/// "n of the n", as the tool counts writes of which every one failed.
inline std::string AllOfThe(std::size_t n) {
  return std::to_string(n) + " of the " + std::to_string(n);
}

}  // namespace zoven::testing
