// Connected status, remembered settings, the status snapshot and restoring a
// sensor in place after a reset.

#include <cstdint>
#include <functional>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SensorTestSupport.h"

namespace zoven::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using T = Tincta;

using RecoveryTest = EmulatedSensorTest;

// What a program might have set, each away from its default.
void ApplyUserSettings(Tincta& sensor) {
  sensor.SetGain(T::GainFactor::k18x);
  sensor.ConfigureColorSensor(T::ColorResolution::k16bit, T::ColorMeasurementRate::k25ms);
  sensor.ConfigureProximitySensor(T::ProximityResolution::k9bit,
                                  T::ProximityMeasurementRate::k200ms);
  // The last argument is the pulse count, which GetSettings reports back as ledPulses.
  sensor.ConfigureProximitySensorLED(T::LEDPulseFrequency::k90kHz, T::LEDCurrent::kPulse25mA, 7);
}

// Registers 0x00 to 0x05 after start-up with the user's settings in place.
const std::vector<uint8_t> kUserRegisters = {0x07, 0x33, 0x07, 0x0E, 0x40, 0x04};

// Reads the chip's registers directly, from register 0 up to and including kColorSensorGain. The
// result therefore shows what the chip holds, not what the driver remembers.
std::vector<uint8_t> ConfigurationRegisters(const SensorEmulator& chip) {
  std::vector<uint8_t> bytes;
  for (int reg = 0; reg <= Reg(Register::kColorSensorGain); ++reg) {
    bytes.push_back(chip.GetRegister(reg));
  }
  return bytes;
}

// Compares the eight fields one by one, so the check fails if any single field differs.
bool SameSettings(const T::Settings& a, const T::Settings& b) {
  return a.gain == b.gain && a.ledFrequency == b.ledFrequency && a.ledCurrent == b.ledCurrent &&
         a.ledPulses == b.ledPulses && a.proximityResolution == b.proximityResolution &&
         a.proximityRate == b.proximityRate && a.colorResolution == b.colorResolution &&
         a.colorRate == b.colorRate;
}

// IsConnected reports the outcome of the latest transfer of any kind, read or write. The steps
// alternate success and failure, so each step must flip the result.
TEST_F(RecoveryTest, IsConnectedFollowsTheLastTransfer) {
  m_chip->SetAbsent(true);
  Tincta sensor(kPort);
  EXPECT_FALSE(sensor.IsConnected()) << "nothing has answered yet";

  m_chip->SetAbsent(false);
  const struct {
    const char* name;
    std::function<void(SensorEmulator&, Tincta&)> act;
    bool connected;
  } steps[] = {
      {"a read succeeds", [](SensorEmulator&, Tincta& s) { s.GetProximity(); }, true},
      {"a read fails",
       [](SensorEmulator& chip, Tincta& s) {
         chip.FailNextTransfers(1);
         s.GetRawColor();
       },
       false},
      {"a write succeeds", [](SensorEmulator&, Tincta& s) { s.SetGain(T::GainFactor::k1x); },
       true},
      {"a write fails",
       [](SensorEmulator& chip, Tincta& s) {
         chip.FailNextTransfers(1);
         s.SetGain(T::GainFactor::k1x);
       },
       false},
      {"a snapshot succeeds", [](SensorEmulator&, Tincta& s) { s.GetSnapshot(); }, true},
      {"the status read fails",
       [](SensorEmulator& chip, Tincta& s) {
         chip.FailNextTransfers(1);
         s.HasReset();
       },
       false},
      {"the infrared read succeeds", [](SensorEmulator&, Tincta& s) { s.GetIR(); }, true},
  };
  // The steps run in order on one sensor, and each starts from the state the previous step left.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.act(*m_chip, sensor);
    EXPECT_EQ(sensor.IsConnected(), step.connected);
  }
}

// With simulated devices on, the sensor counts as connected even though the chip is absent and the
// write to it fails.
TEST_F(RecoveryTest, IsConnectedIsTrueInSimulationWhateverTheBusDoes) {
  standin::SetSimDevicesEnabled(true);
  m_chip->SetAbsent(true);
  Tincta sensor(kPort);
  EXPECT_TRUE(sensor.IsConnected());
  sensor.SetGain(T::GainFactor::k9x);  // fails on the absent chip
  EXPECT_TRUE(sensor.IsConnected());
}

// A setting changes in GetSettings only once its write succeeded; a failed write leaves the
// remembered value as it was.
TEST_F(RecoveryTest, SettingsAreRememberedOnlyOnceTheirWriteSucceeded) {
  auto sensor = MakeSensor();
  EXPECT_TRUE(SameSettings(sensor->GetSettings(), T::Settings{})) << "the defaults at first";

  ApplyUserSettings(*sensor);
  const T::Settings user = sensor->GetSettings();
  EXPECT_EQ(user.gain, T::GainFactor::k18x);
  EXPECT_EQ(user.colorResolution, T::ColorResolution::k16bit);
  EXPECT_EQ(user.colorRate, T::ColorMeasurementRate::k25ms);
  EXPECT_EQ(user.proximityResolution, T::ProximityResolution::k9bit);
  EXPECT_EQ(user.proximityRate, T::ProximityMeasurementRate::k200ms);
  EXPECT_EQ(user.ledFrequency, T::LEDPulseFrequency::k90kHz);
  EXPECT_EQ(user.ledCurrent, T::LEDCurrent::kPulse25mA);
  EXPECT_EQ(user.ledPulses, 7);

  // Every write fails: the chip keeps the old settings, and so does the driver.
  m_chip->SetFailWrites(true);
  sensor->SetGain(T::GainFactor::k1x);
  sensor->ConfigureColorSensor(T::ColorResolution::k20bit, T::ColorMeasurementRate::k2000ms);
  sensor->ConfigureProximitySensor(T::ProximityResolution::k8bit,
                                   T::ProximityMeasurementRate::k6ms);
  sensor->ConfigureProximitySensorLED(T::LEDPulseFrequency::k60kHz, T::LEDCurrent::kPulse2mA, 1);
  EXPECT_TRUE(SameSettings(sensor->GetSettings(), user));

  // The LED settings span two registers, remembered one by one.
  m_chip->SetFailWrites(false);
  // Only the first transfer fails. Frequency and current keep 90 kHz and 25 mA while the pulse
  // count becomes 9, so the failed write carried frequency and current, and the pulse count went
  // in a later write.
  m_chip->FailNextTransfers(1);
  sensor->ConfigureProximitySensorLED(T::LEDPulseFrequency::k100kHz, T::LEDCurrent::kPulse2mA, 9);
  EXPECT_EQ(sensor->GetSettings().ledFrequency, T::LEDPulseFrequency::k90kHz);
  EXPECT_EQ(sensor->GetSettings().ledCurrent, T::LEDCurrent::kPulse25mA);
  EXPECT_EQ(sensor->GetSettings().ledPulses, 9);
}

// In simulation the settings are stored without reaching the bus. Reinitialize then succeeds with
// no transfers, even though the chip is absent.
TEST_F(RecoveryTest, SimulationRemembersSettingsAsSet) {
  standin::SetSimDevicesEnabled(true);
  m_chip->SetAbsent(true);
  Tincta sensor(kPort);
  sensor.ConfigureColorSensor(T::ColorResolution::k17bit, T::ColorMeasurementRate::k50ms);
  EXPECT_EQ(sensor.GetSettings().colorRate, T::ColorMeasurementRate::k50ms);

  m_chip->ClearTransfers();
  EXPECT_TRUE(sensor.Reinitialize()) << "nothing to restore in simulation";
  EXPECT_THAT(m_chip->Transfers(), IsEmpty());
}

TEST_F(RecoveryTest, ReinitializeRestoresTheUsersSettingsAfterAReset) {
  auto sensor = MakeSensor();
  ApplyUserSettings(*sensor);
  m_chip->PowerOnReset();
  // Guards the test: if the reset had left the user's values in place, the final register
  // comparison would pass without Reinitialize writing anything.
  ASSERT_NE(ConfigurationRegisters(*m_chip), kUserRegisters);
  m_chip->ClearTransfers();

  EXPECT_TRUE(sensor->Reinitialize());

  // Identity and status in one read, clearing the reset flag before the
  // writes; then the start-up writes in register order with the user's values.
  std::vector<TransferRecord> restore = {ReadOf(Register::kDeviceID, {0xC2, 0x20})};
  // GetSettings still holds the user's values here, so these are the start-up writes carrying
  // those values rather than the defaults.
  for (const TransferRecord& write : StartupTransfers(sensor->GetSettings())) {
    restore.push_back(write);
  }
  EXPECT_EQ(m_chip->Transfers(), restore);
  EXPECT_EQ(ConfigurationRegisters(*m_chip), kUserRegisters);
  // HasReset is false because the identity and status read cleared the flag.
  EXPECT_FALSE(sensor->HasReset());
  EXPECT_THAT(standin::GetDriverStationReports(), IsEmpty());
}

// With the chip absent, Reinitialize fails after one failed two-byte read of the device ID and
// makes no writes. Once the chip is present and in its power-up state, a second call writes the
// default configuration, because no setting was ever changed.
TEST_F(RecoveryTest, ReinitializeBringsUpASensorThatWasAbsentAtConstruction) {
  m_chip->SetAbsent(true);
  auto sensor = MakeSensor();
  ASSERT_FALSE(sensor->Reinitialize());
  EXPECT_THAT(m_chip->Transfers(), ElementsAre(FailedReadOf(Register::kDeviceID, 2)));

  m_chip->SetAbsent(false);
  m_chip->PowerOnReset();  // plugged in: powers up
  EXPECT_TRUE(sensor->Reinitialize());
  EXPECT_EQ(ConfigurationRegisters(*m_chip),
            (std::vector<uint8_t>{0x07, 0x1E, 0x20, 0x1C, 0x12, 0x01}))
      << "the default configuration";
}

// A device ID other than 0xC2 stops Reinitialize after its read: it returns false and makes no
// writes.
TEST_F(RecoveryTest, ReinitializeFailsOnAForeignDeviceWithoutWriting) {
  auto sensor = MakeSensor();
  m_chip->SetDeviceId(0xC3);
  EXPECT_FALSE(sensor->Reinitialize());
  EXPECT_THAT(m_chip->Transfers(), ElementsAre(ReadOf(Register::kDeviceID, {0xC3, 0x00})));
}

// With every write failing, Reinitialize still tries each one (one read plus kStartupWriteCount
// writes) and returns false. The remembered settings are left alone, so the next call can still
// write the user's values.
TEST_F(RecoveryTest, ReinitializeWithAFailedWriteSaysSoAndWritesTheRest) {
  auto sensor = MakeSensor();
  ApplyUserSettings(*sensor);
  m_chip->PowerOnReset();
  m_chip->ClearTransfers();
  m_chip->SetFailWrites(true);
  EXPECT_FALSE(sensor->Reinitialize());
  EXPECT_EQ(m_chip->Transfers().size(), 1 + kStartupWriteCount) << "the read and every write";

  // The settings survive the failure, and a second call completes the job.
  m_chip->SetFailWrites(false);
  EXPECT_TRUE(sensor->Reinitialize());
  EXPECT_EQ(ConfigurationRegisters(*m_chip), kUserRegisters);
}

// Reads fifteen bytes from kMainStatus: the status byte, two proximity bytes, then a twelve-byte
// colour block laid out like the one at kDataInfrared.
TEST_F(RecoveryTest, StatusSnapshotIsOneFifteenByteReadAtTheStatus) {
  auto sensor = MakeSensor();
  const std::vector<uint8_t> bytes = {0x29,                          // reset, light and proximity ready
                                      0xD2, 0x04,                    // proximity 1234
                                      0x10, 0x27, 0x00,              // infrared 10000
                                      0x20, 0x4E, 0x00,              // green 20000
                                      0x30, 0x75, 0x00,              // blue 30000
                                      0x40, 0x9C, 0x00};             // red 40000
  SetRegisters(Register::kMainStatus, bytes);
  m_chip->ClearTransfers();

  const auto read = sensor->GetStatusSnapshot();

  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->status.resetFlag, 1);
  EXPECT_EQ(read->status.lightDataReady, 1);
  EXPECT_EQ(read->status.proximityDataReady, 1);
  EXPECT_EQ(read->status.lightInterrupt, 0);
  EXPECT_EQ(read->snapshot.color, T::RawColor(40000, 20000, 30000, 10000));
  EXPECT_EQ(read->snapshot.proximity, 1234u);
  EXPECT_THAT(m_chip->Transfers(), ElementsAre(ReadOf(Register::kMainStatus, bytes)));
  EXPECT_FALSE(sensor->HasReset()) << "the snapshot's read cleared the flag";

  // A failed read gives no snapshot at all, not a snapshot of zeros.
  m_chip->FailNextTransfers(1);
  EXPECT_FALSE(sensor->GetStatusSnapshot().has_value());
}

// In simulation the snapshot takes its counts from the simulated device's values, and its reset
// flag is clear.
TEST_F(RecoveryTest, StatusSnapshotInSimulationHasAClearStatus) {
  standin::SetSimDevicesEnabled(true);
  Tincta sensor(kPort);
  const auto device = SimulatedSensor(kPort);
  hal::SimDouble(device.GetDouble(T::kSimRedName)).Set(5.0);
  hal::SimDouble(device.GetDouble(T::kSimProximityName)).Set(9.0);

  const auto read = sensor.GetStatusSnapshot();

  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->status.resetFlag, 0);
  EXPECT_EQ(read->snapshot.color.red, 5u);
  EXPECT_EQ(read->snapshot.proximity, 9u);
}

}  // namespace
}  // namespace zoven::testing
