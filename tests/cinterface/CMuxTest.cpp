// Sensors behind a multiplexer through the C interface: refusals with no
// traffic, and three sensors on one switch, each with its own reader, each
// reading its own chip.

#include <cstdint>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zoven/TinctaC.h>

#include "MuxTestSupport.h"

namespace zoven::testing {
namespace {

using ::testing::IsEmpty;

class CMuxTest : public EmulatedMuxTest {};

// Each refusal, whether a wrong address, port 2, null output, out-of-range channel or null
// multiplexer, must happen before any bus traffic. The switch's log stays empty even across
// creating and destroying a valid multiplexer.
TEST_F(CMuxTest, RefusesAddressesChannelsAndMissingArgumentsWithoutTraffic) {
  ZovenI2CMux* mux = nullptr;
  for (const int32_t address : {0x6F, 0x78, 0x52, -1}) {
    EXPECT_EQ(ZovenI2CMux_Create(static_cast<int32_t>(kPort), address, &mux),
              ZOVEN_INVALID_ARGUMENT)
        << address;
  }
  EXPECT_EQ(ZovenI2CMux_Create(2, 0x70, &mux), ZOVEN_INVALID_ARGUMENT);
  EXPECT_EQ(ZovenI2CMux_Create(static_cast<int32_t>(kPort), 0x70, nullptr), ZOVEN_INVALID_ARGUMENT);
  EXPECT_EQ(mux, nullptr);
  ASSERT_EQ(ZovenI2CMux_Create(static_cast<int32_t>(kPort), ZOVEN_MUX_DEFAULT_ADDRESS, &mux),
            ZOVEN_OK);
  ZovenTincta* sensor = nullptr;
  // ZOVEN_MUX_CHANNEL_COUNT is one past the last channel, so it is refused with -1 and 255.
  for (const int32_t channel : {-1, ZOVEN_MUX_CHANNEL_COUNT, 255}) {
    EXPECT_EQ(ZovenTincta_CreateOnMux(mux, channel, &sensor), ZOVEN_INVALID_ARGUMENT) << channel;
  }
  EXPECT_EQ(ZovenTincta_CreateOnMux(nullptr, 1, &sensor), ZOVEN_INVALID_ARGUMENT);
  EXPECT_EQ(ZovenTincta_CreateOnMux(mux, 1, nullptr), ZOVEN_INVALID_ARGUMENT);
  EXPECT_EQ(sensor, nullptr);
  ZovenI2CMux_Destroy(mux);
  ZovenI2CMux_Destroy(nullptr);
  EXPECT_THAT(m_switch->Transfers(), IsEmpty());
}

// Three sensors share one switch, each read by its own background reader. Each reading must match
// only its own chip's light and proximity, and the switch emulator must record no conflicts.
TEST_F(CMuxTest, ThreeSensorsWithTheirOwnReadersReadTheirOwnChips) {
  ZovenI2CMux* mux = nullptr;
  ASSERT_EQ(ZovenI2CMux_Create(static_cast<int32_t>(kPort), 0x70, &mux), ZOVEN_OK);
  std::vector<ZovenTincta*> sensors;
  std::vector<ZovenTinctaReader*> readers;
  for (const MuxedChip& c : kMuxedChips) {
    ZovenTincta* sensor = nullptr;
    ASSERT_EQ(ZovenTincta_CreateOnMux(mux, c.channel, &sensor), ZOVEN_OK);
    sensors.push_back(sensor);
  }
  // The sensors keep the multiplexer: the handle may go first.
  ZovenI2CMux_Destroy(mux);
  for (std::size_t i = 0; i < sensors.size(); ++i) {
    ZovenTinctaReader* reader = nullptr;
    ASSERT_EQ(ZovenTinctaReader_CreateFor(sensors[i], &reader), ZOVEN_OK);
    readers.push_back(reader);
    // The chips measured when their light was set, after the sensors' start-up.
    m_chips[i]->SetRawCounts(kMuxedChips[i].light.red, kMuxedChips[i].light.green,
                             kMuxedChips[i].light.blue, kMuxedChips[i].light.ir);
  }
  for (std::size_t i = 0; i < readers.size(); ++i) {
    SCOPED_TRACE(i);
    ZovenReading reading{};
    ASSERT_EQ(ZovenTinctaReader_GetReading(readers[i], &reading), ZOVEN_OK);
    // Waits poll by poll until a measurement arrives, as in the single-sensor reader test.
    while (reading.sequence == 0) {
      int32_t reached = 0;
      ASSERT_EQ(ZovenTinctaReader_WaitForPolls(readers[i], reading.polls + 1, INT64_MAX, &reached),
                ZOVEN_OK);
      ASSERT_EQ(ZovenTinctaReader_GetReading(readers[i], &reading), ZOVEN_OK);
    }
    EXPECT_EQ(Tincta::RawColor(reading.raw.red, reading.raw.green, reading.raw.blue,
                               reading.raw.ir),
              kMuxedChips[i].light);
    EXPECT_EQ(reading.proximity, kMuxedChips[i].proximity);
  }
  // Readers go before the sensors they read.
  for (ZovenTinctaReader* reader : readers) {
    ZovenTinctaReader_Destroy(reader);
  }
  for (ZovenTincta* sensor : sensors) {
    ZovenTincta_Destroy(sensor);
  }
  // Checked after all handles are gone, so it covers every transfer the readers made.
  EXPECT_EQ(m_switch->Conflicts(), 0u);
}

}  // namespace
}  // namespace zoven::testing
