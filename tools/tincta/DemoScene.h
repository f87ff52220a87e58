#pragma once

// What the emulated sensor looks at when no hardware is used: a wheel of
// coloured segments (red, green, blue, yellow, and a gap with nothing in
// front of the sensor) turning under it, one segment a second, while the
// wheel's distance from the sensor swings in and out. The scene is a pure
// function of time so that a fixed time gives a fixed reading.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zoven::tool {

/// What the sensor sees at one moment: raw counts and proximity.
struct SceneSample {
  uint32_t red = 0;
  uint32_t green = 0;
  uint32_t blue = 0;
  uint32_t ir = 0;
  uint32_t proximity = 0;
  std::string_view segment;  ///< The segment mostly in view.
};

/// Seconds each segment stays under the sensor; segment i is centred at
/// i seconds (and again every turn of the wheel).
constexpr double kDemoSegmentSeconds = 1.0;
/// The segments in the order they pass.
constexpr std::array<std::string_view, 5> kDemoSegments = {"red", "green", "blue", "yellow", "gap"};

/// The scene at seconds since the wheel started (any value; non-finite
/// times count as 0).
SceneSample DemoSceneAt(double seconds);

/// The time at which segment name is centred under the sensor, if it exists.
std::optional<double> DemoSegmentCentre(std::string_view name);

}  // namespace zoven::tool
