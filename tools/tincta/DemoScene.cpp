#include "DemoScene.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

#include <zoven/Tincta.h>

namespace zoven::tool {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Counts each surface gives at its brightest, red, green, blue, infrared,
// chosen so that the sensor's own XYZ matrix shows them as the colours they
// are named after. The gap is the dim, greyish light of an empty room.
struct Surface {
  double red, green, blue, ir;
  bool present;  // Something in front of the sensor, lit by its LED.
};
constexpr std::array<Surface, kDemoSegments.size()> kSurfaces = {{
    {9000, 3400, 2300, 1800, true},  // red
    {300, 8000, 3500, 1500, true},   // green
    {5300, 3700, 7500, 1400, true},  // blue
    {2100, 6800, 900, 2000, true},   // yellow
    {60, 95, 75, 40, false},         // gap
}};

// The wheel swings towards and away from the sensor on its own period, so
// proximity and brightness change within a segment too.
constexpr double kSwingSeconds = 3.7;
// Fraction of a segment at each edge where two segments share the view.
constexpr double kEdge = 0.1;
constexpr double kNearProximity = 1850;
constexpr double kFarProximity = 150;
constexpr double kEmptyProximity = 40;
// A small, fast ripple, as a real sensor's counts never sit still.
constexpr double kRippleDepth = 0.003;
constexpr double kRippleHz = 13.7;

constexpr uint32_t kMaxCount = Tincta::kLightChannelMask;
constexpr uint32_t kMaxProximity = Tincta::kProximityMask;

uint32_t ToCount(double value, uint32_t limit) {
  if (!std::isfinite(value)) {
    return 0;  // The ripple's phase overflows for absurdly large scene times.
  }
  const double clamped = std::clamp(std::round(value), 0.0, static_cast<double>(limit));
  return static_cast<uint32_t>(clamped);
}

}  // namespace

SceneSample DemoSceneAt(double seconds) {
  const double period = kDemoSegmentSeconds * static_cast<double>(kDemoSegments.size());
  const double t = std::isfinite(seconds) ? seconds : 0.0;
  double turn = std::fmod(t, period);
  if (turn < 0.0) {
    turn += period;
  }
  // Segment i is centred at i seconds, so the wheel starts mid-segment.
  const double position = std::fmod(turn / kDemoSegmentSeconds + 0.5,
                                    static_cast<double>(kDemoSegments.size()));
  const auto index = std::min(static_cast<std::size_t>(position), kDemoSegments.size() - 1);
  const double within = position - static_cast<double>(index);

  // Weight of the neighbouring segment near an edge: one half at the edge,
  // nothing from kEdge / 2 inwards.
  std::size_t neighbour = index;
  double neighbourWeight = 0.0;
  if (within < kEdge / 2) {
    neighbour = (index + kDemoSegments.size() - 1) % kDemoSegments.size();
    neighbourWeight = 0.5 - within / kEdge;
  } else if (within > 1.0 - kEdge / 2) {
    neighbour = (index + 1) % kDemoSegments.size();
    neighbourWeight = (within - (1.0 - kEdge / 2)) / kEdge;
  }

  const double near = 0.5 - 0.5 * std::cos(2 * kPi * t / kSwingSeconds);
  const double brightness = 0.55 + 0.45 * near;
  const double objectProximity = kFarProximity + (kNearProximity - kFarProximity) * near;

  double mixed[4] = {0, 0, 0, 0};
  double proximity = 0;
  const std::pair<std::size_t, double> parts[] = {{index, 1.0 - neighbourWeight},
                                                  {neighbour, neighbourWeight}};
  for (const auto& [which, weight] : parts) {
    const Surface& s = kSurfaces[which];
    const double gain = s.present ? brightness : 1.0;
    mixed[0] += weight * gain * s.red;
    mixed[1] += weight * gain * s.green;
    mixed[2] += weight * gain * s.blue;
    mixed[3] += weight * gain * s.ir;
    proximity += weight * (s.present ? objectProximity : kEmptyProximity);
  }
  for (int c = 0; c < 4; ++c) {
    mixed[c] *= 1.0 + kRippleDepth * std::sin(2 * kPi * kRippleHz * t + c);
  }

  SceneSample sample;
  sample.red = ToCount(mixed[0], kMaxCount);
  sample.green = ToCount(mixed[1], kMaxCount);
  sample.blue = ToCount(mixed[2], kMaxCount);
  sample.ir = ToCount(mixed[3], kMaxCount);
  sample.proximity = ToCount(proximity, kMaxProximity);
  sample.segment = kDemoSegments[neighbourWeight > 0.5 ? neighbour : index];
  return sample;
}

std::optional<double> DemoSegmentCentre(std::string_view name) {
  for (std::size_t i = 0; i < kDemoSegments.size(); ++i) {
    if (kDemoSegments[i] == name) {
      return static_cast<double>(i) * kDemoSegmentSeconds;
    }
  }
  return std::nullopt;
}

}  // namespace zoven::tool
