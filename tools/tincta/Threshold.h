#pragma once

// Choosing a confidence threshold for a set of targets.
//
// The matcher's confidence is 1 - d, where d is its distance between two
// colours, sqrt((dr^2 + dg^2 + db^2) / 2). Two radii around each target
// bound a useful threshold:
//   - accept radius = the spread of the calibration samples, the largest
//     distance of one sample from their average: a reading of the target
//     lies about this close to it, so the threshold must stay below
//     1 - spread for the target to be recognised;
//   - reject radius = half the smallest separation between two targets: a
//     reading that far from every target sits half-way between two of them
//     and is better called no match, so the threshold should be at least
//     1 - separation / 2. With fewer than two targets the separation is
//     taken as 1, the distance at which the matcher never matches.
// The suggestion is the middle of the two:
//   threshold = 1 - (spread + separation / 2) / 2,
// rounded to four decimals and kept within [0, 1]. When spread reaches
// half the separation no threshold separates the targets well; the
// suggestion is still the middle, flagged as crowded.

#include <optional>
#include <string>
#include <vector>

#include "TargetFile.h"

namespace zoven::tool {

/// The matcher's distance between two colours.
double ColourDistance(double r1, double g1, double b1, double r2, double g2, double b2);

/// The two closest targets of a list.
struct ClosestPair {
  std::string first;
  std::string second;
  double distance = 0.0;
};

/// The closest pair of targets, or none with fewer than two.
std::optional<ClosestPair> FindClosestPair(const std::vector<Target>& targets);

/// A suggested threshold and what it was made from.
struct ThresholdSuggestion {
  std::optional<ClosestPair> closest;  ///< None with fewer than two targets.
  double separation = 1.0;             ///< closest->distance, or 1.
  double spread = 0.0;
  double threshold = 0.0;
  bool crowded = false;  ///< spread >= separation / 2.
};

/// The threshold for targets whose samples spread by spread (see above).
ThresholdSuggestion SuggestThreshold(const std::vector<Target>& targets, double spread);

}  // namespace zoven::tool
