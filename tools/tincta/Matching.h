#pragma once

// Naming readings after the targets of a file: the library's matcher, run
// once per reading, and the target it chose found in constant time.

#include <cstddef>
#include <unordered_map>

#include <zoven/TinctaPlatform.h>
#include <zoven/ColorMatch.h>

#include "ReadingFormat.h"
#include "TargetFile.h"
#include "Threshold.h"

namespace zoven::tool {

class TargetMatcher {
 public:
  /// Match against file's targets (which must outlive this) with threshold.
  TargetMatcher(const TargetFile& file, double threshold);

  /// The closest target's confidence, whether it passes, and its name when
  /// it does.
  MatchResult Match(const zoven::platform::Color& colour);

 private:
  const TargetFile& m_file;
  double m_threshold;
  ColorMatch m_matcher;
  std::unordered_map<ColourKey, std::size_t, ColourKeyHash> m_indexOf;
};

}  // namespace zoven::tool
