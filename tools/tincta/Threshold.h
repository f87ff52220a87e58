#pragma once

// Choosing a confidence threshold for a set of targets.
//
// The matcher's confidence is 1 - d, where d is its distance between two
// colours, sqrt((dr^2 + dg^2 + db^2) / 2). Two radii around each target
// bound a useful threshold:
//   - accept radius = the spread of the calibration samples, the largest
//     distance of one sample from the target as the matcher sees it: a
//     reading of the target lies about this close to it, so the threshold
//     must stay below 1 - spread for the target to be recognised. With
//     several calibrated targets the largest spread counts;
//   - reject radius = half the smallest separation between two targets: a
//     reading that far from every target sits half-way between two of them
//     and is better called no match, so the threshold should be at least
//     1 - separation / 2. With fewer than two targets the separation is
//     taken as 1, the distance at which the matcher never matches.
// The suggestion is the middle of the two:
//   threshold = 1 - (spread + separation / 2) / 2,
// rounded to four decimals and kept within [0, 1], but never at or above
// 1 - spread: a threshold that rejects the calibration's own samples is no
// use. When spread reaches half the separation no threshold separates the
// targets well; the suggestion is then just below 1 - spread, flagged as
// crowded.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TargetFile.h"

namespace zoven::tool {

/// The matcher's distance between two colours.
double ColourDistance(double r1, double g1, double b1, double r2, double g2, double b2);

/// A colour's exact bits, for finding a colour among many in constant time
/// (-0 counts as 0).
struct ColourKey {
  uint64_t red, green, blue;
  bool operator==(const ColourKey& o) const {
    return red == o.red && green == o.green && blue == o.blue;
  }
};
ColourKey KeyOf(double red, double green, double blue);
struct ColourKeyHash {
  std::size_t operator()(const ColourKey& key) const;
};

/// The two closest targets of a list.
struct ClosestPair {
  std::string first;   ///< The one earlier in the list.
  std::string second;
  double distance = 0.0;
};

/// The closest pair of targets, or none with fewer than two. Of equally
/// close pairs the one first in the list wins. Expected time linear in the
/// number of targets; pairs closer than 1e-12 count as equally close.
std::optional<ClosestPair> FindClosestPair(const std::vector<Target>& targets);

/// A suggested threshold and what it was made from.
struct ThresholdSuggestion {
  std::optional<ClosestPair> closest;  ///< None with fewer than two targets.
  double separation = 1.0;             ///< closest->distance, or 1.
  double spread = 0.0;
  double middle = 0.0;     ///< 1 - (spread + separation / 2) / 2, rounded.
  double threshold = 0.0;  ///< What to use: middle, or lower (see capped).
  bool capped = false;     ///< The middle would reject samples; just below 1 - spread instead.
  bool crowded = false;    ///< spread >= separation / 2.
};

/// The threshold for targets whose samples spread by spread (see above).
ThresholdSuggestion SuggestThreshold(const std::vector<Target>& targets, double spread);

}  // namespace zoven::tool
