// The colour matcher with fuzzed targets, inputs and thresholds, NaN,
// infinities, negatives and huge components included: the confidence stays in
// [0, 1], no match comes with confidence 0, and the returned colour is the
// closest target (the first of equally close ones) with 1 - its distance as
// the confidence, as an independent search finds them, or, for an empty list
// or a sum that is not positive, black.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <frc/util/Color.h>
#include <zoven/ColorMatch.h>

#include "FuzzSupport.h"

using tincta_fuzz::ConsumeDouble;
using tincta_fuzz::SameBits;

namespace {

constexpr int kMaxTargets = 32;
constexpr int kMaxMatches = 8;

bool SameColor(const frc::Color& a, const frc::Color& b) {
  return SameBits(a.red, b.red) && SameBits(a.green, b.green) && SameBits(a.blue, b.blue);
}

// A colour as a caller may build it: through the constructor, or with its
// public components set to anything at all.
frc::Color ConsumeColor(FuzzedDataProvider& input) {
  const bool direct = input.ConsumeBool();
  const double r = ConsumeDouble(input);
  const double g = ConsumeDouble(input);
  const double b = ConsumeDouble(input);
  if (!direct) {
    return frc::Color(r, g, b);
  }
  frc::Color color;
  color.red = r;
  color.green = g;
  color.blue = b;
  return color;
}

// The oracle: the target a plain search picks for colour, and its distance.
// Chromaticity only: the colour is divided by its sum and stored as a
// platform colour, then compared by half the squared Euclidean distance; the
// first strictly closer target under 1 wins, target 0 when none is.
struct Closest {
  std::size_t index;
  double distance;
};

Closest Search(const std::vector<frc::Color>& targets, const frc::Color& colour, double sum) {
  const frc::Color n(colour.red / sum, colour.green / sum, colour.blue / sum);
  Closest best{0, 1.0};
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const double d[3] = {targets[i].red - n.red, targets[i].green - n.green,
                         targets[i].blue - n.blue};
    const double distance = std::sqrt(((d[0] * d[0] + d[1] * d[1]) + d[2] * d[2]) / 2.0);
    if (distance < best.distance) {
      best = Closest{i, distance};
    }
  }
  return best;
}

// The threshold the matcher keeps for a requested one.
double StoredThreshold(double requested) {
  if (requested < 0.0) {
    return 0.0;
  }
  if (requested > 1.0) {
    return 1.0;
  }
  return requested;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  zoven::ColorMatch matcher;
  std::vector<frc::Color> targets;
  double threshold = 0.95;

  const int targetCount = input.ConsumeIntegralInRange<int>(0, kMaxTargets);
  for (int i = 0; i < targetCount; ++i) {
    targets.push_back(ConsumeColor(input));
    matcher.AddColorMatch(targets.back());
  }
  if (input.ConsumeBool()) {
    const double requested = ConsumeDouble(input);
    matcher.SetConfidenceThreshold(requested);
    threshold = StoredThreshold(requested);
  }

  const frc::Color black(0.0, 0.0, 0.0);
  const int matchCount = input.ConsumeIntegralInRange<int>(1, kMaxMatches);
  for (int m = 0; m < matchCount; ++m) {
    const frc::Color colour = ConsumeColor(input);

    double confidence = -1.0;
    const frc::Color closest = matcher.MatchClosestColor(colour, confidence);
    TINCTA_FUZZ_CHECK(confidence >= 0.0 && confidence <= 1.0);

    // The matcher's own order of the sum decides which colours have none.
    const double sum = (colour.red + colour.blue) + colour.green;
    if (targets.empty() || !(sum > 0.0)) {
      TINCTA_FUZZ_CHECK(SameColor(closest, black));
      TINCTA_FUZZ_CHECK(SameBits(confidence, 0.0));
    } else {
      const Closest expected = Search(targets, colour, sum);
      TINCTA_FUZZ_CHECK(SameColor(closest, targets[expected.index]));
      TINCTA_FUZZ_CHECK(SameBits(confidence, 1.0 - expected.distance));
    }

    // Matching changes nothing: the same question gets the same answer.
    double againConfidence = -1.0;
    const frc::Color again = matcher.MatchClosestColor(colour, againConfidence);
    TINCTA_FUZZ_CHECK(SameColor(again, closest));
    TINCTA_FUZZ_CHECK(SameBits(againConfidence, confidence));

    double matchConfidence = -1.0;
    const std::optional<frc::Color> match = matcher.MatchColor(colour, matchConfidence);
    if (match) {
      TINCTA_FUZZ_CHECK(confidence > threshold);
      TINCTA_FUZZ_CHECK(SameColor(*match, closest));
      TINCTA_FUZZ_CHECK(SameBits(matchConfidence, confidence));
    } else {
      TINCTA_FUZZ_CHECK(!(confidence > threshold));
      TINCTA_FUZZ_CHECK(SameBits(matchConfidence, 0.0));
    }
    const std::optional<frc::Color> plain = matcher.MatchColor(colour);
    TINCTA_FUZZ_CHECK(plain.has_value() == match.has_value());
    if (plain && match) {
      TINCTA_FUZZ_CHECK(SameColor(*plain, *match));
    }
  }
  return 0;
}
