// Readings in simulation mode, through the simulator's view of the device.

#include <cmath>
#include <cstdint>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SensorTestSupport.h"

namespace zoven::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using RawColor = Tincta::RawColor;

// A simulated sensor with a chip attached too, so that any bus traffic shows.
class SimulationTest : public EmulatedSensorTest {
 protected:
  // Simulated devices are switched on after the base setup and before any test calls MakeSensor,
  // so every sensor a test makes is created while they are on.
  void SetUp() override {
    EmulatedSensorTest::SetUp();
    standin::SetSimDevicesEnabled(true);
  }

  void TearDown() override {
    // Resets the refused value name that WithoutAProximityValueProximityComesFromTheBus sets,
    // before the base teardown runs, so a refusal does not carry into later tests.
    standin::SetRefusedSimValueName("");
    EmulatedSensorTest::TearDown();
  }

  // A missing value fails through ASSERT_TRUE, which in a helper returns only from the helper; the
  // calling test goes on, and its later expectations still report.
  void Set(const char* name, double value) {
    const hal::SimDouble simulated = SimulatedSensor(kPort).GetDouble(name);
    ASSERT_TRUE(simulated) << name;
    hal::SimDouble(simulated).Set(value);
  }
};

TEST_F(SimulationTest, ReadingsComeFromTheSimulatedValues) {
  auto sensor = MakeSensor();
  Set(Tincta::kSimRedName, 300.0);
  Set(Tincta::kSimGreenName, 200.0);
  Set(Tincta::kSimBlueName, 100.0);
  Set(Tincta::kSimIRName, 12.75);
  Set(Tincta::kSimProximityName, 1999.9);

  // Each count is its simulated double truncated toward zero, so 12.75 gives an infrared count of
  // 12.
  EXPECT_EQ(sensor->GetRawColor(), RawColor(300, 200, 100, 12));
  EXPECT_EQ(sensor->GetIR(), 12.75);  // the fraction is kept here only
  // 1999.9 truncates to 1999, as the colour channels do.
  EXPECT_EQ(sensor->GetProximity(), 1999u);
  // The normalized colour divides each channel by their sum, 300 + 200 + 100 = 600, giving 0.5,
  // 1/3 and 1/6.
  EXPECT_EQ(sensor->GetColor(), frc::Color(0.5, 1.0 / 3.0, 1.0 / 6.0));
  const CIEColor xyz = sensor->GetCIEColor();
  // X is a weighted sum of the raw red, green and blue counts: 14.4338541 + 57.8906874 - 8.4950826
  // = 63.8294589.
  EXPECT_NEAR(xyz.GetX(), 0.048112847 * 300 + 0.289453437 * 200 - 0.084950826 * 100, 1e-9);
  const auto snapshot = sensor->GetSnapshot();
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_EQ(snapshot->color, RawColor(300, 200, 100, 12));
  EXPECT_EQ(snapshot->proximity, 1999u);
  EXPECT_FALSE(sensor->HasReset());

  // Every reading above came from the simulated values, so the attached chip saw no transfer.
  EXPECT_THAT(m_chip->Transfers(), IsEmpty());
}

TEST_F(SimulationTest, CountsSaturateWhereTheDoubleDoesNotFit) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // A double converts by truncation toward zero. Anything below zero, and NaN, gives 0. Anything
  // from 4294967295 up, infinity included, gives the uint32_t maximum. So 100.9 gives 100 and
  // 4294967295.75 stays at 4294967295.
  const struct {
    double value;
    uint32_t count;
  } cases[] = {
      {100.9, 100},
      {0.99, 0},
      {-0.5, 0},
      {-1.0, 0},
      {-kInf, 0},
      {std::nan(""), 0},
      {4294967295.0, 4294967295u},
      {4294967295.75, 4294967295u},
      {4294967296.0, 4294967295u},
      {1e300, 4294967295u},
      {kInf, 4294967295u},
  };
  auto sensor = MakeSensor();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // All five values get the same double, so every channel and proximity are checked in one pass.
    for (const char* name : {Tincta::kSimRedName, Tincta::kSimGreenName, Tincta::kSimBlueName,
                             Tincta::kSimIRName, Tincta::kSimProximityName}) {
      Set(name, c.value);
    }
    EXPECT_EQ(sensor->GetRawColor(), RawColor(c.count, c.count, c.count, c.count));
    // Proximity saturates at the uint32_t maximum as well, not at a chip resolution.
    EXPECT_EQ(sensor->GetProximity(), c.count);
    const auto snapshot = sensor->GetSnapshot();
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->color, RawColor(c.count, c.count, c.count, c.count));
    EXPECT_EQ(snapshot->proximity, c.count);
  }
  EXPECT_THAT(m_chip->Transfers(), IsEmpty());
}

TEST_F(SimulationTest, ValuesBelowOneAreDarkness) {
  auto sensor = MakeSensor();
  // 0.9, 0.5 and 0.1 all truncate to 0 counts, and with a zero total the expected colour is all
  // zeros.
  Set(Tincta::kSimRedName, 0.9);
  Set(Tincta::kSimGreenName, 0.5);
  Set(Tincta::kSimBlueName, 0.1);
  EXPECT_EQ(sensor->GetColor(), frc::Color(0.0, 0.0, 0.0));
}

TEST_F(SimulationTest, WithoutAProximityValueProximityComesFromTheBus) {
  // The refusal must come before MakeSensor, so the simulated device is created without a
  // proximity value, as the next two assertions confirm.
  standin::SetRefusedSimValueName(Tincta::kSimProximityName);
  auto sensor = MakeSensor();
  ASSERT_TRUE(SimulatedSensor(kPort));
  ASSERT_FALSE(SimulatedSensor(kPort).GetDouble(Tincta::kSimProximityName));
  // Proximity is enabled at 11 bits, so the chip reports 1234 whole instead of clipped to a lower
  // resolution.
  m_chip->SetRegister(Reg(Register::kMainControl), Tincta::kMainControlProximityEnable);
  m_chip->SetRegister(Reg(Register::kProximitySensorRate),
                      static_cast<uint8_t>(Tincta::ProximityResolution::k11bit));
  m_chip->SetProximity(1234);
  // Cleared so the log holds only the sensor's own reads below.
  m_chip->ClearTransfers();
  Set(Tincta::kSimRedName, 7.0);

  EXPECT_EQ(sensor->GetProximity(), 1234u);
  EXPECT_EQ(sensor->GetRawColor(), RawColor(7, 0, 0, 0));
  EXPECT_EQ(sensor->GetIR(), 0.0);
  const auto snapshot = sensor->GetSnapshot();
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_EQ(snapshot->color, RawColor(7, 0, 0, 0));
  EXPECT_EQ(snapshot->proximity, 1234u);
  // One two-byte proximity read for GetProximity and one for GetSnapshot, with 0xD2 0x04 being
  // 1234 little-endian; the colour readings and GetIR add no transfer.
  EXPECT_THAT(m_chip->Transfers(), ElementsAre(ReadOf(Register::kProximityData, {0xD2, 0x04}),
                                               ReadOf(Register::kProximityData, {0xD2, 0x04})));

  // The snapshot tells a failed proximity read apart from nothing near.
  m_chip->FailNextTransfers(1);
  // One failed transfer makes the snapshot empty instead of reporting a proximity of 0.
  EXPECT_EQ(sensor->GetSnapshot(), std::nullopt);
}

}  // namespace
}  // namespace zoven::testing
