#include "zoven/ColorMatch.h"

#include <cmath>
#include <cstddef>
#include <new>
#include <utility>

#include "DeployDirectory.h"
#include "DisplayText.h"
#include "SafeColor.h"
#include "TargetFileBytes.h"
#include "TargetFileFormat.h"

namespace zoven {

namespace {

// Euclidean distance scaled so that two different pure primaries are 1 apart.
double CalculateDistance(const platform::Color& a, const platform::Color& b) {
  const double dr = a.red - b.red;
  const double dg = a.green - b.green;
  const double db = a.blue - b.blue;
  return std::sqrt(((dr * dr + dg * dg) + db * db) / 2.0);
}

// The index of the target closest to colorToMatch, with its confidence; no
// value (and confidence 0) for an empty list or a colour whose component sum
// is not positive.
std::optional<std::size_t> ClosestIndex(const std::vector<platform::Color>& targets,
                                        const platform::Color& colorToMatch, double& confidence) {
  const double sum = (colorToMatch.red + colorToMatch.blue) + colorToMatch.green;
  // Written as !(sum > 0) so that a NaN sum takes this branch too.
  if (!(sum > 0.0) || targets.empty()) {
    confidence = 0.0;
    return std::nullopt;
  }

  // Only chromaticity counts: the brightness of the measured colour is divided out.
  const platform::Color normalised = detail::SafeColor(
      colorToMatch.red / sum, colorToMatch.green / sum, colorToMatch.blue / sum);

  // Starting at 1.0 caps the search: a target 1.0 or more away is never chosen.
  // The strict comparison keeps the first of equally close targets, and a NaN
  // distance never qualifies.
  double bestDistance = 1.0;
  std::size_t bestIndex = 0;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const double distance = CalculateDistance(targets[i], normalised);
    if (distance < bestDistance) {
      bestDistance = distance;
      bestIndex = i;
    }
  }

  confidence = 1.0 - bestDistance;
  return bestIndex;
}

}  // namespace

ColorMatch::ColorMatch() : m_confidenceThreshold(0.95) {}

void ColorMatch::AddColorMatch(const platform::Color& color) { AddColorMatch(color, std::string()); }

void ColorMatch::AddColorMatch(const platform::Color& color, std::string name) {
  m_targetColors.push_back(color);
  try {
    m_targetNames.push_back(std::move(name));
  } catch (...) {
    // Both lists as they were, then the allocation failure to the caller.
    m_targetColors.pop_back();
    throw;
  }
}

void ColorMatch::SetConfidenceThreshold(double confidence) {
  // A NaN fails both comparisons and is kept; nothing matches it afterwards.
  if (confidence < 0.0) {
    confidence = 0.0;
  } else if (confidence > 1.0) {
    confidence = 1.0;
  }
  m_confidenceThreshold = confidence;
}

platform::Color ColorMatch::MatchClosestColor(const platform::Color& colorToMatch, double& confidence) {
  const std::optional<std::size_t> index = ClosestIndex(m_targetColors, colorToMatch, confidence);
  return index ? m_targetColors[*index] : platform::Color(0.0, 0.0, 0.0);
}

std::optional<platform::Color> ColorMatch::MatchColor(const platform::Color& colorToMatch,
                                                 double& confidence) {
  const platform::Color closest = MatchClosestColor(colorToMatch, confidence);
  // False when either side is a NaN, so a NaN threshold matches nothing.
  if (confidence > m_confidenceThreshold) {
    return closest;
  }
  confidence = 0.0;
  return std::nullopt;
}

std::optional<platform::Color> ColorMatch::MatchColor(const platform::Color& colorToMatch) {
  double confidence = 0.0;
  return MatchColor(colorToMatch, confidence);
}

NamedMatch ColorMatch::MatchClosestNamedColor(const platform::Color& colorToMatch) {
  NamedMatch match;
  const std::optional<std::size_t> index =
      ClosestIndex(m_targetColors, colorToMatch, match.confidence);
  if (index) {
    match.name = m_targetNames[*index];
    match.color = m_targetColors[*index];
  } else {
    match.color = platform::Color(0.0, 0.0, 0.0);
  }
  return match;
}

std::optional<NamedMatch> ColorMatch::MatchNamedColor(const platform::Color& colorToMatch) {
  NamedMatch match = MatchClosestNamedColor(colorToMatch);
  // False when either side is a NaN, as in MatchColor.
  if (match.confidence > m_confidenceThreshold) {
    return match;
  }
  return std::nullopt;
}

double ColorMatch::GetConfidenceThreshold() const { return m_confidenceThreshold; }

std::vector<NamedColor> ColorMatch::GetTargets() const {
  std::vector<NamedColor> targets;
  targets.reserve(m_targetColors.size());
  for (std::size_t i = 0; i < m_targetColors.size(); ++i) {
    targets.push_back(NamedColor{m_targetNames[i], m_targetColors[i]});
  }
  return targets;
}

std::optional<ColorMatch> ColorMatch::LoadTargetFile(const std::string& path,
                                                     std::string& error) {
  error.clear();
  std::string bytes;
  bool existed = false;
  if (std::string why = detail::ReadTargetFileBytes(path, bytes, existed); !why.empty()) {
    error = detail::Printable(path) + ": " + why;
    return std::nullopt;
  }
  detail::TargetFile contents;
  if (std::string why = detail::ParseTargetFile(bytes, contents); !why.empty()) {
    error = detail::Printable(path) + ": " + why;
    return std::nullopt;
  }
  // Built whole before it is handed out, so a failure leaves nothing behind.
  ColorMatch matcher;
  matcher.m_confidenceThreshold = contents.threshold;
  matcher.m_targetColors.reserve(contents.targets.size());
  matcher.m_targetNames.reserve(contents.targets.size());
  for (detail::Target& target : contents.targets) {
    // Through frc::Color's constructor, as the tool's match and a program's
    // own AddColorMatch(frc::Color(r, g, b)) build their targets, so that all
    // three agree.
    matcher.m_targetColors.push_back(platform::Color(target.red, target.green, target.blue));
    matcher.m_targetNames.push_back(std::move(target.name));
  }
  return matcher;
}

std::optional<ColorMatch> ColorMatch::LoadDeployedTargetFile(const std::string& fileName,
                                                             std::string& error) {
  return LoadTargetFile(detail::DeployedFile(fileName), error);
}

std::string ColorMatch::GetDeployDirectory() { return detail::DeployDirectory(); }

}  // namespace zoven
