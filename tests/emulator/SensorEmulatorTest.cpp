// The chip model on its own: registers, light input, faults and the log.

#include <array>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include <frc/I2C.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <standin/Bus.h>
#include <zoven/Tincta.h>
#include <zoven/emulator/SensorEmulator.h>

namespace zoven::emulator {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Register = Tincta::Register;

constexpr int Reg(Register reg) { return static_cast<int>(reg); }

// The chip's register map, spelled out: the model takes its addresses from the
// driver's enumeration, so a wrong address there would otherwise be mirrored
// here and go unnoticed by every test that talks to the model.
static_assert(Reg(Register::kMainControl) == 0x00 && Reg(Register::kProximitySensorLED) == 0x01 &&
              Reg(Register::kProximitySensorPulses) == 0x02 &&
              Reg(Register::kProximitySensorRate) == 0x03 &&
              Reg(Register::kColorSensorRate) == 0x04 && Reg(Register::kColorSensorGain) == 0x05);
static_assert(Reg(Register::kDeviceID) == 0x06 && Reg(Register::kMainStatus) == 0x07 &&
              Reg(Register::kProximityData) == 0x08 && Reg(Register::kDataInfrared) == 0x0A &&
              Reg(Register::kDataGreen) == 0x0D && Reg(Register::kDataBlue) == 0x10 &&
              Reg(Register::kDataRed) == 0x13);
static_assert(Tincta::kAddress == 0x52 && Tincta::kExpectedDeviceID == 0xC2);
// The same for the fields inside the registers.
static_assert(Tincta::kMainControlProximityEnable == 0x01 &&
              Tincta::kMainControlLightEnable == 0x02 && Tincta::kMainControlColorMode == 0x04);
static_assert(Tincta::kStatusProximityDataReady == 0x01 &&
              Tincta::kStatusProximityInterrupt == 0x02 &&
              Tincta::kStatusProximityLogicState == 0x04 && Tincta::kStatusLightDataReady == 0x08 &&
              Tincta::kStatusLightInterrupt == 0x10 && Tincta::kStatusResetFlag == 0x20);
static_assert(Tincta::kLEDCurrentMask == 0x07 && Tincta::kLEDPulseFrequencyMask == 0x38 &&
              Tincta::kProximityRateMask == 0x07 && Tincta::kProximityResolutionMask == 0x18 &&
              Tincta::kColorRateMask == 0x07 && Tincta::kColorResolutionMask == 0x70 &&
              Tincta::kGainMask == 0x07);
static_assert(Tincta::kProximityMask == 0x7FF && Tincta::kLightChannelMask == 0xFFFFF &&
              Tincta::kColorBlockBytes == 12 && Tincta::kInfraredOffset == 0 &&
              Tincta::kGreenOffset == 3 && Tincta::kBlueOffset == 6 && Tincta::kRedOffset == 9);

constexpr uint8_t kProximityEnable = Tincta::kMainControlProximityEnable;
constexpr uint8_t kLightEnable = Tincta::kMainControlLightEnable;
constexpr uint8_t kColorMode = Tincta::kMainControlColorMode;

class SensorEmulatorTest : public ::testing::Test {
 protected:
  // n bytes read from reg on, or an empty vector when the read failed.
  std::vector<uint8_t> ReadBytes(int reg, int n) {
    std::vector<uint8_t> bytes(static_cast<std::size_t>(n));
    const bool failed = m_chip.Read(reg, n, bytes.data());
    return failed ? std::vector<uint8_t>{} : bytes;
  }

  void EnableMeasurements() {
    ASSERT_FALSE(m_chip.Write(Reg(Register::kMainControl),
                              kProximityEnable | kLightEnable | kColorMode));
  }

  SensorEmulator m_chip;
};

TEST_F(SensorEmulatorTest, PowersOnWithIdentityResetFlagAndNothingMeasuring) {
  EXPECT_EQ(m_chip.GetRegister(Reg(Register::kDeviceID)), Tincta::kExpectedDeviceID);
  EXPECT_EQ(m_chip.GetRegister(Reg(Register::kMainStatus)), 0x20);
  EXPECT_EQ(m_chip.GetRegister(Reg(Register::kMainControl)), 0x00);
  EXPECT_THAT(m_chip.Transfers(), ElementsAre());
}

TEST_F(SensorEmulatorTest, ReadingTheStatusClearsResetAndDataReady) {
  m_chip.SetRawCounts(1, 2, 3, 4);
  m_chip.SetProximity(5);
  EXPECT_EQ(m_chip.GetRegister(Reg(Register::kMainStatus)), 0x29);
  m_chip.SetRegister(Reg(Register::kMainStatus), 0x3F);  // interrupt bits too

  EXPECT_THAT(ReadBytes(Reg(Register::kDeviceID), 1), ElementsAre(0xC2));
  EXPECT_EQ(m_chip.GetRegister(Reg(Register::kMainStatus)), 0x3F) << "a read short of the status";

  EXPECT_THAT(ReadBytes(Reg(Register::kDeviceID), 2), ElementsAre(0xC2, 0x3F));
  EXPECT_EQ(m_chip.GetRegister(Reg(Register::kMainStatus)), 0x16) << "interrupt bits stay";
  EXPECT_THAT(ReadBytes(Reg(Register::kMainStatus), 1), ElementsAre(0x16));
}

TEST_F(SensorEmulatorTest, LightInputIsStoredLittleEndianAndClamped) {
  EnableMeasurements();
  m_chip.SetRawCounts(40000, 20000, 30000, 10000);
  m_chip.SetProximity(1234);
  EXPECT_THAT(ReadBytes(Reg(Register::kProximityData), 14),
              ElementsAre(0xD2, 0x04, 0x10, 0x27, 0x00, 0x20, 0x4E, 0x00, 0x30, 0x75, 0x00, 0x40,
                          0x9C, 0x00));
  EXPECT_THAT(ReadBytes(Reg(Register::kDataInfrared), 12),
              ElementsAre(0x10, 0x27, 0x00, 0x20, 0x4E, 0x00, 0x30, 0x75, 0x00, 0x40, 0x9C, 0x00));

  m_chip.SetRawCounts(0xFFFFFFFF, 262144, 262143, 0);
  m_chip.SetProximity(5000);
  EXPECT_THAT(ReadBytes(Reg(Register::kProximityData), 14),
              ElementsAre(0xFF, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xFF, 0xFF, 0x03, 0xFF,
                          0xFF, 0x0F));
}

TEST_F(SensorEmulatorTest, DataReadsZeroWhileItsMeasurementIsOff) {
  m_chip.SetRawCounts(0x030201, 0x020504, 0x010807, 0x000B0A);  // red, green, blue, ir
  m_chip.SetProximity(0x0123);
  const std::array<uint8_t, 14> all = {0x23, 0x01, 0x0A, 0x0B, 0x00, 0x04, 0x05,
                                       0x02, 0x07, 0x08, 0x01, 0x01, 0x02, 0x03};
  const struct {
    const char* name;
    uint8_t control;
    std::array<bool, 5> visible;  // proximity, then infrared, green, blue, red
  } cases[] = {
      {"all off", 0x00, {false, false, false, false, false}},
      {"proximity only", kProximityEnable, {true, false, false, false, false}},
      {"ambient light: green and infrared", kLightEnable, {false, true, true, false, false}},
      {"colour mode alone measures nothing", kColorMode, {false, false, false, false, false}},
      {"colour", kLightEnable | kColorMode, {false, true, true, true, true}},
      {"everything", kProximityEnable | kLightEnable | kColorMode, {true, true, true, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_chip.SetRegister(Reg(Register::kMainControl), c.control);
    std::array<uint8_t, 14> expected{};
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const std::size_t group = i < 2 ? 0 : 1 + (i - 2) / 3;
      expected[i] = c.visible[group] ? all[i] : 0;
    }
    EXPECT_THAT(ReadBytes(Reg(Register::kProximityData), 14), ElementsAreArray(expected));
  }
}

TEST_F(SensorEmulatorTest, OnlyConfigurationRegistersStoreWrites) {
  const struct {
    int reg;
    bool fails;
    bool stores;
  } cases[] = {
      {0x00, false, true},  {0x05, false, true},  {0x06, false, false}, {0x07, false, false},
      {0x08, false, false}, {0x15, false, false}, {0x26, false, false}, {0x27, true, false},
      {0xFF, true, false},  {-1, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reg);
    const uint8_t before = m_chip.GetRegister(c.reg);
    EXPECT_EQ(m_chip.Write(c.reg, 0x5A), c.fails);
    EXPECT_EQ(m_chip.GetRegister(c.reg), c.stores ? 0x5A : before);
  }
}

TEST_F(SensorEmulatorTest, ReadsMustStayInsideTheRegisterFile) {
  const struct {
    int reg;
    int count;
    bool fails;
  } cases[] = {
      {0x00, SensorEmulator::kRegisterCount, false},
      {0x26, 1, false},
      {0x26, 2, true},
      {0x27, 1, true},
      {-1, 1, true},
      {0x00, SensorEmulator::kRegisterCount + 1, true},
      {0x00, 0, true},
      {0x00, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.reg << " x " << c.count);
    std::vector<uint8_t> buffer(static_cast<std::size_t>(SensorEmulator::kRegisterCount + 1), 0x11);
    EXPECT_EQ(m_chip.Read(c.reg, c.count, buffer.data()), c.fails);
  }
  EXPECT_TRUE(m_chip.Read(0x00, 1, nullptr));
}

TEST_F(SensorEmulatorTest, InjectedFaults) {
  using Kind = standin::TransferKind;
  const struct {
    const char* name;
    std::function<void(SensorEmulator&)> inject;
    std::vector<Kind> transfers;
    std::vector<bool> failed;
  } cases[] = {
      {"absent", [](SensorEmulator& c) { c.SetAbsent(true); },
       {Kind::kRead, Kind::kWrite, Kind::kRead}, {true, true, true}},
      {"next two transfers", [](SensorEmulator& c) { c.FailNextTransfers(2); },
       {Kind::kWrite, Kind::kRead, Kind::kRead, Kind::kWrite}, {true, true, false, false}},
      {"reads only", [](SensorEmulator& c) { c.SetFailReads(true); },
       {Kind::kRead, Kind::kWrite, Kind::kRead}, {true, false, true}},
      {"writes only", [](SensorEmulator& c) { c.SetFailWrites(true); },
       {Kind::kRead, Kind::kWrite, Kind::kWrite}, {false, true, true}},
      {"cleared", [](SensorEmulator& c) {
         c.SetAbsent(true);
         c.FailNextTransfers(5);
         c.SetFailReads(true);
         c.SetFailWrites(true);
         c.ClearFaults();
       },
       {Kind::kRead, Kind::kWrite}, {false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SensorEmulator chip;
    c.inject(chip);
    std::vector<bool> failed;
    for (const Kind kind : c.transfers) {
      uint8_t byte = 0;
      failed.push_back(kind == Kind::kRead ? chip.Read(Reg(Register::kDeviceID), 1, &byte)
                                           : chip.Write(Reg(Register::kColorSensorGain), 0x02));
    }
    EXPECT_EQ(failed, c.failed);
  }
}

TEST_F(SensorEmulatorTest, AFailedReadStoresNothingOrGarbage) {
  std::array<uint8_t, 4> buffer = {1, 2, 3, 4};
  m_chip.SetAbsent(true);
  EXPECT_TRUE(m_chip.Read(Reg(Register::kDeviceID), 4, buffer.data()));
  EXPECT_THAT(buffer, ElementsAre(1, 2, 3, 4));

  m_chip.SetFailedReadFill(FailedReadFill::kGarbage);
  EXPECT_TRUE(m_chip.Read(Reg(Register::kDeviceID), 4, buffer.data()));
  EXPECT_NE(buffer, (std::array<uint8_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(m_chip.Transfers().back().bytes, std::vector<uint8_t>(buffer.begin(), buffer.end()));
  EXPECT_EQ(m_chip.GetRegister(Reg(Register::kMainStatus)), 0x20) << "a failed read clears nothing";
}

TEST_F(SensorEmulatorTest, AnotherIdentityOutlivesAResetUntilFaultsAreCleared) {
  m_chip.SetDeviceId(0xC3);
  m_chip.PowerOnReset();
  EXPECT_THAT(ReadBytes(Reg(Register::kDeviceID), 1), ElementsAre(0xC3));
  m_chip.ClearFaults();
  EXPECT_THAT(ReadBytes(Reg(Register::kDeviceID), 1), ElementsAre(0xC2));
}

TEST_F(SensorEmulatorTest, PowerOnResetRestoresConfigurationAndKeepsTheLight) {
  std::array<uint8_t, 6> powerOn{};
  for (int reg = 0; reg < 6; ++reg) {
    powerOn[static_cast<std::size_t>(reg)] = m_chip.GetRegister(reg);
    ASSERT_FALSE(m_chip.Write(reg, 0x7F));
  }
  ASSERT_FALSE(m_chip.Write(Reg(Register::kMainControl), kLightEnable | kColorMode));
  m_chip.SetRawCounts(1000, 2000, 3000, 4000);
  (void)ReadBytes(Reg(Register::kMainStatus), 1);

  m_chip.PowerOnReset();

  for (int reg = 0; reg < 6; ++reg) {
    EXPECT_EQ(m_chip.GetRegister(reg), powerOn[static_cast<std::size_t>(reg)]) << reg;
  }
  EXPECT_EQ(m_chip.GetRegister(Reg(Register::kMainStatus)) & 0x20, 0x20);
  EnableMeasurements();
  EXPECT_THAT(ReadBytes(Reg(Register::kDataRed), 3), ElementsAre(0xE8, 0x03, 0x00));
}

TEST_F(SensorEmulatorTest, LogsEveryTransferUpToItsBound) {
  uint8_t byte = 0;
  ASSERT_FALSE(m_chip.Write(Reg(Register::kColorSensorGain), 0x04));
  m_chip.FailNextTransfers(1);
  ASSERT_TRUE(m_chip.Read(Reg(Register::kMainStatus), 1, &byte));
  ASSERT_FALSE(m_chip.Read(Reg(Register::kDeviceID), 2, std::array<uint8_t, 2>{}.data()));
  EXPECT_THAT(
      m_chip.Transfers(),
      ElementsAre(TransferRecord{standin::TransferKind::kWrite, 0x05, {0x04}, false, 1},
                  TransferRecord{standin::TransferKind::kRead, 0x07, {}, true, 1},
                  TransferRecord{standin::TransferKind::kRead, 0x06, {0xC2, 0x20}, false, 2}));

  m_chip.ClearTransfers();
  const int total = static_cast<int>(SensorEmulator::kMaxLoggedTransfers) + 5;
  for (int i = 0; i < total; ++i) {
    ASSERT_FALSE(m_chip.Write(Reg(Register::kProximitySensorPulses), static_cast<uint8_t>(i)));
  }
  const auto log = m_chip.Transfers();
  ASSERT_EQ(log.size(), SensorEmulator::kMaxLoggedTransfers);
  EXPECT_EQ(log.front().bytes, std::vector<uint8_t>{5}) << "the oldest are dropped";
  EXPECT_EQ(log.back().bytes, std::vector<uint8_t>{static_cast<uint8_t>(total - 1)});
}

TEST_F(SensorEmulatorTest, TransfersFromSeveralThreadsAreEachLogged) {
  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < kEach; ++i) {
        std::array<uint8_t, 14> block{};
        if (t % 2 == 0) {
          m_chip.SetRawCounts(static_cast<uint32_t>(i), 0, 0, 0);
          (void)m_chip.Read(Reg(Register::kProximityData), 14, block.data());
        } else {
          (void)m_chip.Write(Reg(Register::kColorSensorGain), static_cast<uint8_t>(i));
        }
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(m_chip.Transfers().size(), static_cast<std::size_t>(kThreads * kEach));
}

TEST(SensorEmulatorAttachTest, AnswersChannelsOpenedAtItsPortAndAddress) {
  const auto chip = SensorEmulator::Attach(frc::I2C::kMXP);
  frc::I2C channel(frc::I2C::kMXP, Tincta::kAddress);
  uint8_t id = 0;
  EXPECT_FALSE(channel.Read(Reg(Register::kDeviceID), 1, &id));
  EXPECT_EQ(id, Tincta::kExpectedDeviceID);
  EXPECT_FALSE(channel.Write(Reg(Register::kColorSensorGain), 0x03));
  EXPECT_EQ(chip->GetRegister(Reg(Register::kColorSensorGain)), 0x03);
  EXPECT_EQ(chip->Transfers().size(), 2u);
  standin::DetachDevice(frc::I2C::kMXP, Tincta::kAddress);
}

}  // namespace
}  // namespace zoven::emulator
