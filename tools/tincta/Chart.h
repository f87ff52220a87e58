#pragma once

// A picture of a target file: the chromaticity plane (every colour of the
// same brightness, red + green + blue = 1), each target on it, the region
// around each that the matcher accepts at a threshold, and optionally the
// readings of a CSV log, as an SVG file.
//
// The matcher divides a reading's brightness out, so every reading it sees
// lies on that plane, and its confidence is 1 - |target - reading| / sqrt(2).
// It accepts a reading when the confidence exceeds the threshold T, that is
// within the distance 1 - T. On the plane that is a disk around the point of
// the plane nearest the target, of radius sqrt(2 (1 - T)^2 - h^2), h the
// target's own distance from the plane (0 for a target that calibrate wrote).
// The chart draws the plane in coordinates that keep distances, so the disks
// are round and true to scale.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <zoven/TinctaPlatform.h>

#include "TargetFile.h"

namespace zoven::tool {

/// A point of the chromaticity plane: x grows from red towards green, y from
/// the red-green edge towards blue; the plane's centre (grey) is (0, 0), and
/// the corners are sqrt(2) apart.
struct PlanePoint {
  double x = 0.0;
  double y = 0.0;
};

/// Where the matcher sees colour (red, green, blue): its point on the plane
/// once the brightness is divided out. None for black, which it never names.
std::optional<PlanePoint> ReadingOnPlane(double red, double green, double blue);

/// The region the matcher accepts around a target at a threshold.
struct AcceptedRegion {
  PlanePoint centre;    ///< The point of the plane nearest the target.
  double radius = 0.0;  ///< In plane units; 0 when empty.
  bool empty = true;    ///< The target is farther than 1 - threshold from the whole plane.
};

/// The region around target colour (as the matcher holds it) at threshold.
AcceptedRegion AcceptedAround(const zoven::platform::Color& target, double threshold);

/// The readings of a `read --format csv` (or `match --format csv`) log: the
/// red, green and blue columns of every row whose status is ok.
struct SampleLog {
  std::vector<zoven::platform::Color> samples;
  std::string error;  ///< One line naming the line at fault; empty when parsed.
};
SampleLog ParseSampleLog(std::string_view bytes);

/// What to draw.
struct ChartInput {
  const TargetFile* file = nullptr;
  double threshold = 0.0;
  std::string title;                ///< Shown at the top, e.g. the file's name.
  std::vector<zoven::platform::Color> samples;  ///< Drawn as dots under the targets.
};

/// The chart as a standalone SVG document.
std::string ChartSvg(const ChartInput& input);

}  // namespace zoven::tool
