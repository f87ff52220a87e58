#include "zoven/ColorMatch.h"

#include <cmath>
#include <cstddef>

#include "SafeColor.h"

namespace zoven {

namespace {

// Euclidean distance scaled so that two different pure primaries are 1 apart.
double CalculateDistance(const frc::Color& a, const frc::Color& b) {
  const double dr = a.red - b.red;
  const double dg = a.green - b.green;
  const double db = a.blue - b.blue;
  return std::sqrt(((dr * dr + dg * dg) + db * db) / 2.0);
}

}  // namespace

ColorMatch::ColorMatch() : m_confidenceThreshold(0.95) {}

void ColorMatch::AddColorMatch(const frc::Color& color) { m_targetColors.push_back(color); }

void ColorMatch::SetConfidenceThreshold(double confidence) {
  // A NaN fails both comparisons and is kept; nothing matches it afterwards.
  if (confidence < 0.0) {
    confidence = 0.0;
  } else if (confidence > 1.0) {
    confidence = 1.0;
  }
  m_confidenceThreshold = confidence;
}

frc::Color ColorMatch::MatchClosestColor(const frc::Color& colorToMatch, double& confidence) {
  const double sum = (colorToMatch.red + colorToMatch.blue) + colorToMatch.green;
  // Written as !(sum > 0) so that a NaN sum takes this branch too.
  if (!(sum > 0.0) || m_targetColors.empty()) {
    confidence = 0.0;
    return frc::Color(0.0, 0.0, 0.0);
  }

  // Only chromaticity counts: the brightness of the measured colour is divided out.
  const frc::Color normalised = detail::SafeColor(
      colorToMatch.red / sum, colorToMatch.green / sum, colorToMatch.blue / sum);

  // Starting at 1.0 caps the search: a target 1.0 or more away is never chosen.
  // The strict comparison keeps the first of equally close targets, and a NaN
  // distance never qualifies.
  double bestDistance = 1.0;
  std::size_t bestIndex = 0;
  for (std::size_t i = 0; i < m_targetColors.size(); ++i) {
    const double distance = CalculateDistance(m_targetColors[i], normalised);
    if (distance < bestDistance) {
      bestDistance = distance;
      bestIndex = i;
    }
  }

  confidence = 1.0 - bestDistance;
  return m_targetColors[bestIndex];
}

std::optional<frc::Color> ColorMatch::MatchColor(const frc::Color& colorToMatch,
                                                 double& confidence) {
  const frc::Color closest = MatchClosestColor(colorToMatch, confidence);
  // False when either side is a NaN, so a NaN threshold matches nothing.
  if (confidence > m_confidenceThreshold) {
    return closest;
  }
  confidence = 0.0;
  return std::nullopt;
}

std::optional<frc::Color> ColorMatch::MatchColor(const frc::Color& colorToMatch) {
  double confidence = 0.0;
  return MatchColor(colorToMatch, confidence);
}

}  // namespace zoven
