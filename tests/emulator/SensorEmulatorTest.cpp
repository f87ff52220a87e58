// The chip model on its own: registers, light input, faults and the log.

#include <array>
#include <chrono>
#include <cmath>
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

// Register addresses as ints for the chip's int-based Read, Write and GetRegister.
constexpr int Reg(Register reg) { return static_cast<int>(reg); }
constexpr int Reg(InterruptRegister reg) { return static_cast<int>(reg); }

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
// The light data is twelve bytes, three per channel, with infrared first and red last. Together
// with the two proximity bytes at 0x08, the block from 0x08 through 0x15 is the 14 bytes read in
// one transfer.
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
    // Read returns true on failure; the vector is sized first so the chip has room for n bytes.
    const bool failed = m_chip.Read(reg, n, bytes.data());
    return failed ? std::vector<uint8_t>{} : bytes;
  }

  void EnableMeasurements() {
    // 0x07 turns on proximity, light and colour mode together, the setting under which every data
    // register shows its data.
    ASSERT_FALSE(m_chip.Write(Reg(Register::kMainControl),
                              kProximityEnable | kLightEnable | kColorMode));
  }

  // The driver's default resolutions, rates and gain, at which the light
  // input comes through unscaled.
  void ConfigureAsTheDriver() {
    ASSERT_FALSE(m_chip.Write(Reg(Register::kProximitySensorRate), 0x1C));  // 11 bits, 50 ms
    ASSERT_FALSE(m_chip.Write(Reg(Register::kColorSensorRate), 0x12));      // 19 bits, 100 ms
    ASSERT_FALSE(m_chip.Write(Reg(Register::kColorSensorGain), 0x01));      // gain 3
  }

  // On failure the expectation fails, and the empty vector yields 0.
  uint32_t ReadValue(int reg, int n) {
    const std::vector<uint8_t> bytes = ReadBytes(reg, n);
    EXPECT_EQ(bytes.size(), static_cast<std::size_t>(n)) << "the read failed";
    uint32_t value = 0;
    // Bytes are combined from last to first, because the registers are little-endian: {0xD2, 0x04}
    // gives 0x04D2, 1234.
    for (std::size_t i = bytes.size(); i > 0; --i) {
      value = (value << 8) | bytes[i - 1];
    }
    return value;
  }

  // at(0) throws std::out_of_range if the read failed, instead of indexing an empty vector.
  uint8_t Status() { return ReadBytes(Reg(Register::kMainStatus), 1).at(0); }

  SensorEmulator m_chip;
};

TEST_F(SensorEmulatorTest, PowersOnWithIdentityResetFlagAndNothingMeasuring) {
  // GetRegister looks at a register without a transfer, as the empty log at the end shows.
  EXPECT_EQ(m_chip.GetRegister(Reg(Register::kDeviceID)), Tincta::kExpectedDeviceID);
  EXPECT_EQ(m_chip.GetRegister(Reg(Register::kMainStatus)), 0x20);
  EXPECT_EQ(m_chip.GetRegister(Reg(Register::kMainControl)), 0x00);
  EXPECT_THAT(m_chip.Transfers(), ElementsAre());
}

TEST_F(SensorEmulatorTest, ReadingTheStatusClearsResetDataReadyAndInterrupts) {
  // Without a clock, setting inputs raises the data-ready bits at once. 0x29 is the reset flag
  // 0x20, light ready 0x08 and proximity ready 0x01.
  m_chip.SetRawCounts(1, 2, 3, 4);
  m_chip.SetProximity(5);
  EXPECT_EQ(m_chip.GetRegister(Reg(Register::kMainStatus)), 0x29);
  // Every bit is forced on, so the test sees which bits a read clears.
  m_chip.SetRegister(Reg(Register::kMainStatus), 0xFF);

  EXPECT_THAT(ReadBytes(Reg(Register::kDeviceID), 1), ElementsAre(0xC2));
  // GetRegister clears nothing, and a one-byte read at 0x06 stops before the status.
  EXPECT_EQ(m_chip.GetRegister(Reg(Register::kMainStatus)), 0xFF) << "a read short of the status";

  // This read covers 0x06 and 0x07, so it returns the forced 0xFF. It then clears reset, both
  // data-ready bits and both interrupt bits: 0xFF with 0x3B cleared is 0xC4.
  EXPECT_THAT(ReadBytes(Reg(Register::kDeviceID), 2), ElementsAre(0xC2, 0xFF));
  EXPECT_EQ(m_chip.GetRegister(Reg(Register::kMainStatus)), 0xC4)
      << "the logic state and the unused bits stay";
  EXPECT_THAT(ReadBytes(Reg(Register::kMainStatus), 1), ElementsAre(0xC4));
}

TEST_F(SensorEmulatorTest, LightInputIsStoredLittleEndianAndSaturated) {
  ConfigureAsTheDriver();
  EnableMeasurements();
  m_chip.SetRawCounts(40000, 20000, 30000, 10000);
  m_chip.SetProximity(1234);
  // Proximity 1234 is D2 04. Then come infrared 10000 as 10 27 00, green 20000, blue 30000 and red
  // 40000, three bytes each.
  EXPECT_THAT(ReadBytes(Reg(Register::kProximityData), 14),
              ElementsAre(0xD2, 0x04, 0x10, 0x27, 0x00, 0x20, 0x4E, 0x00, 0x30, 0x75, 0x00, 0x40,
                          0x9C, 0x00));
  // Starting at infrared gives the same light bytes without the proximity pair.
  EXPECT_THAT(ReadBytes(Reg(Register::kDataInfrared), 12),
              ElementsAre(0x10, 0x27, 0x00, 0x20, 0x4E, 0x00, 0x30, 0x75, 0x00, 0x40, 0x9C, 0x00));

  // 19 bits: red saturates at 524287.
  m_chip.SetRawCounts(0xFFFFFFFF, 262144, 262143, 0);
  m_chip.SetProximity(5000);
  EXPECT_THAT(ReadBytes(Reg(Register::kProximityData), 14),
              ElementsAre(0xFF, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xFF, 0xFF, 0x03, 0xFF,
                          0xFF, 0x07));
}

TEST_F(SensorEmulatorTest, DataReadsZeroWhileItsMeasurementIsOff) {
  ConfigureAsTheDriver();
  m_chip.SetRawCounts(0x030201, 0x020504, 0x010807, 0x000B0A);  // red, green, blue, ir
  m_chip.SetProximity(0x0123);
  // These are the 14 bytes the inputs give with everything on, in the order proximity, infrared,
  // green, blue, red.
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
      // Bytes 0 and 1 are proximity, group 0. From byte 2 on, every three bytes form one group, so
      // byte 5 maps to 1 + 3 / 3 = 2, green.
      const std::size_t group = i < 2 ? 0 : 1 + (i - 2) / 3;
      expected[i] = c.visible[group] ? all[i] : 0;
    }
    EXPECT_THAT(ReadBytes(Reg(Register::kProximityData), 14), ElementsAreArray(expected));
  }
}

TEST_F(SensorEmulatorTest, OnlyConfigurationAndInterruptRegistersStoreWrites) {
  // Configuration registers 0x00 to 0x05 and interrupt registers 0x19 to 0x27 keep a write. The
  // tested identity, status and data registers from 0x06 to 0x18 accept a write without change.
  // Anything outside the file fails.
  const struct {
    int reg;
    bool fails;
    bool stores;
  } cases[] = {
      {0x00, false, true},  {0x05, false, true},  {0x06, false, false}, {0x07, false, false},
      {0x08, false, false}, {0x15, false, false}, {0x18, false, false}, {0x19, false, true},
      {0x26, false, true},  {0x27, false, true},  {0x28, true, false},  {0xFF, true, false},
      {-1, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reg);
    // The value is read before the write, so an ignored or refused write is checked to leave it as
    // it was.
    const uint8_t before = m_chip.GetRegister(c.reg);
    EXPECT_EQ(m_chip.Write(c.reg, 0x5A), c.fails);
    EXPECT_EQ(m_chip.GetRegister(c.reg), c.stores ? 0x5A : before);
  }
}

TEST_F(SensorEmulatorTest, ReadsMustStayInsideTheRegisterFile) {
  // The file ends at 0x27. A read may cover any run inside it, up to kRegisterCount bytes from
  // 0x00, and fails once it crosses the end or asks for zero or fewer bytes.
  const struct {
    int reg;
    int count;
    bool fails;
  } cases[] = {
      {0x00, SensorEmulator::kRegisterCount, false},
      {0x27, 1, false},
      {0x27, 2, true},
      {0x28, 1, true},
      {-1, 1, true},
      {0x00, SensorEmulator::kRegisterCount + 1, true},
      {0x00, 0, true},
      {0x00, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.reg << " x " << c.count);
    // One byte larger than the longest allowed read, so the oversized request cannot overrun the
    // buffer even if the chip filled it.
    std::vector<uint8_t> buffer(static_cast<std::size_t>(SensorEmulator::kRegisterCount + 1), 0x11);
    EXPECT_EQ(m_chip.Read(c.reg, c.count, buffer.data()), c.fails);
  }
  // A null buffer fails even for a valid range.
  EXPECT_TRUE(m_chip.Read(0x00, 1, nullptr));
}

TEST_F(SensorEmulatorTest, InjectedFaults) {
  using Kind = standin::TransferKind;
  // FailNextTransfers(2) counts transfers of either kind and then stops failing. An absent chip
  // fails everything, and ClearFaults undoes all four faults at once.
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
    // A fresh chip for each case, so faults from one case do not reach the next.
    SensorEmulator chip;
    c.inject(chip);
    std::vector<bool> failed;
    for (const Kind kind : c.transfers) {
      uint8_t byte = 0;
      // Reads use the identity register and writes the gain register, both valid, so only the
      // injected fault can make them fail.
      failed.push_back(kind == Kind::kRead ? chip.Read(Reg(Register::kDeviceID), 1, &byte)
                                           : chip.Write(Reg(Register::kColorSensorGain), 0x02));
    }
    EXPECT_EQ(failed, c.failed);
  }
}

TEST_F(SensorEmulatorTest, AFailedReadStoresNothingOrGarbage) {
  std::array<uint8_t, 4> buffer = {1, 2, 3, 4};
  m_chip.SetAbsent(true);
  // An absent chip fails the read and, by default, leaves the buffer untouched.
  EXPECT_TRUE(m_chip.Read(Reg(Register::kDeviceID), 4, buffer.data()));
  EXPECT_THAT(buffer, ElementsAre(1, 2, 3, 4));

  // With garbage fill, the failed read overwrites the buffer, and the log records exactly the
  // bytes the caller got.
  m_chip.SetFailedReadFill(FailedReadFill::kGarbage);
  EXPECT_TRUE(m_chip.Read(Reg(Register::kDeviceID), 4, buffer.data()));
  EXPECT_NE(buffer, (std::array<uint8_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(m_chip.Transfers().back().bytes, std::vector<uint8_t>(buffer.begin(), buffer.end()));
  // The failed read spanned the status register, yet the reset flag stays set.
  EXPECT_EQ(m_chip.GetRegister(Reg(Register::kMainStatus)), 0x20) << "a failed read clears nothing";
}

TEST_F(SensorEmulatorTest, AnotherIdentityOutlivesAResetUntilFaultsAreCleared) {
  m_chip.SetDeviceId(0xC3);
  // The changed identity survives a power-on reset.
  m_chip.PowerOnReset();
  EXPECT_THAT(ReadBytes(Reg(Register::kDeviceID), 1), ElementsAre(0xC3));
  // ClearFaults brings back the expected 0xC2, so the identity override counts among the faults.
  m_chip.ClearFaults();
  EXPECT_THAT(ReadBytes(Reg(Register::kDeviceID), 1), ElementsAre(0xC2));
}

TEST_F(SensorEmulatorTest, PowerOnResetRestoresSettingsAndKeepsTheLightInput) {
  ManualClock clock;
  // The manual clock lets the test decide when the chip's measurements complete.
  m_chip.SetClock([&clock] { return clock.Now(); });
  std::vector<uint8_t> powerOn;
  // Power-on values are recorded so the reset can be checked register by register.
  for (int reg = 0; reg < SensorEmulator::kRegisterCount; ++reg) {
    powerOn.push_back(m_chip.GetRegister(reg));
  }
  // Settings and interrupt registers that store writes, each set to 0x7F.
  for (const int reg : {0x01, 0x02, 0x03, 0x04, 0x05, 0x19, 0x1B, 0x22, 0x27}) {
    ASSERT_FALSE(m_chip.Write(reg, 0x7F));
  }
  ASSERT_FALSE(m_chip.Write(Reg(Register::kMainControl), kLightEnable | kColorMode));
  // Inputs are given and the status is read, which clears the reset flag, so the flag seen after
  // the reset must come from the reset itself.
  m_chip.SetRawCounts(1000, 2000, 3000, 4000);
  (void)ReadBytes(Reg(Register::kMainStatus), 1);

  m_chip.PowerOnReset();

  for (int reg = 0; reg < SensorEmulator::kRegisterCount; ++reg) {
    // The measured data stays until the next measurement.
    if (reg < Reg(Register::kMainStatus) || reg > Reg(Register::kDataRed) + 2) {
      EXPECT_EQ(m_chip.GetRegister(reg), powerOn[static_cast<std::size_t>(reg)]) << reg;
    }
  }
  EXPECT_EQ(m_chip.GetRegister(Reg(Register::kMainStatus)), Tincta::kStatusResetFlag);
  // Measuring again: at power-on the colour is 18 bits every 100 ms, so red
  // is half the input given at 19 bits.
  EnableMeasurements();
  clock.Advance(std::chrono::milliseconds(100));
  // 1000 halves to 500 at the power-on 18 bits after one 100 ms period.
  EXPECT_EQ(ReadValue(Reg(Register::kDataRed), 3), 500u);
}

TEST_F(SensorEmulatorTest, LogsEveryTransferUpToItsBound) {
  uint8_t byte = 0;
  ASSERT_FALSE(m_chip.Write(Reg(Register::kColorSensorGain), 0x04));
  m_chip.FailNextTransfers(1);
  ASSERT_TRUE(m_chip.Read(Reg(Register::kMainStatus), 1, &byte));
  ASSERT_FALSE(m_chip.Read(Reg(Register::kDeviceID), 2, std::array<uint8_t, 2>{}.data()));
  // Each record holds kind, register, bytes, failed flag and count. The failed read logs no bytes,
  // and the two-byte read logs the identity 0xC2 and the status 0x20.
  EXPECT_THAT(
      m_chip.Transfers(),
      ElementsAre(TransferRecord{standin::TransferKind::kWrite, 0x05, {0x04}, false, 1},
                  TransferRecord{standin::TransferKind::kRead, 0x07, {}, true, 1},
                  TransferRecord{standin::TransferKind::kRead, 0x06, {0xC2, 0x20}, false, 2}));

  m_chip.ClearTransfers();
  // Five more writes than the log holds, each with its index as the byte, so the first five are
  // dropped and the oldest kept is 5.
  const int total = static_cast<int>(SensorEmulator::kMaxLoggedTransfers) + 5;
  for (int i = 0; i < total; ++i) {
    ASSERT_FALSE(m_chip.Write(Reg(Register::kProximitySensorPulses), static_cast<uint8_t>(i)));
  }
  const auto log = m_chip.Transfers();
  ASSERT_EQ(log.size(), SensorEmulator::kMaxLoggedTransfers);
  EXPECT_EQ(log.front().bytes, std::vector<uint8_t>{5}) << "the oldest are dropped";
  EXPECT_EQ(log.back().bytes, std::vector<uint8_t>{static_cast<uint8_t>(total - 1)});

  // A log bound of 3: after writes 0 to 4, the log keeps 2, 3 and 4.
  SensorEmulator small(3);
  for (uint8_t i = 0; i < 5; ++i) {
    ASSERT_FALSE(small.Write(Reg(Register::kProximitySensorPulses), i));
  }
  const auto kept = small.Transfers();
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept.front().bytes, std::vector<uint8_t>{2});
  EXPECT_EQ(kept.back().bytes, std::vector<uint8_t>{4});
}

TEST_F(SensorEmulatorTest, TransfersFromSeveralThreadsAreEachLogged) {
  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Even threads set inputs and read the 14-byte block, while odd threads write the gain, so
    // reads, writes and input changes interleave on the one chip.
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
  // 4 x 500 = 2000 records, so this holds only while the default log bound is at least 2000, and
  // no transfer may be lost or logged twice.
  EXPECT_EQ(m_chip.Transfers().size(), static_cast<std::size_t>(kThreads * kEach));
}

TEST_F(SensorEmulatorTest, CountsScaleWithGainAndIntegrationAndSaturateAtTheResolution) {
  // Count = input x gain / 3 x 2^(bits - 19), clamped to 2^bits - 1. So gain 1 gives 40000 / 3 =
  // 13333, and 13 bits gives 40000 / 64 = 625. At 16 bits, 600000 / 8 = 75000 clamps to 65535, and
  // at 13 bits with gain 18, 100000 x 6 / 64 = 9375 clamps to 8191.
  const struct {
    const char* name;
    uint8_t gain;
    uint8_t rate;
    uint32_t input;
    uint32_t count;
  } cases[] = {
      {"driver defaults: as given", 0x01, 0x12, 40000, 40000},
      {"gain 1", 0x00, 0x12, 40000, 13333},
      {"gain 6", 0x02, 0x12, 40000, 80000},
      {"gain 9", 0x03, 0x12, 40000, 120000},
      {"gain 18", 0x04, 0x12, 40000, 240000},
      {"gain 18, 20 bits", 0x04, 0x02, 40000, 480000},
      {"18 bits integrate half as long", 0x01, 0x22, 300000, 150000},
      {"13 bits", 0x01, 0x52, 40000, 625},
      {"gain 18, 20 bits saturates at 2^20 - 1", 0x04, 0x02, 200000, 1048575},
      {"16 bits saturates at 2^16 - 1", 0x01, 0x42, 600000, 65535},
      {"13 bits saturates at 2^13 - 1", 0x04, 0x52, 100000, 8191},
      {"the largest input", 0x04, 0x02, 0xFFFFFFFF, 1048575},
      {"a reserved gain code measures as gain 1", 0x07, 0x12, 3000, 1000},
      {"a reserved resolution code measures as 20 bits", 0x01, 0x72, 1000, 2000},
  };
  // Measuring must be on, or the data registers read 0.
  EnableMeasurements();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(m_chip.Write(Reg(Register::kColorSensorGain), c.gain));
    ASSERT_FALSE(m_chip.Write(Reg(Register::kColorSensorRate), c.rate));
    // The same input on all four channels, so each register must show the same count.
    m_chip.SetRawCounts(c.input, c.input, c.input, c.input);
    for (const Register reg :
         {Register::kDataRed, Register::kDataGreen, Register::kDataBlue, Register::kDataInfrared}) {
      EXPECT_EQ(ReadValue(Reg(reg), 3), c.count) << "register " << Reg(reg);
    }
  }
}

TEST_F(SensorEmulatorTest, WithoutAClockTheRegistersFollowTheSettingsAtOnce) {
  m_chip.SetRawCounts(40000, 20000, 30000, 10000);
  m_chip.SetProximity(1234);
  // The first status read returns the reset flag and both data-ready bits, and clears them.
  EXPECT_EQ(Status(), Tincta::kStatusResetFlag | Tincta::kStatusLightDataReady |
                          Tincta::kStatusProximityDataReady);
  // Power-on settings: 18 bits, 8-bit proximity.
  EnableMeasurements();
  // 40000 halves to 20000, and 1234 clamps to 255.
  EXPECT_EQ(ReadValue(Reg(Register::kDataRed), 3), 20000u);
  EXPECT_EQ(ReadValue(Reg(Register::kProximityData), 2), 255u);
  ConfigureAsTheDriver();
  EXPECT_EQ(ReadValue(Reg(Register::kDataRed), 3), 40000u);
  EXPECT_EQ(ReadValue(Reg(Register::kProximityData), 2), 1234u);
  ASSERT_FALSE(m_chip.Write(Reg(Register::kColorSensorGain), 0x04));
  // Gain code 0x04 is gain 18, six times the driver's gain 3: 40000 x 6 = 240000.
  EXPECT_EQ(ReadValue(Reg(Register::kDataRed), 3), 240000u);
  EXPECT_EQ(Status(), 0) << "following the settings is no new measurement";
}

TEST_F(SensorEmulatorTest, ProximitySaturatesAtItsResolutionLessTheCancellation) {
  // Bits 0x18 of the rate pick 8 to 11 bits, which clamp 1234 to 255, 511 and 1023 below 11 bits.
  // The cancellation is subtracted, 1234 - 200 = 1034, and a larger one leaves 0 instead of
  // wrapping.
  const struct {
    uint8_t rate;
    uint16_t cancellation;
    uint32_t input;
    uint32_t value;
  } cases[] = {
      {0x05, 0, 1234, 255},   {0x0D, 0, 1234, 511},  {0x15, 0, 1234, 1023},
      {0x1D, 0, 1234, 1234},  {0x1D, 0, 9999, 2047}, {0x1D, 200, 1234, 1034},
      {0x1D, 2000, 1234, 0},
  };
  EnableMeasurements();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rate 0x" << std::hex << int{c.rate} << std::dec
                                      << ", cancellation " << c.cancellation);
    ASSERT_FALSE(m_chip.Write(Reg(Register::kProximitySensorRate), c.rate));
    // The 16-bit cancellation goes into two consecutive registers, low byte first.
    ASSERT_FALSE(m_chip.Write(Reg(InterruptRegister::kProximityCancellation),
                              static_cast<uint8_t>(c.cancellation & 0xFF)));
    ASSERT_FALSE(m_chip.Write(Reg(InterruptRegister::kProximityCancellation) + 1,
                              static_cast<uint8_t>(c.cancellation >> 8)));
    m_chip.SetProximity(c.input);
    EXPECT_EQ(ReadValue(Reg(Register::kProximityData), 2), c.value);
  }
}

TEST_F(SensorEmulatorTest, NewDataOncePerMeasurementPeriodWithItsDataReadyBit) {
  using std::chrono::milliseconds;
  ManualClock clock;
  m_chip.SetClock([&clock] { return clock.Now(); });
  ConfigureAsTheDriver();
  // With the clock running, these inputs show only once a measurement period ends.
  m_chip.SetLightInput(100, 200, 300, 400);
  m_chip.SetProximityInput(500);
  EnableMeasurements();
  // Enabling starts both measurement cycles now; nothing has completed yet, so only the reset flag
  // is set.
  EXPECT_EQ(Status(), Tincta::kStatusResetFlag);

  // Proximity every 50 ms; colour every 200 ms: its 100 ms rate is shorter
  // than the 200 ms that 19 bits take to integrate.
  clock.Advance(milliseconds(49));
  EXPECT_EQ(Status(), 0);
  EXPECT_EQ(ReadValue(Reg(Register::kProximityData), 2), 0u) << "nothing measured yet";
  clock.Advance(milliseconds(1));
  EXPECT_EQ(Status(), Tincta::kStatusProximityDataReady);
  EXPECT_EQ(Status(), 0) << "reading the status clears it";
  EXPECT_EQ(ReadValue(Reg(Register::kProximityData), 2), 500u);

  clock.Advance(milliseconds(149));
  // Proximity completed again at 100 and 150 ms, but light needs the full 200 ms.
  EXPECT_EQ(Status(), Tincta::kStatusProximityDataReady);
  EXPECT_EQ(ReadValue(Reg(Register::kDataRed), 3), 0u);
  clock.Advance(milliseconds(1));
  EXPECT_EQ(Status(), Tincta::kStatusProximityDataReady | Tincta::kStatusLightDataReady);
  EXPECT_EQ(ReadValue(Reg(Register::kDataInfrared), 3), 400u);
  EXPECT_EQ(ReadValue(Reg(Register::kDataRed), 3), 100u);

  // New light shows at the next completed measurement only.
  m_chip.SetLightInput(1000, 0, 0, 0);
  // 199 ms after the last light measurement, the old red remains.
  clock.Advance(milliseconds(199));
  EXPECT_EQ(ReadValue(Reg(Register::kDataRed), 3), 100u);
  clock.Advance(milliseconds(1));
  EXPECT_EQ(ReadValue(Reg(Register::kDataRed), 3), 1000u);

  // A new rate restarts the cycle: 500 ms now outlasts the integration.
  ASSERT_FALSE(m_chip.Write(Reg(Register::kColorSensorRate), 0x14));
  (void)Status();
  m_chip.SetLightInput(7, 0, 0, 0);
  clock.Advance(milliseconds(499));
  EXPECT_EQ(Status() & Tincta::kStatusLightDataReady, 0);
  clock.Advance(milliseconds(1));
  EXPECT_EQ(Status() & Tincta::kStatusLightDataReady, Tincta::kStatusLightDataReady);
  EXPECT_EQ(ReadValue(Reg(Register::kDataRed), 3), 7u);

  // Turned off, a channel measures no more.
  ASSERT_FALSE(m_chip.Write(Reg(Register::kMainControl), kProximityEnable));
  // After this write only proximity is on, so five seconds later only its ready bit is set.
  clock.Advance(std::chrono::seconds(5));
  EXPECT_EQ(Status(), Tincta::kStatusProximityDataReady);
}

TEST_F(SensorEmulatorTest, NoiseIsSeededAndStaysInRange) {
  // Each call builds a fresh chip with the given noise; in each of 200 rounds it sets the input
  // again and reads red at 19 bits.
  const auto measure = [](const Noise& noise, uint32_t input) {
    SensorEmulator chip;
    chip.SetNoise(noise);
    (void)chip.Write(Reg(Register::kMainControl), kLightEnable | kColorMode);
    (void)chip.Write(Reg(Register::kColorSensorRate), 0x12);
    std::vector<uint32_t> reds;
    for (int i = 0; i < 200; ++i) {
      chip.SetRawCounts(input, input, input, input);
      uint8_t bytes[3] = {};
      EXPECT_FALSE(chip.Read(Reg(Register::kDataRed), 3, bytes));
      reds.push_back(uint32_t{bytes[0]} | (uint32_t{bytes[1]} << 8) | (uint32_t{bytes[2]} << 16));
    }
    return reds;
  };
  const std::vector<uint32_t> first = measure(Noise{10.0, 0.01, 42}, 10000);
  // The same seed must give the identical sequence of 200 readings.
  EXPECT_EQ(measure(Noise{10.0, 0.01, 42}, 10000), first) << "the same seed, the same values";
  EXPECT_NE(measure(Noise{10.0, 0.01, 43}, 10000), first);
  // About sqrt(10^2 + 100^2) = 100.5 counts around the input.
  double sum = 0.0;
  double squares = 0.0;
  for (const uint32_t red : first) {
    sum += red;
    squares += (red - 10000.0) * (red - 10000.0);
  }
  const double n = static_cast<double>(first.size());
  // The mean of 200 readings has a standard error near 100.5 / sqrt(200), about 7.1, so 30 allows
  // more than four of them. The spread itself gets 25 counts of room.
  EXPECT_NEAR(sum / n, 10000.0, 30.0);
  EXPECT_NEAR(std::sqrt(squares / n), 100.5, 25.0);

  // A default Noise leaves every reading exactly at the input.
  EXPECT_EQ(measure(Noise{}, 10000), std::vector<uint32_t>(200, 10000)) << "no noise";
  // A huge spread around 2^18 must still clamp into 19 bits.
  for (const uint32_t red : measure(Noise{1e6, 0.0, 7}, 262144)) {
    EXPECT_LE(red, 524287u) << "within 19 bits";
  }
}

TEST_F(SensorEmulatorTest, InterruptRegistersPowerOnOpenAndFireOnTheirThresholds) {
  // At power-on, config is 0x10, the upper proximity threshold is 0x07FF (2047), and the third
  // byte of the upper light threshold is 0x0F.
  EXPECT_EQ(m_chip.GetRegister(Reg(InterruptRegister::kConfig)), 0x10);
  EXPECT_EQ(m_chip.GetRegister(Reg(InterruptRegister::kProximityThresholdUpper)), 0xFF);
  EXPECT_EQ(m_chip.GetRegister(Reg(InterruptRegister::kProximityThresholdUpper) + 1), 0x07);
  EXPECT_EQ(m_chip.GetRegister(Reg(InterruptRegister::kLightThresholdUpper) + 2), 0x0F);
  ConfigureAsTheDriver();
  EnableMeasurements();
  (void)Status();
  // Writes a value across consecutive registers, low byte first.
  const auto writeValue = [this](InterruptRegister reg, int bytes, uint32_t value) {
    for (int i = 0; i < bytes; ++i) {
      ASSERT_FALSE(m_chip.Write(Reg(reg) + i, static_cast<uint8_t>(value >> (8 * i))));
    }
  };
  constexpr uint8_t kProximityBits =
      Tincta::kStatusProximityInterrupt | Tincta::kStatusProximityLogicState;

  // Proximity, window 600 to 1000.
  writeValue(InterruptRegister::kProximityThresholdUpper, 2, 1000);
  writeValue(InterruptRegister::kProximityThresholdLower, 2, 600);
  // The interrupt is not enabled yet, so no bits are set even above the window.
  m_chip.SetProximity(1500);
  EXPECT_EQ(Status() & kProximityBits, 0) << "interrupt off";
  writeValue(InterruptRegister::kConfig, 1, kInterruptProximityEnable);
  m_chip.SetProximity(1500);
  // Above the upper threshold 1000, the interrupt fires and the logic state is set.
  EXPECT_EQ(Status() & kProximityBits, kProximityBits);
  m_chip.SetProximity(800);
  EXPECT_EQ(Status() & kProximityBits, Tincta::kStatusProximityLogicState)
      << "inside the window: still near";
  m_chip.SetProximity(500);
  // Below the lower threshold 600, the interrupt fires again and the logic state clears.
  EXPECT_EQ(Status() & kProximityBits, Tincta::kStatusProximityInterrupt);
  writeValue(InterruptRegister::kConfig, 1,
             kInterruptProximityEnable | kInterruptProximityLogicMode);
  // In logic mode a second reading of 500 leaves the state unchanged, so nothing fires.
  m_chip.SetProximity(500);
  EXPECT_EQ(Status() & kProximityBits, 0) << "logic mode fires on a change only";

  // Light on the red channel (code 2), window 100 to 5000.
  writeValue(InterruptRegister::kConfig, 1, kInterruptLightEnable | 0x20);
  writeValue(InterruptRegister::kLightThresholdUpper, 3, 5000);
  writeValue(InterruptRegister::kLightThresholdLower, 3, 100);
  // Only the selected channel counts: red 1000 is inside the window, and the other channels at
  // 9000 are ignored.
  m_chip.SetRawCounts(1000, 9000, 9000, 9000);
  EXPECT_EQ(Status() & Tincta::kStatusLightInterrupt, 0) << "red inside its window";
  m_chip.SetRawCounts(6000, 0, 0, 0);
  EXPECT_EQ(Status() & Tincta::kStatusLightInterrupt, Tincta::kStatusLightInterrupt);
  m_chip.SetRawCounts(50, 0, 0, 0);
  // Falling below the lower threshold 100 fires as well.
  EXPECT_EQ(Status() & Tincta::kStatusLightInterrupt, Tincta::kStatusLightInterrupt);

  // Variance mode on green: a change of more than 8 << 2 = 32 counts.
  writeValue(InterruptRegister::kConfig, 1, kInterruptLightEnable | kInterruptLightVarianceMode | 0x10);
  // Variance code 2 sets the step 8 << 2 = 32. A change of exactly 32, from 1000 to 1032, does not
  // fire; the change from 1032 to 999, 33, does.
  writeValue(InterruptRegister::kLightVariance, 1, 2);
  m_chip.SetRawCounts(0, 1000, 0, 0);
  (void)Status();
  m_chip.SetRawCounts(0, 1032, 0, 0);
  EXPECT_EQ(Status() & Tincta::kStatusLightInterrupt, 0);
  m_chip.SetRawCounts(0, 999, 0, 0);
  EXPECT_EQ(Status() & Tincta::kStatusLightInterrupt, Tincta::kStatusLightInterrupt);
}

TEST(SensorEmulatorAttachTest, AnswersChannelsOpenedAtItsPortAndAddress) {
  // Attaching on the MXP port at the sensor address makes an ordinary frc::I2C handle there reach
  // this chip.
  const auto chip = SensorEmulator::Attach(frc::I2C::kMXP);
  frc::I2C channel(frc::I2C::kMXP, Tincta::kAddress);
  uint8_t id = 0;
  EXPECT_FALSE(channel.Read(Reg(Register::kDeviceID), 1, &id));
  EXPECT_EQ(id, Tincta::kExpectedDeviceID);
  EXPECT_FALSE(channel.Write(Reg(Register::kColorSensorGain), 0x03));
  EXPECT_EQ(chip->GetRegister(Reg(Register::kColorSensorGain)), 0x03);
  // Both the read and the write went into the chip's log.
  EXPECT_EQ(chip->Transfers().size(), 2u);
  // Only EXPECT checks run above, so this detach is always reached, and later tests on the MXP
  // port do not meet this chip.
  standin::DetachDevice(frc::I2C::kMXP, Tincta::kAddress);
}

}  // namespace
}  // namespace zoven::emulator
