#pragma once

#include <optional>
#include <vector>

#include <frc/util/Color.h>

#include "zoven/Export.h"

namespace zoven {

/// Matches measured colours against a list of target colours.
///
/// A measured colour is divided by the sum of its components before it is
/// compared, so only its chromaticity counts; targets are compared as they
/// were added. The confidence of a match is 1 minus its distance, in [0, 1].
///
/// Thread safety: calls on one matcher are not synchronised. Matching only
/// reads the targets and threshold, so several threads may match at once as
/// long as none adds a target or sets the threshold meanwhile; otherwise use
/// one matcher per thread, or a lock of your own. Different matchers are
/// independent.
class TINCTA_API ColorMatch {
 public:
  /// An empty target list and a confidence threshold of 0.95.
  ColorMatch();

  /// Add a target colour to the end of the list. Duplicates are kept; of two
  /// equally close targets the one added first wins.
  void AddColorMatch(const frc::Color& color);

  /// Set the confidence that MatchColor requires, clamped to [0, 1]. A NaN is
  /// kept as it is, and then nothing matches.
  void SetConfidenceThreshold(double confidence);

  /// The closest target to colourToMatch, with its confidence. With no
  /// targets, or a colour whose component sum is not positive, the result is
  /// frc::Color(0, 0, 0) with confidence 0.
  frc::Color MatchClosestColor(const frc::Color& colorToMatch, double& confidence);

  /// The closest target if its confidence exceeds the threshold; otherwise no
  /// value, and confidence is set to 0.
  std::optional<frc::Color> MatchColor(const frc::Color& colorToMatch, double& confidence);

  /// The closest target if its confidence exceeds the threshold, else no value.
  std::optional<frc::Color> MatchColor(const frc::Color& colorToMatch);

 private:
  std::vector<frc::Color> m_targetColors;
  double m_confidenceThreshold;
};

}  // namespace zoven
