#include "Matching.h"

namespace zoven::tool {

TargetMatcher::TargetMatcher(const TargetFile& file, double threshold)
    : m_file(file), m_threshold(threshold) {
  // The matcher hands back its copy of the closest target; the first target
  // of that colour is the one it chose, as it keeps the first of equals.
  m_indexOf.reserve(file.targets.size());
  for (std::size_t i = 0; i < file.targets.size(); ++i) {
    const Target& target = file.targets[i];
    const zoven::platform::Color colour(target.red, target.green, target.blue);
    m_matcher.AddColorMatch(colour);
    m_indexOf.emplace(KeyOf(colour.red, colour.green, colour.blue), i);
  }
}

MatchResult TargetMatcher::Match(const zoven::platform::Color& colour) {
  MatchResult result;
  const zoven::platform::Color best = m_matcher.MatchClosestColor(colour, result.confidence);
  result.pass = result.confidence > m_threshold;
  if (result.pass) {
    const auto found = m_indexOf.find(KeyOf(best.red, best.green, best.blue));
    if (found != m_indexOf.end()) {
      result.target = m_file.targets[found->second].name;
    }
  }
  return result;
}

}  // namespace zoven::tool
