// Readings from the bus: decoding, transfers, failures, colour arithmetic.

#include <cstdint>
#include <functional>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SensorTestSupport.h"

namespace zoven::testing {
namespace {

using ::testing::ElementsAre;
using RawColor = Tincta::RawColor;


using ReadingsTest = EmulatedSensorTest;

// The twelve bytes from kDataInfrared hold infrared, green, blue and red in that order, three
// bytes each, low byte first, and only the low four bits of each third byte count, giving 20 bits.
// In the third case the infrared bytes 0x01 0x02 0xF3 become 0x030201, since 0xF3 loses its top
// nibble. RawColor takes red first, so the red value built from bytes 9 to 11 comes first in each
// expected value.
TEST_F(ReadingsTest, ColourBlockDecodesInfraredGreenBlueRedLittleEndianTo20Bits) {
  const struct {
    const char* name;
    std::vector<uint8_t> block;
    RawColor expected;
  } cases[] = {
      {"one value per channel",
       {0x10, 0x27, 0x00, 0x20, 0x4E, 0x00, 0x30, 0x75, 0x00, 0x40, 0x9C, 0x00},
       RawColor(40000, 20000, 30000, 10000)},
      {"every bit of the low nibble of each third byte kept",
       {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C},
       RawColor(0x0C0B0A, 0x060504, 0x090807, 0x030201)},
      {"the top four bits of each third byte dropped",
       {0x01, 0x02, 0xF3, 0x04, 0x05, 0x16, 0x07, 0x08, 0x89, 0x0A, 0x0B, 0x4C},
       RawColor(0x0C0B0A, 0x060504, 0x090807, 0x030201)},
      {"all bits set", std::vector<uint8_t>(12, 0xFF),
       RawColor(1048575, 1048575, 1048575, 1048575)},
      {"2^18 and more come through whole",
       {0x00, 0x00, 0x04, 0x00, 0x00, 0x08, 0xFF, 0xFF, 0x07, 0xE0, 0x93, 0x04},
       RawColor(300000, 0x80000, 0x7FFFF, 0x40000)},
      {"only byte 9 set is red", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0}, RawColor(1, 0, 0, 0)},
      {"only byte 0 set is infrared", {0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       RawColor(0, 0, 0, 1)},
      {"high byte only, its top four bits dropped", {0, 0, 0x02, 0, 0, 0x03, 0, 0, 0x01, 0, 0, 0xFC},
       RawColor(0xC0000, 0x30000, 0x10000, 0x20000)},
  };
  // One sensor serves every case. Each case rewrites the registers and forgets the traffic, so the
  // check below sees only what GetRawColor did.
  auto sensor = MakeSensor();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetRegisters(Register::kDataInfrared, c.block);
    m_chip->ClearTransfers();
    EXPECT_EQ(sensor->GetRawColor(), c.expected);
    // The whole colour must come from a single twelve-byte read at kDataInfrared, not from one
    // read per channel.
    EXPECT_THAT(m_chip->Transfers(), ElementsAre(ReadOf(Register::kDataInfrared, c.block)));
  }
}

// Uses the same layout as the colour block's first three bytes: 0xFF 0xFF 0xFF is 0xFFFFFF, masked
// to 0xFFFFF, which is 1048575; 0x56 0x34 0x12 is 0x123456, masked to 0x23456.
TEST_F(ReadingsTest, InfraredIsOneThreeByteReadMaskedTo20Bits) {
  const struct {
    std::vector<uint8_t> bytes;
    double expected;
  } cases[] = {
      {{0xFF, 0xFF, 0xFF}, 1048575.0},
      {{0x0A, 0x0B, 0x0C}, 0x0C0B0A},
      {{0xE0, 0x93, 0x04}, 300000.0},
      {{0x56, 0x34, 0x12}, 0x23456},
      {{0x10, 0x27, 0x00}, 10000.0},
  };
  auto sensor = MakeSensor();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    SetRegisters(Register::kDataInfrared, c.bytes);
    m_chip->ClearTransfers();
    // GetIR returns a double, and exact equality works because every 20-bit count is exactly
    // representable as a double.
    EXPECT_EQ(sensor->GetIR(), c.expected);
    EXPECT_THAT(m_chip->Transfers(), ElementsAre(ReadOf(Register::kDataInfrared, c.bytes)));
  }
}

// Takes two bytes, low byte first, and keeps the low 11 bits: 0x34 0x12 is 0x1234, masked to
// 0x234, and 0x00 0x08 is 0x800, whose only set bit is dropped, giving 0.
TEST_F(ReadingsTest, ProximityIsOneTwoByteReadMaskedTo11Bits) {
  const struct {
    std::vector<uint8_t> bytes;
    uint32_t expected;
  } cases[] = {
      {{0xFF, 0xFF}, 2047},
      {{0x34, 0x12}, 0x234},
      {{0x00, 0x08}, 0},
      {{0xFF, 0x07}, 2047},
  };
  auto sensor = MakeSensor();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    SetRegisters(Register::kProximityData, c.bytes);
    m_chip->ClearTransfers();
    EXPECT_EQ(sensor->GetProximity(), c.expected);
    EXPECT_THAT(m_chip->Transfers(), ElementsAre(ReadOf(Register::kProximityData, c.bytes)));
  }
}

// The chip holds nonzero counts and a status of 0xFF, so any zero, nullopt or false seen here can
// only come from the failed read, not from the data.
TEST_F(ReadingsTest, EveryReadingGivesZeroWhenItsReadFails) {
  auto sensor = MakeSensor();
  m_chip->SetRawCounts(40000, 20000, 30000, 10000);
  m_chip->SetProximity(1500);
  m_chip->SetRegister(Reg(Register::kMainStatus), 0xFF);

  const frc::Color black(0.0, 0.0, 0.0);
  const struct {
    const char* name;
    std::function<void()> check;
  } readings[] = {
      {"GetRawColor", [&] { EXPECT_EQ(sensor->GetRawColor(), RawColor(0, 0, 0, 0)); }},
      {"GetColor", [&] { EXPECT_EQ(sensor->GetColor(), black); }},
      {"GetCIEColor",
       [&] {
         const CIEColor xyz = sensor->GetCIEColor();
         EXPECT_EQ(xyz.GetX(), 0.0);
         EXPECT_EQ(xyz.GetY(), 0.0);
         EXPECT_EQ(xyz.GetZ(), 0.0);
       }},
      {"GetIR", [&] { EXPECT_EQ(sensor->GetIR(), 0.0); }},
      {"GetProximity", [&] { EXPECT_EQ(sensor->GetProximity(), 0u); }},
      {"GetSnapshot", [&] { EXPECT_EQ(sensor->GetSnapshot(), std::nullopt); }},
      {"HasReset", [&] { EXPECT_FALSE(sensor->HasReset()); }},
  };
  // A failed read either leaves the buffer untouched or fills it with garbage. The driver must
  // give the same result in both cases, so it cannot be using the buffer after a failure.
  for (const auto fill : {emulator::FailedReadFill::kNothing, emulator::FailedReadFill::kGarbage}) {
    SCOPED_TRACE(fill == emulator::FailedReadFill::kNothing ? "stores nothing" : "leaves garbage");
    m_chip->SetFailedReadFill(fill);
    for (const auto& reading : readings) {
      SCOPED_TRACE(reading.name);
      m_chip->ClearTransfers();
      m_chip->FailNextTransfers(1);
      reading.check();
      const auto traffic = m_chip->Transfers();
      // Each reading makes exactly one transfer, and that transfer failed, so the driver does not
      // retry. ASSERT keeps traffic[0] from indexing an empty vector.
      ASSERT_EQ(traffic.size(), 1u);
      EXPECT_TRUE(traffic[0].failed);
    }
  }
}

// Each of red, green and blue is divided by their sum, with infrared left out. So 100, 100, 100
// gives a third each whatever the infrared count, and 500, 0, 0 gives pure red.
TEST_F(ReadingsTest, ColourIsQuantisedShareOfTheSum) {
  const struct {
    const char* name;
    uint32_t red, green, blue, ir;
    frc::Color expected;
  } cases[] = {
      {"grey", 100, 100, 100, 0, frc::Color(1.0 / 3, 1.0 / 3, 1.0 / 3)},
      {"red only", 500, 0, 0, 0, frc::Color(1.0, 0.0, 0.0)},
      {"infrared takes no part", 100, 100, 100, 262143, frc::Color(1.0 / 3, 1.0 / 3, 1.0 / 3)},
      // Darkness is frc::Color(0.0, 0.0, 0.0) (up to 2023 1/8192 in each
      // component), not a 0/0.
      {"darkness", 0, 0, 0, 5000, frc::Color(0.0, 0.0, 0.0)},
  };
  auto sensor = MakeSensor();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_chip->SetRawCounts(c.red, c.green, c.blue, c.ir);
    const frc::Color color = sensor->GetColor();
    EXPECT_EQ(color, c.expected);
  }
}

// The mapping is linear in red, green and blue. The blue-only row shows the blue column scaled by
// 1000, its negative X and Y are passed on without clamping, and zero counts give zero.
TEST_F(ReadingsTest, CIEColorMapsRawCountsThroughTheMatrix) {
  const struct {
    const char* name;
    uint32_t red, green, blue, ir;
    double x, y, z;
  } cases[] = {
      {"grey", 1000, 1000, 1000, 0, 252.615458, 237.355529, 319.140475},
      {"blue only: negative components pass", 0, 0, 1000, 0, -84.950826, -71.569905, 340.24948},
      {"infrared takes no part", 1000, 1000, 1000, 262143, 252.615458, 237.355529, 319.140475},
      {"darkness", 0, 0, 0, 0, 0.0, 0.0, 0.0},
  };
  auto sensor = MakeSensor();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_chip->SetRawCounts(c.red, c.green, c.blue, c.ir);
    // The same mapping from the bus and from counts in hand.
    for (const CIEColor& xyz :
         {sensor->GetCIEColor(), Tincta::ToCIEColor(RawColor(c.red, c.green, c.blue, c.ir))}) {
      // A tolerance of 5e-7 is half a unit in the sixth decimal place, which is the precision of
      // the expected values.
      EXPECT_NEAR(xyz.GetX(), c.x, 5e-7);
      EXPECT_NEAR(xyz.GetY(), c.y, 5e-7);
      EXPECT_NEAR(xyz.GetZ(), c.z, 5e-7);
    }
  }
}

TEST_F(ReadingsTest, CIEColorIsExactToTheLastBit) {
  // Counts for which every row's sum depends on its order: (red + green
  // products) + blue product gives these values, computed independently in
  // IEEE doubles; any other order, or another digit in the matrix, changes
  // the last bits.
  auto sensor = MakeSensor();
  m_chip->SetRawCounts(203776, 23232, 48129, 0);
  const CIEColor xyz = sensor->GetCIEColor();
  // Hexadecimal floating literals name each double exactly, so this equality test fails on any
  // difference in the last bit.
  EXPECT_EQ(xyz.GetX(), 0x1.84c1d1d374cb7p+13);
  EXPECT_EQ(xyz.GetY(), -0x1.c70df751a086ap+10);
  EXPECT_EQ(xyz.GetZ(), -0x1.0d0c71b763948p+10);
}

}  // namespace
}  // namespace zoven::testing
