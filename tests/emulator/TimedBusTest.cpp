// The bus-time model: wire times, pass-through and the traffic count.

#include <chrono>
#include <cstdint>
#include <memory>

#include <gtest/gtest.h>
#include <standin/Ports.h>
#include <zoven/emulator/I2CMuxEmulator.h>
#include <zoven/emulator/SensorEmulator.h>
#include <zoven/emulator/TimedBus.h>

namespace zoven::emulator {
namespace {

using namespace std::chrono_literals;

TEST(TimedBusTest, WireTimeIsThirtyPlusNineCyclesPerByte) {
  const struct {
    int bytes;
    BusSpeed speed;
    std::chrono::nanoseconds time;
  } cases[] = {
      {1, BusSpeed::k100kHz, 390us},      // a configuration write
      {12, BusSpeed::k100kHz, 1380us},    // the colour block
      {12, BusSpeed::k400kHz, 345us},
      {15, BusSpeed::k400kHz, 412500ns},  // status, proximity and colour
      {3, BusSpeed::k400kHz, 142500ns},   // infrared
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(WireTime(c.bytes, c.speed), c.time);
  }
  // Colour, infrared and proximity read one by one, at 400 kHz.
  EXPECT_EQ(WireTime(12, BusSpeed::k400kHz) + WireTime(3, BusSpeed::k400kHz) +
                WireTime(2, BusSpeed::k400kHz),
            607500ns);
}

TEST(TimedBusTest, PassesTransfersOnAndCountsThem) {
  auto chip = std::make_shared<SensorEmulator>();
  TimedBus bus(chip, BusSpeed::k400kHz);
  chip->ClearFaults();

  uint8_t id = 0;
  EXPECT_FALSE(bus.Read(0x06, 1, &id));
  EXPECT_EQ(id, Tincta::kExpectedDeviceID);
  EXPECT_FALSE(bus.Write(0x05, 0x02));
  EXPECT_EQ(chip->GetRegister(0x05), 0x02);
  chip->SetAbsent(true);
  EXPECT_TRUE(bus.Read(0x06, 1, &id)) << "a failure passes through";

  const TimedBus::Statistics stats = bus.GetStatistics();
  EXPECT_EQ(stats.transfers, 3u);
  EXPECT_EQ(stats.busy, WireTime(1, BusSpeed::k400kHz) * 3);
  bus.ResetStatistics();
  EXPECT_EQ(bus.GetStatistics().transfers, 0u);
}

// A multiplexer's control byte has no register byte and no repeated start:
// start, address, the byte and stop.
TEST(TimedBusTest, PlainTransfersPassOnAndTakeTheirShorterWireTime) {
  EXPECT_EQ(PlainWireTime(1, BusSpeed::k400kHz), 50us);
  EXPECT_EQ(PlainWireTime(1, BusSpeed::k100kHz), 200us);

  auto mux = I2CMuxEmulator::Attach(standin::kPorts[0].port);
  TimedBus bus(mux, BusSpeed::k400kHz);
  const uint8_t mask = 0x24;
  EXPECT_FALSE(bus.WriteBytes(&mask, 1));
  uint8_t back = 0;
  EXPECT_FALSE(bus.ReadBytes(1, &back));
  EXPECT_EQ(back, mask);
  const TimedBus::Statistics stats = bus.GetStatistics();
  EXPECT_EQ(stats.transfers, 2u);
  EXPECT_EQ(stats.busy, PlainWireTime(1, BusSpeed::k400kHz) * 2);
  mux->Detach();
}

}  // namespace
}  // namespace zoven::emulator
