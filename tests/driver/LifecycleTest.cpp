// Construction traffic in each mode, HasReset, destruction and ports.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SensorTestSupport.h"

namespace zoven::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kNotFound = "Could not find ZOVEN color sensor";
constexpr const char* kUnknown = "Unknown device found with same I2C address as ZOVEN color sensor";
// The texts are the driver station's record of this sensor: the shared
// constants must say exactly these words.
static_assert(std::string_view(Tincta::kNotFoundMessage) == kNotFound &&
              std::string_view(Tincta::kUnknownDeviceMessage) == kUnknown);

// The object is the sole owner of its channel and simulated device: a copy or
// a move would leave two owners, or a device freed while still in use.
static_assert(!std::is_copy_constructible_v<Tincta> && !std::is_copy_assignable_v<Tincta>);
static_assert(!std::is_move_constructible_v<Tincta> && !std::is_move_assignable_v<Tincta>);

// Codes are int-sized, so that any int a program casts to one converts with
// defined behaviour and its low byte reaches the register.
template <typename... Enums>
constexpr bool AllIntSized = (std::is_same_v<std::underlying_type_t<Enums>, int> && ...);
// The fold is true only if every listed enum has int as its exact underlying type. An enum based
// on unsigned or char stops the build here.
static_assert(AllIntSized<Tincta::Register, Tincta::GainFactor, Tincta::LEDPulseFrequency,
                          Tincta::LEDCurrent, Tincta::ProximityResolution,
                          Tincta::ProximityMeasurementRate, Tincta::ColorResolution,
                          Tincta::ColorMeasurementRate>);

using LifecycleTest = EmulatedSensorTest;

// One value as the simulated device lists it. Only v_double is kept, which is meaningful for
// HAL_DOUBLE, the type every expected entry has.
struct SimValueSeen {
  std::string name;
  bool readonly;
  HAL_Type type;
  double value;
  bool operator==(const SimValueSeen& o) const {
    return name == o.name && readonly == o.readonly && type == o.type && value == o.value;
  }
};

// Lets gtest print a SimValueSeen readably when the comparison at 512 fails.
void PrintTo(const SimValueSeen& v, std::ostream* os) {
  *os << v.name << (v.readonly ? " readonly" : "") << " type " << v.type << " value " << v.value;
}

TEST_F(LifecycleTest, SimulationCreatesFiveValuesInOrderAndTouchesNoBus) {
  standin::SetSimDevicesEnabled(true);
  Tincta sensor(kPort);

  // Simulators find the device and its values by these texts, so they are
  // spelled out here rather than taken from the class.
  const frc::sim::SimDeviceSim device("ZOVEN Tincta", static_cast<int>(kPort), 0x52);
  ASSERT_TRUE(device);
  std::vector<SimValueSeen> seen;
  // Values are gathered in the order the device gives them, and the whole vector is compared at
  // 512, so a different order fails.
  device.EnumerateValues(
      [&](const char* name, HAL_SimValueHandle, bool readonly, const HAL_Value& value) {
        seen.push_back({name, readonly, value.type, value.data.v_double});
      });
  const std::vector<SimValueSeen> expected = {
      {"Red", false, HAL_DOUBLE, 0.0},  {"Green", false, HAL_DOUBLE, 0.0},
      {"Blue", false, HAL_DOUBLE, 0.0}, {"IR", false, HAL_DOUBLE, 0.0},
      {"Proximity", false, HAL_DOUBLE, 0.0},
  };
  EXPECT_EQ(seen, expected);

  // In simulation HasReset is false without a status read: the transfer log stays empty and
  // nothing is reported.
  EXPECT_FALSE(sensor.HasReset());
  EXPECT_THAT(m_chip->Transfers(), IsEmpty());
  EXPECT_THAT(standin::GetDriverStationReports(), IsEmpty());
}

struct HardwareConstruction {
  const char* name;
  std::function<void(SensorEmulator&)> arrange;
  std::vector<std::string> reports;
  std::vector<TransferRecord> traffic;
};

TEST_F(LifecycleTest, HardwareConstructionTraffic) {
  // The traffic on our chip: an identity read returning 0xC2, the start-up writes, then one status
  // read returning 0x20, whose bit five is the reset flag.
  std::vector<TransferRecord> configured = {ReadOf(Register::kDeviceID, {0xC2})};
  for (const TransferRecord& write : StartupTransfers()) {
    configured.push_back(write);
  }
  configured.push_back(ReadOf(Register::kMainStatus, {0x20}));
  std::vector<TransferRecord> writesFailing = configured;
  // Marks every record except the first (the identity read) and the last (the status read) as
  // failed. With N start-up writes that is indices 1 through N.
  for (std::size_t i = 1; i + 1 < writesFailing.size(); ++i) {
    writesFailing[i].failed = true;
  }
  // A failed identity read that left 0xA5 in the buffer. The driver must still report "not found"
  // and must not treat the garbage as an identity.
  TransferRecord garbageRead = FailedReadOf(Register::kDeviceID, 1);
  garbageRead.bytes = {0xA5};

  const HardwareConstruction cases[] = {
      {"no device", [](SensorEmulator& chip) { chip.SetAbsent(true); }, {kNotFound},
       {FailedReadOf(Register::kDeviceID, 1)}},
      {"no device, the failed read leaves garbage",
       [](SensorEmulator& chip) {
         chip.SetAbsent(true);
         chip.SetFailedReadFill(emulator::FailedReadFill::kGarbage);
       },
       {kNotFound},
       {garbageRead}},
      {"identity 0xC3", [](SensorEmulator& chip) { chip.SetDeviceId(0xC3); }, {kUnknown},
       {ReadOf(Register::kDeviceID, {0xC3})}},
      {"identity 0x00 from a read that succeeds",
       [](SensorEmulator& chip) { chip.SetDeviceId(0x00); }, {kUnknown},
       {ReadOf(Register::kDeviceID, {0x00})}},
      {"our chip", [](SensorEmulator&) {}, {}, configured},
      {"our chip, every write failing: all still issued, nothing reported",
       [](SensorEmulator& chip) { chip.SetFailWrites(true); }, {}, writesFailing},
  };
  // Each case starts from a power-on-reset chip with no faults, recorded traffic or reports. The
  // case's own arrange runs last, so the faults it sets survive into construction.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_chip->ClearFaults();
    m_chip->PowerOnReset();
    m_chip->ClearTransfers();
    standin::ClearDriverStationReports();
    c.arrange(*m_chip);

    // The sensor lives only for this iteration, so each case constructs one afresh.
    Tincta sensor(kPort);

    EXPECT_EQ(standin::GetDriverStationReports(), c.reports);
    // Each report, not only the first, must be flagged as an error.
    for (const standin::DriverStationReport& report : standin::GetDriverStationReportRecords()) {
      EXPECT_TRUE(report.isError) << report.text << ": a sensor not found is an error";
    }
    EXPECT_EQ(m_chip->Transfers(), c.traffic);
  }
}

TEST_F(LifecycleTest, ConstructionOnOurChipLeavesTheDefaultConfiguration) {
  Tincta sensor(kPort);
  // Registers 0 to 5 after construction. The bytes 0x1E, 0x20, 0x1C, 0x12 and 0x01 match those the
  // default cases in the configuration tests write.
  const uint8_t expected[] = {0x07, 0x1E, 0x20, 0x1C, 0x12, 0x01};
  for (int reg = 0; reg < 6; ++reg) {
    EXPECT_EQ(m_chip->GetRegister(reg), expected[reg]) << "register " << reg;
  }
}

// Only bit five (0x20) decides the result. 0xDF has every other bit set and gives false; 0x20
// alone gives true. Each call must make exactly one status read.
TEST_F(LifecycleTest, HasResetReadsBitFiveOfTheStatus) {
  auto sensor = MakeSensor();
  const struct {
    uint8_t status;
    bool reset;
  } cases[] = {{0x20, true}, {0xFF, true}, {0xDF, false}, {0x00, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "status 0x" << std::hex << int{c.status});
    m_chip->SetRegister(Reg(Register::kMainStatus), c.status);
    m_chip->ClearTransfers();
    EXPECT_EQ(sensor->HasReset(), c.reset);
    EXPECT_THAT(m_chip->Transfers(), ElementsAre(ReadOf(Register::kMainStatus, {c.status})));
  }
}

// Bits zero to five map one by one to the one-bit fields. Bits six and seven together form the
// two-bit reserved field: 0x40 gives 1, 0x80 gives 2, and 0xDF or 0xFF give 3.
TEST(MainStatusTest, DecodesEachFieldFromItsBit) {
  const struct {
    uint8_t byte;
    int proximityDataReady, proximityInterrupt, proximityLogicState, lightDataReady,
        lightInterrupt, resetFlag, reserved;
  } cases[] = {
      {0x00, 0, 0, 0, 0, 0, 0, 0}, {0x01, 1, 0, 0, 0, 0, 0, 0}, {0x02, 0, 1, 0, 0, 0, 0, 0},
      {0x04, 0, 0, 1, 0, 0, 0, 0}, {0x08, 0, 0, 0, 1, 0, 0, 0}, {0x10, 0, 0, 0, 0, 1, 0, 0},
      {0x20, 0, 0, 0, 0, 0, 1, 0}, {0x40, 0, 0, 0, 0, 0, 0, 1}, {0x80, 0, 0, 0, 0, 0, 0, 2},
      {0xDF, 1, 1, 1, 1, 1, 0, 3}, {0xFF, 1, 1, 1, 1, 1, 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "status 0x" << std::hex << int{c.byte});
    const Tincta::MainStatus status = Tincta::DecodeStatus(c.byte);
    EXPECT_EQ(status.proximityDataReady, c.proximityDataReady);
    EXPECT_EQ(status.proximityInterrupt, c.proximityInterrupt);
    EXPECT_EQ(status.proximityLogicState, c.proximityLogicState);
    EXPECT_EQ(status.lightDataReady, c.lightDataReady);
    EXPECT_EQ(status.lightInterrupt, c.lightInterrupt);
    EXPECT_EQ(status.resetFlag, c.resetFlag);
    EXPECT_EQ(status.reserved, c.reserved);
  }
}

TEST_F(LifecycleTest, HasResetSeesAResetMidRunOnce) {
  auto sensor = MakeSensor();
  EXPECT_FALSE(sensor->HasReset());

  // The emulated power-on reset sets the status flag that the next HasReset reads.
  m_chip->PowerOnReset();
  EXPECT_TRUE(sensor->HasReset());
  // The chip clears its flag when the status is read, and the driver keeps no memory.
  EXPECT_FALSE(sensor->HasReset());
}

TEST_F(LifecycleTest, HasResetIsFalseWhenTheStatusReadFails) {
  auto sensor = MakeSensor();
  // Both fills are tried, and FailNextTransfers is armed again in each pass, so only that pass's
  // single status read fails. The flag is then set in the register, yet the result must be false.
  for (const auto fill : {emulator::FailedReadFill::kNothing, emulator::FailedReadFill::kGarbage}) {
    SCOPED_TRACE(fill == emulator::FailedReadFill::kNothing ? "stores nothing" : "leaves garbage");
    m_chip->SetRegister(Reg(Register::kMainStatus), 0x20);
    m_chip->SetFailedReadFill(fill);
    m_chip->FailNextTransfers(1);
    EXPECT_FALSE(sensor->HasReset());
  }
}

TEST_F(LifecycleTest, DestructionReleasesTheSimulatedDeviceOnce) {
  standin::SetSimDevicesEnabled(true);
  // Counts the live simulated devices that carry the sensor's name.
  const auto liveDevices = [] {
    int count = 0;
    frc::sim::SimDeviceSim::EnumerateDevices(Tincta::kSimDeviceName,
                                             [&](const char*, HAL_SimDeviceHandle) { ++count; });
    return count;
  };
  {
    Tincta sensor(kPort);
    EXPECT_EQ(liveDevices(), 1);
  }
  EXPECT_EQ(liveDevices(), 0);
  // No device remains for the port once the sensor is destroyed.
  EXPECT_FALSE(SimulatedSensor(kPort));

  // The name is free again: a new sensor gets a device of its own.
  Tincta again(kPort);
  EXPECT_TRUE(SimulatedSensor(kPort));
  EXPECT_THAT(m_chip->Transfers(), IsEmpty());
}

TEST_F(LifecycleTest, HardwareModeReleasesNoSimulatedDevice) {
  standin::SetSimDevicesEnabled(true);
  // A device already holding the sensor's name makes the platform refuse the
  // sensor one, so it runs in hardware mode.
  hal::SimDevice occupant(Tincta::kSimDeviceName, static_cast<int>(kPort), Tincta::kAddress);
  // In hardware mode the sensor must send traffic, and its destruction must leave the occupant's
  // device in place with the same handle.
  ASSERT_TRUE(occupant);
  {
    Tincta sensor(kPort);
    EXPECT_FALSE(m_chip->Transfers().empty());
  }
  const frc::sim::SimDeviceSim device = SimulatedSensor(kPort);
  ASSERT_TRUE(device);
  EXPECT_EQ(static_cast<HAL_SimDeviceHandle>(device), static_cast<HAL_SimDeviceHandle>(occupant));
}

TEST_F(LifecycleTest, SensorsOnTwoPortsInSimulationHaveTheirOwnDevices) {
  standin::SetSimDevicesEnabled(true);
  Tincta onboard(frc::I2C::kOnboard);
  Tincta mxp(frc::I2C::kMXP);

  const frc::sim::SimDeviceSim onboardSim = SimulatedSensor(frc::I2C::kOnboard);
  const frc::sim::SimDeviceSim mxpSim = SimulatedSensor(frc::I2C::kMXP);
  ASSERT_TRUE(onboardSim);
  ASSERT_TRUE(mxpSim);
  EXPECT_NE(static_cast<HAL_SimDeviceHandle>(onboardSim), static_cast<HAL_SimDeviceHandle>(mxpSim));

  // The simulated value 42.0 comes back as the raw count 42, and only through the MXP sensor.
  mxpSim.GetDouble(Tincta::kSimRedName).Set(42.0);
  EXPECT_EQ(onboard.GetRawColor().red, 0u);
  EXPECT_EQ(mxp.GetRawColor().red, 42u);
}

TEST_F(LifecycleTest, SensorsOnTwoPortsInHardwareTalkToTheirOwnChips) {
  // A second emulated chip on MXP with an unknown identity. It gets only the identity read, and
  // the driver station receives one "unknown device" report.
  const auto other = SensorEmulator::Attach(frc::I2C::kMXP);
  other->SetDeviceId(0xC3);

  Tincta onboard(frc::I2C::kOnboard);
  Tincta mxp(frc::I2C::kMXP);

  // The onboard chip sees the identity read, every start-up write, then the status read.
  EXPECT_EQ(m_chip->Transfers().size(), kStartupWriteCount + 2) << "identity, start-up, status";
  EXPECT_THAT(other->Transfers(), ElementsAre(ReadOf(Register::kDeviceID, {0xC3})));
  EXPECT_THAT(standin::GetDriverStationReports(), ElementsAre(kUnknown));

  m_chip->SetProximity(100);
  other->SetProximity(200);
  // The unidentified chip received no start-up writes, so the test enables proximity on it by hand
  // before expecting 200.
  other->SetRegister(Reg(Register::kMainControl), Tincta::kMainControlProximityEnable);
  EXPECT_EQ(onboard.GetProximity(), 100u);
  EXPECT_EQ(mxp.GetProximity(), 200u);
  // Detaches the second chip so that nothing stays on the MXP port after this test.
  standin::DetachDevice(frc::I2C::kMXP, Tincta::kAddress);
}

}  // namespace
}  // namespace zoven::testing
