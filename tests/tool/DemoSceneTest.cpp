// The demo scene: a repeating, bounded function of time.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "DemoScene.h"

namespace zoven::tool {
namespace {

TEST(DemoSceneTest, EachSegmentIsInViewAtItsCentreOnEveryTurn) {
  // One turn is a full cycle of the scene, the segment length times the number of segments, so a
  // segment's centre moved by whole turns either way must still show that segment.
  const double turn = kDemoSegmentSeconds * static_cast<double>(kDemoSegments.size());
  for (const std::string_view segment : kDemoSegments) {
    SCOPED_TRACE(std::string(segment));
    // value() throws on an empty result, so a listed segment without a centre fails the test here.
    const double centre = DemoSegmentCentre(segment).value();
    for (const double t : {centre, centre + turn, centre - 3 * turn}) {
      EXPECT_EQ(DemoSceneAt(t).segment, segment) << t;
    }
  }
  // A name outside kDemoSegments gives no centre.
  EXPECT_FALSE(DemoSegmentCentre("purple"));
}

TEST(DemoSceneTest, TheGapIsDimAndFar) {
  const SceneSample gap = DemoSceneAt(*DemoSegmentCentre("gap"));
  for (const std::string_view segment : {"red", "green", "blue", "yellow"}) {
    const SceneSample seen = DemoSceneAt(*DemoSegmentCentre(segment));
    // At each coloured segment's centre the summed counts must exceed ten times the gap's, and the
    // proximity must be higher than the gap's.
    EXPECT_GT(seen.red + seen.green + seen.blue, 10 * (gap.red + gap.green + gap.blue)) << segment;
    EXPECT_GT(seen.proximity, gap.proximity) << segment;
  }
}

TEST(DemoSceneTest, CountsStayWithinTheChipsRangesAtAnyTime) {
  // NaN, the infinities and huge times must still give a sample with a segment named.
  const double odd[] = {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(), -1e300, 1e300,
                        std::numeric_limits<double>::max()};  // The ripple's phase overflows.
  for (const double t : odd) {
    const SceneSample s = DemoSceneAt(t);
    EXPECT_FALSE(s.segment.empty()) << t;
  }
  // Some 770 times over ten seconds; each count must fit 18 bits (at most 262143) and proximity 11
  // bits (at most 2047).
  for (double t = 0; t < 10; t += 0.013) {
    const SceneSample s = DemoSceneAt(t);
    for (const uint32_t count : {s.red, s.green, s.blue, s.ir}) {
      EXPECT_LE(count, (1u << 18) - 1) << t;
    }
    EXPECT_LE(s.proximity, (1u << 11) - 1) << t;
  }
}

}  // namespace
}  // namespace zoven::tool
