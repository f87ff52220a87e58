// The one-transaction reading of proximity and all four light channels.

#include <cstdint>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SensorTestSupport.h"

namespace zoven::testing {
namespace {

using ::testing::ElementsAre;
using RawColor = Tincta::RawColor;

using SnapshotTest = EmulatedSensorTest;

TEST_F(SnapshotTest, OneFourteenByteReadAtProximityDecodesEverything) {
  // The block is the two proximity bytes, then three little-endian bytes each for infrared, green,
  // blue and red. In the first case 0x04D2 is 1234 and 0x009C40 is red 40000. In the third case
  // 0xF800 masked to 11 bits gives 0, and 0xF30201 masked to 20 bits gives 0x030201.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    RawColor color;
    uint32_t proximity;
  } cases[] = {
      {"one value per channel",
       {0xD2, 0x04, 0x10, 0x27, 0x00, 0x20, 0x4E, 0x00, 0x30, 0x75, 0x00, 0x40, 0x9C, 0x00},
       RawColor(40000, 20000, 30000, 10000), 1234},
      {"all bits set", std::vector<uint8_t>(14, 0xFF),
       RawColor(1048575, 1048575, 1048575, 1048575), 2047},
      {"the bits above each mask dropped",
       {0x00, 0xF8, 0x01, 0x02, 0xF3, 0x04, 0x05, 0x16, 0x07, 0x08, 0x89, 0x0A, 0x0B, 0x4C},
       RawColor(0x0C0B0A, 0x060504, 0x090807, 0x030201), 0},
      {"2^18 and more come through whole",
       {0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x08, 0xFF, 0xFF, 0x07, 0xE0, 0x93, 0x04},
       RawColor(300000, 0x80000, 0x7FFFF, 0x40000), 0},
  };
  auto sensor = MakeSensor();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetRegisters(Register::kProximityData, c.bytes);
    // Cleared so the log holds just the snapshot's one 14-byte read.
    m_chip->ClearTransfers();

    const auto snapshot = sensor->GetSnapshot();

    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->color, c.color);
    EXPECT_EQ(snapshot->proximity, c.proximity);
    EXPECT_THAT(m_chip->Transfers(), ElementsAre(ReadOf(Register::kProximityData, c.bytes)));
    // The same as the separate readings give.
    EXPECT_EQ(sensor->GetRawColor(), snapshot->color);
    EXPECT_EQ(sensor->GetProximity(), snapshot->proximity);
  }
}

TEST_F(SnapshotTest, ReadingsOfAChipThatMeasuresAgreeWithTheLightInput) {
  auto sensor = MakeSensor();
  // The order is red, green, blue, infrared. 524287 is the largest 19-bit count and 2047 the
  // largest 11-bit proximity, so the snapshot matches only if nothing is scaled or clipped on the
  // way.
  m_chip->SetRawCounts(300000, 1, 65536, 524287);
  m_chip->SetProximity(2047);

  const auto snapshot = sensor->GetSnapshot();

  ASSERT_TRUE(snapshot.has_value());
  EXPECT_EQ(snapshot->color, RawColor(300000, 1, 65536, 524287));
  EXPECT_EQ(snapshot->proximity, 2047u);
}

}  // namespace
}  // namespace zoven::testing
