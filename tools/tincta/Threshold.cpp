#include "Threshold.h"

#include <algorithm>
#include <cmath>

namespace zoven::tool {

double ColourDistance(double r1, double g1, double b1, double r2, double g2, double b2) {
  const double dr = r1 - r2;
  const double dg = g1 - g2;
  const double db = b1 - b2;
  return std::sqrt((dr * dr + dg * dg + db * db) / 2);
}

std::optional<ClosestPair> FindClosestPair(const std::vector<Target>& targets) {
  std::optional<ClosestPair> best;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    for (std::size_t j = i + 1; j < targets.size(); ++j) {
      const Target& a = targets[i];
      const Target& b = targets[j];
      const double d = ColourDistance(a.red, a.green, a.blue, b.red, b.green, b.blue);
      if (!best || d < best->distance) {
        best = ClosestPair{a.name, b.name, d};
      }
    }
  }
  return best;
}

ThresholdSuggestion SuggestThreshold(const std::vector<Target>& targets, double spread) {
  ThresholdSuggestion s;
  s.closest = FindClosestPair(targets);
  s.separation = s.closest ? s.closest->distance : 1.0;
  s.spread = std::isfinite(spread) && spread > 0.0 ? spread : 0.0;
  const double rejectRadius = s.separation / 2;
  s.crowded = s.spread >= rejectRadius;
  const double threshold = 1.0 - (s.spread + rejectRadius) / 2;
  s.threshold = std::clamp(std::round(threshold * 10000.0) / 10000.0, 0.0, 1.0);
  return s;
}

}  // namespace zoven::tool
