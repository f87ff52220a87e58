// The C interface against the library's own classes: the same readings and
// register traffic, statuses instead of optionals, and refusals of what a C
// caller can pass but the classes' types rule out.

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zoven/CIEColor.h>
#include <zoven/ColorMatch.h>
#include <zoven/TinctaC.h>

#include "SensorTestSupport.h"

namespace zoven::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Copies each component into a default-constructed frc::Color instead of using its three-argument
// constructor. That constructor would change zero components (see
// TargetsComeBackAsStoredNotQuantisedAgain), so the copy keeps C values exactly comparable.
frc::Color FromC(const ZovenColor& c) {
  frc::Color result;
  result.red = c.red;
  result.green = c.green;
  result.blue = c.blue;
  return result;
}

// A sensor opened through the C interface, destroyed with the test.
class CSensorTest : public EmulatedSensorTest {
 protected:
  // The C handle goes before the base teardown. m_sensor is null when Open was never called or a
  // test destroyed it itself, and Destroy of null is ignored.
  void TearDown() override {
    ZovenTincta_Destroy(m_sensor);
    EmulatedSensorTest::TearDown();
  }

  // Expects creation to succeed, then clears the chip's recorded transfers. Tests that inspect
  // Transfers() therefore see only traffic after start-up.
  ZovenTincta* Open() {
    EXPECT_EQ(ZovenTincta_Create(static_cast<int32_t>(kPort), &m_sensor), ZOVEN_OK);
    m_chip->ClearTransfers();
    return m_sensor;
  }

  // Freed in TearDown, so a test that destroys it early must set it back to null.
  ZovenTincta* m_sensor = nullptr;
};

// One set of counts for the emulated chip, named for SCOPED_TRACE.
struct Scene {
  const char* name;
  uint32_t red, green, blue, ir, proximity;
};

// Each scene is read through both the C handle and a Tincta on the same port and the same emulated
// chip. Every C result must equal the class's exactly, field by field.
TEST_F(CSensorTest, ReadingsAreTheClassReadings) {
  const Scene scenes[] = {
      {"darkness", 0, 0, 0, 0, 0},
      {"ordinary light", 300, 200, 100, 12, 1999},
      {"full scale", 0x3FFFF, 0x3FFFF, 0x3FFFF, 0x3FFFF, 0x7FF},
      {"one channel", 0, 5000, 0, 7, 1},
  };
  ZovenTincta* c = Open();
  Tincta cpp(kPort);
  for (const Scene& s : scenes) {
    SCOPED_TRACE(s.name);
    m_chip->SetRawCounts(s.red, s.green, s.blue, s.ir);
    m_chip->SetProximity(s.proximity);

    ZovenColor color{};
    ASSERT_EQ(ZovenTincta_GetColor(c, &color), ZOVEN_OK);
    EXPECT_EQ(FromC(color), cpp.GetColor());

    ZovenRawColor raw{};
    ASSERT_EQ(ZovenTincta_GetRawColor(c, &raw), ZOVEN_OK);
    EXPECT_EQ(Tincta::RawColor(raw.red, raw.green, raw.blue, raw.ir), cpp.GetRawColor());

    ZovenCIEColor cie{};
    ASSERT_EQ(ZovenTincta_GetCIEColor(c, &cie), ZOVEN_OK);
    const CIEColor expected = cpp.GetCIEColor();
    EXPECT_EQ(cie.X, expected.GetX());
    EXPECT_EQ(cie.Y, expected.GetY());
    EXPECT_EQ(cie.Z, expected.GetZ());

    // Starts at -1 so a call that returned OK without writing would show, unless the class also
    // gave -1.
    double ir = -1.0;
    ASSERT_EQ(ZovenTincta_GetIR(c, &ir), ZOVEN_OK);
    EXPECT_EQ(ir, cpp.GetIR());

    uint32_t proximity = 0;
    ASSERT_EQ(ZovenTincta_GetProximity(c, &proximity), ZOVEN_OK);
    // Compared with the scene's own value, not through the class.
    EXPECT_EQ(proximity, s.proximity);

    ZovenSnapshot snapshot{};
    ASSERT_EQ(ZovenTincta_GetSnapshot(c, &snapshot), ZOVEN_OK);
    // Wrapping both sides in RawColor compares all four channels as one value.
    EXPECT_EQ(Tincta::RawColor(snapshot.color.red, snapshot.color.green, snapshot.color.blue,
                               snapshot.color.ir),
              Tincta::RawColor(s.red, s.green, s.blue, s.ir));
    EXPECT_EQ(snapshot.proximity, s.proximity);
  }
}

// With reads failing, the snapshot reports no value and writes nothing. The plain raw read still
// returns OK with zero counts.
TEST_F(CSensorTest, FailedSnapshotIsNoValueAndLeavesTheResultAlone) {
  ZovenTincta* c = Open();
  m_chip->SetRawCounts(1, 2, 3, 4);
  m_chip->SetFailReads(true);
  // Every field is 9 so that any write into the caller's record would show.
  ZovenSnapshot snapshot{{9, 9, 9, 9}, 9};
  EXPECT_EQ(ZovenTincta_GetSnapshot(c, &snapshot), ZOVEN_NO_VALUE);
  EXPECT_EQ(snapshot.color.red, 9u);
  EXPECT_EQ(snapshot.proximity, 9u);
  // The other readings keep the class's rule: a failed read is zero counts.
  ZovenRawColor raw{9, 9, 9, 9};
  EXPECT_EQ(ZovenTincta_GetRawColor(c, &raw), ZOVEN_OK);
  EXPECT_EQ(Tincta::RawColor(raw.red, raw.green, raw.blue, raw.ir), Tincta::RawColor(0, 0, 0, 0));
}

// The flag starts at -1 so an unwritten result fails; after Open it is 0, and after the emulated
// power-on reset it is 1.
TEST_F(CSensorTest, ResetFlagIsReported) {
  ZovenTincta* c = Open();
  int32_t reset = -1;
  ASSERT_EQ(ZovenTincta_HasReset(c, &reset), ZOVEN_OK);
  EXPECT_EQ(reset, 0);
  m_chip->PowerOnReset();
  ASSERT_EQ(ZovenTincta_HasReset(c, &reset), ZOVEN_OK);
  EXPECT_EQ(reset, 1);
}

// Sets a gain, resets the chip and reinitialises, then checks that the gain comes back and the
// counts scale with it. Finally the chip goes absent.
TEST_F(CSensorTest, RecoversThroughTheCInterface) {
  ZovenTincta* c = Open();
  ASSERT_EQ(ZovenTincta_SetGain(c, ZOVEN_GAIN_18X), ZOVEN_OK);
  // ZOVEN_SETTINGS_INIT matters: a zero-initialised record has no size and is refused (see
  // "settings record without its size" below).
  ZovenSettings settings = ZOVEN_SETTINGS_INIT;
  ASSERT_EQ(ZovenTincta_GetSettings(c, &settings), ZOVEN_OK);
  EXPECT_EQ(settings.gain, ZOVEN_GAIN_18X);
  EXPECT_EQ(settings.ledFrequency, ZOVEN_LED_60KHZ);
  EXPECT_EQ(settings.ledCurrent, ZOVEN_LED_PULSE_100MA);
  EXPECT_EQ(settings.ledPulses, 32);
  EXPECT_EQ(settings.proximityResolution, ZOVEN_PROXIMITY_11BIT);
  EXPECT_EQ(settings.proximityRate, ZOVEN_PROXIMITY_50MS);
  EXPECT_EQ(settings.colorResolution, ZOVEN_COLOR_19BIT);
  EXPECT_EQ(settings.colorRate, ZOVEN_COLOR_100MS);
  int32_t flag = -1;
  ASSERT_EQ(ZovenTincta_IsConnected(c, &flag), ZOVEN_OK);
  EXPECT_EQ(flag, 1);

  // Light and proximity are set before the reset, so they can show only once Reinitialize has
  // turned measurements back on.
  m_chip->SetRawCounts(10, 20, 30, 40);
  m_chip->SetProximity(5);
  m_chip->PowerOnReset();
  ZovenStatusSnapshot taken{};
  ASSERT_EQ(ZovenTincta_GetStatusSnapshot(c, &taken), ZOVEN_OK);
  EXPECT_NE(taken.status & ZOVEN_STATUS_RESET_FLAG, 0u);
  EXPECT_EQ(taken.snapshot.color.green, 0u) << "measurements are off after a reset";

  // The flag reports whether the chip answered. The gain register holding the earlier value shows
  // the handle rewrites its kept settings, not the defaults.
  ASSERT_EQ(ZovenTincta_Reinitialize(c, &flag), ZOVEN_OK);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(m_chip->GetRegister(Reg(Register::kColorSensorGain)), 0x04) << "the gain set before";
  ASSERT_EQ(ZovenTincta_GetStatusSnapshot(c, &taken), ZOVEN_OK);
  EXPECT_EQ(taken.status & ZOVEN_STATUS_RESET_FLAG, 0u);
  // The light was given at the default gain of 3; at 18 it counts six times as much.
  EXPECT_EQ(Tincta::RawColor(taken.snapshot.color.red, taken.snapshot.color.green,
                             taken.snapshot.color.blue, taken.snapshot.color.ir),
            Tincta::RawColor(60, 120, 180, 240));
  // Proximity comes back as 5 at gain 18, so the gain scales only the colour channels.
  EXPECT_EQ(taken.snapshot.proximity, 5u);

  // With the chip absent, the snapshot gives NO_VALUE, but IsConnected and Reinitialize still
  // return OK and report 0 through the flag. The status judges the arguments; the flag judges the
  // device.
  m_chip->SetAbsent(true);
  EXPECT_EQ(ZovenTincta_GetStatusSnapshot(c, &taken), ZOVEN_NO_VALUE);
  ASSERT_EQ(ZovenTincta_IsConnected(c, &flag), ZOVEN_OK);
  EXPECT_EQ(flag, 0);
  ASSERT_EQ(ZovenTincta_Reinitialize(c, &flag), ZOVEN_OK);
  EXPECT_EQ(flag, 0);
}

// Each call writes its registers in call order; the LED call writes two, the LED register then the
// pulse count of 255 as given. Open cleared the start-up traffic, so exactly these five writes
// remain.
TEST_F(CSensorTest, ConfigurationCodesReachTheirRegisters) {
  ZovenTincta* c = Open();
  EXPECT_EQ(ZovenTincta_SetGain(c, ZOVEN_GAIN_18X), ZOVEN_OK);
  EXPECT_EQ(ZovenTincta_ConfigureProximitySensorLED(c, ZOVEN_LED_100KHZ, ZOVEN_LED_PULSE_2MA, 255),
            ZOVEN_OK);
  EXPECT_EQ(ZovenTincta_ConfigureProximitySensor(c, ZOVEN_PROXIMITY_9BIT, ZOVEN_PROXIMITY_400MS),
            ZOVEN_OK);
  EXPECT_EQ(ZovenTincta_ConfigureColorSensor(c, ZOVEN_COLOR_13BIT, ZOVEN_COLOR_2000MS), ZOVEN_OK);
  EXPECT_THAT(m_chip->Transfers(),
              ElementsAre(WriteOf(Register::kColorSensorGain, 0x04),
                          WriteOf(Register::kProximitySensorLED, 0x38),
                          WriteOf(Register::kProximitySensorPulses, 255),
                          WriteOf(Register::kProximitySensorRate, 0x0F),
                          WriteOf(Register::kColorSensorRate, 0x56)));
}

// The settings record carries its size, so that it can grow: a caller's
// record is filled as far as it reaches and no further, and one too small for
// any version is refused untouched.
TEST_F(CSensorTest, SettingsFillTheCallersRecordAsFarAsItReaches) {
  ZovenTincta* c = Open();
  // Gain 18X makes a filled record differ from the defaults.
  ASSERT_EQ(ZovenTincta_SetGain(c, ZOVEN_GAIN_18X), ZOVEN_OK);
  // A record from a later header: this one's fields, then one it does not know.
  struct Later {
    // Sized as sizeof(Later), the record tells the library there is room past ZovenSettings, yet
    // `added` must keep its -7.
    ZovenSettings known;
    int32_t added;
  };
  const struct {
    const char* name;
    uint32_t size;
    ZovenStatus status;
    bool filled;
  } cases[] = {
      {"this header's record", static_cast<uint32_t>(sizeof(ZovenSettings)), ZOVEN_OK, true},
      {"a later header's record", static_cast<uint32_t>(sizeof(Later)), ZOVEN_OK, true},
      {"no size", 0, ZOVEN_INVALID_ARGUMENT, false},
      {"smaller than any version", ZOVEN_SETTINGS_MIN_SIZE - 1, ZOVEN_INVALID_ARGUMENT, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // A fresh record for each case. The sentinels -1 and -7 reveal any field the call writes when
    // it should not.
    Later record{};
    record.known.size = k.size;
    record.known.gain = -1;
    record.known.colorRate = -1;
    record.added = -7;
    EXPECT_EQ(ZovenTincta_GetSettings(c, &record.known), k.status);
    EXPECT_EQ(record.known.size, k.size) << "the size stays the caller's";
    EXPECT_EQ(record.known.gain, k.filled ? ZOVEN_GAIN_18X : -1);
    EXPECT_EQ(record.known.colorRate, k.filled ? ZOVEN_COLOR_100MS : -1);
    EXPECT_EQ(record.added, -7) << "nothing is written past the fields this library knows";
  }
}

// Each call gets INVALID_ARGUMENT: a null handle or result, a port other than the two, or a code
// outside its enumeration. No handle is made and no bus traffic occurs, so every check happens
// before the chip is touched.
TEST_F(CSensorTest, RefusesWhatTheClassTypesRuleOut) {
  ZovenTincta* c = Open();
  ZovenColor color{};
  ZovenRawColor raw{};
  ZovenCIEColor cie{};
  ZovenSnapshot snapshot{};
  ZovenStatusSnapshot statusSnapshot{};
  ZovenSettings settings{};
  double value = 0.0;
  uint32_t count = 0;
  int32_t flag = 0;
  ZovenTincta* created = nullptr;
  struct Case {
    const char* name;
    // std::function lets capturing and capture-free lambdas share one array.
    std::function<ZovenStatus()> call;
  };
  const Case cases[] = {
      {"create without a result", [] { return ZovenTincta_Create(ZOVEN_PORT_ONBOARD, nullptr); }},
      {"create on port 2", [&] { return ZovenTincta_Create(2, &created); }},
      {"create on port -1", [&] { return ZovenTincta_Create(-1, &created); }},
      {"colour of no sensor", [&] { return ZovenTincta_GetColor(nullptr, &color); }},
      {"colour into nothing", [&] { return ZovenTincta_GetColor(c, nullptr); }},
      {"raw colour of no sensor", [&] { return ZovenTincta_GetRawColor(nullptr, &raw); }},
      {"raw colour into nothing", [&] { return ZovenTincta_GetRawColor(c, nullptr); }},
      {"CIE colour into nothing", [&] { return ZovenTincta_GetCIEColor(c, nullptr); }},
      {"CIE colour of no sensor", [&] { return ZovenTincta_GetCIEColor(nullptr, &cie); }},
      {"IR into nothing", [&] { return ZovenTincta_GetIR(c, nullptr); }},
      {"IR of no sensor", [&] { return ZovenTincta_GetIR(nullptr, &value); }},
      {"proximity into nothing", [&] { return ZovenTincta_GetProximity(c, nullptr); }},
      {"proximity of no sensor", [&] { return ZovenTincta_GetProximity(nullptr, &count); }},
      {"snapshot into nothing", [&] { return ZovenTincta_GetSnapshot(c, nullptr); }},
      {"snapshot of no sensor", [&] { return ZovenTincta_GetSnapshot(nullptr, &snapshot); }},
      {"reset into nothing", [&] { return ZovenTincta_HasReset(c, nullptr); }},
      {"reset of no sensor", [&] { return ZovenTincta_HasReset(nullptr, &flag); }},
      {"status snapshot into nothing", [&] { return ZovenTincta_GetStatusSnapshot(c, nullptr); }},
      {"status snapshot of no sensor",
       [&] { return ZovenTincta_GetStatusSnapshot(nullptr, &statusSnapshot); }},
      {"reinitialise into nothing", [&] { return ZovenTincta_Reinitialize(c, nullptr); }},
      {"reinitialise no sensor", [&] { return ZovenTincta_Reinitialize(nullptr, &flag); }},
      {"connected into nothing", [&] { return ZovenTincta_IsConnected(c, nullptr); }},
      {"connected of no sensor", [&] { return ZovenTincta_IsConnected(nullptr, &flag); }},
      {"settings into nothing", [&] { return ZovenTincta_GetSettings(c, nullptr); }},
      {"settings of no sensor", [&] { return ZovenTincta_GetSettings(nullptr, &settings); }},
      {"settings record without its size", [&] { return ZovenTincta_GetSettings(c, &settings); }},
      {"gain of no sensor", [&] { return ZovenTincta_SetGain(nullptr, ZOVEN_GAIN_1X); }},
      {"gain code 5", [&] { return ZovenTincta_SetGain(c, 5); }},
      {"gain code -1", [&] { return ZovenTincta_SetGain(c, -1); }},
      {"LED frequency between codes",
       [&] { return ZovenTincta_ConfigureProximitySensorLED(c, 0x19, ZOVEN_LED_PULSE_2MA, 1); }},
      {"LED current 8",
       [&] { return ZovenTincta_ConfigureProximitySensorLED(c, ZOVEN_LED_60KHZ, 8, 1); }},
      {"LED of no sensor",
       [&] {
         return ZovenTincta_ConfigureProximitySensorLED(nullptr, ZOVEN_LED_60KHZ,
                                                        ZOVEN_LED_PULSE_2MA, 1);
       }},
      {"proximity resolution 4",
       [&] { return ZovenTincta_ConfigureProximitySensor(c, 4, ZOVEN_PROXIMITY_6MS); }},
      {"proximity rate 0",
       [&] { return ZovenTincta_ConfigureProximitySensor(c, ZOVEN_PROXIMITY_8BIT, 0); }},
      {"proximity of no sensor",
       [&] {
         return ZovenTincta_ConfigureProximitySensor(nullptr, ZOVEN_PROXIMITY_8BIT,
                                                     ZOVEN_PROXIMITY_6MS);
       }},
      {"colour resolution 0x60",
       [&] { return ZovenTincta_ConfigureColorSensor(c, 0x60, ZOVEN_COLOR_25MS); }},
      {"colour rate 7", [&] { return ZovenTincta_ConfigureColorSensor(c, ZOVEN_COLOR_20BIT, 7); }},
      {"colour of no sensor",
       [&] {
         return ZovenTincta_ConfigureColorSensor(nullptr, ZOVEN_COLOR_20BIT, ZOVEN_COLOR_25MS);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A call returning anything else, including OK, fails under its own name.
    EXPECT_EQ(k.call(), ZOVEN_INVALID_ARGUMENT);
  }
  EXPECT_EQ(created, nullptr);
  EXPECT_THAT(m_chip->Transfers(), IsEmpty());
  // Destroy of null is ignored, like delete.
  ZovenTincta_Destroy(nullptr);  // ignored, like delete
}

TEST_F(CSensorTest, SimulatedSensorReadsTheSimulatedValues) {
  standin::SetSimDevicesEnabled(true);
  ZovenTincta* c = Open();
  const frc::sim::SimDeviceSim device = SimulatedSensor(kPort);
  // Uses the SimDeviceSim's bool conversion, which is false when no device of that name exists.
  ASSERT_TRUE(device);
  device.GetDouble(Tincta::kSimRedName).Set(300.0);
  device.GetDouble(Tincta::kSimGreenName).Set(200.0);
  device.GetDouble(Tincta::kSimBlueName).Set(100.0);
  device.GetDouble(Tincta::kSimIRName).Set(12.75);
  device.GetDouble(Tincta::kSimProximityName).Set(1999.9);

  ZovenRawColor raw{};
  ASSERT_EQ(ZovenTincta_GetRawColor(c, &raw), ZOVEN_OK);
  EXPECT_EQ(Tincta::RawColor(raw.red, raw.green, raw.blue, raw.ir),
            Tincta::RawColor(300, 200, 100, 12));
  double ir = 0.0;
  ASSERT_EQ(ZovenTincta_GetIR(c, &ir), ZOVEN_OK);
  EXPECT_EQ(ir, 12.75);
  ZovenColor color{};
  ASSERT_EQ(ZovenTincta_GetColor(c, &color), ZOVEN_OK);
  EXPECT_EQ(FromC(color), frc::Color(0.5, 1.0 / 3.0, 1.0 / 6.0));
  int32_t reset = -1;
  ASSERT_EQ(ZovenTincta_HasReset(c, &reset), ZOVEN_OK);
  EXPECT_EQ(reset, 0);
  // No transfers: a simulated sensor never reaches the emulated chip.
  EXPECT_THAT(m_chip->Transfers(), IsEmpty());

  // Destroying the sensor frees its simulated device.
  ZovenTincta_Destroy(m_sensor);
  // Cleared so TearDown does not destroy the handle a second time.
  m_sensor = nullptr;
  EXPECT_FALSE(SimulatedSensor(kPort));
}

TEST_F(CSensorTest, ReaderPollsInTheBackground) {
  m_chip->SetRawCounts(100, 200, 300, 400);
  m_chip->SetProximity(9);
  // A steady clock lets the emulated chip produce measurements as real time passes, which the
  // background reader needs.
  m_chip->SetClock(SensorEmulator::SteadyClock());
  ZovenTincta* sensor = Open();
  // One reader of its own sensor, then one of the caller's: one at a time,
  // since two readers of one chip would take each other's data-ready bits
  // (reading the status clears them) and starve each other.
  const std::function<ZovenStatus(ZovenTinctaReader**)> creators[] = {
      [](ZovenTinctaReader** out) {
        return ZovenTinctaReader_Create(static_cast<int32_t>(kPort), out);
      },
      [sensor](ZovenTinctaReader** out) { return ZovenTinctaReader_CreateFor(sensor, out); },
  };
  for (const auto& create : creators) {
    ZovenTinctaReader* reader = nullptr;
    ASSERT_EQ(create(&reader), ZOVEN_OK);
    int32_t flag = 0;
    // The longest timeout waits as long as it takes: here, for the chip's
    // first measurement.
    ZovenReading reading{};
    ASSERT_EQ(ZovenTinctaReader_GetReading(reader, &reading), ZOVEN_OK);
    // Sequence 0 means no measurement yet. Each pass waits for one more poll than the last reading
    // counted, with INT64_MAX as the timeout, and a flag of 1 means that count was reached.
    while (reading.sequence == 0) {
      ASSERT_EQ(ZovenTinctaReader_WaitForPolls(reader, reading.polls + 1, INT64_MAX, &flag),
                ZOVEN_OK);
      ASSERT_EQ(flag, 1);
      ASSERT_EQ(ZovenTinctaReader_GetReading(reader, &reading), ZOVEN_OK);
    }
    EXPECT_EQ(Tincta::RawColor(reading.raw.red, reading.raw.green, reading.raw.blue,
                               reading.raw.ir),
              Tincta::RawColor(100, 200, 300, 400));
    EXPECT_EQ(reading.proximity, 9u);
    // Colour divides by red plus green plus blue only: 100, 200 and 300 out of 600 give 1/6, 1/3
    // and 1/2. IR 400 is left out of the sum.
    EXPECT_EQ(FromC(reading.color), frc::Color(1.0 / 6.0, 1.0 / 3.0, 0.5));
    EXPECT_GE(reading.ageNanoseconds, 0);
    EXPECT_GE(reading.sequence, 1u);
    // Polls count attempts and sequence counts measurements, so polls is never below sequence.
    EXPECT_GE(reading.polls, reading.sequence);
    EXPECT_EQ(reading.connected, 1);
    ASSERT_EQ(ZovenTinctaReader_IsConnected(reader, &flag), ZOVEN_OK);
    EXPECT_EQ(flag, 1);

    int64_t period = 0;
    ASSERT_EQ(ZovenTinctaReader_GetPeriod(reader, &period), ZOVEN_OK);
    EXPECT_EQ(period, 200'000'000) << "19 bits integrate for 200 ms";
    // Periods are nanoseconds; 250 ms is set and read back.
    ASSERT_EQ(ZovenTinctaReader_SetPeriod(reader, 250'000'000), ZOVEN_OK);
    ASSERT_EQ(ZovenTinctaReader_GetPeriod(reader, &period), ZOVEN_OK);
    EXPECT_EQ(period, 250'000'000);
    ASSERT_EQ(ZovenTinctaReader_SetPeriod(reader, INT64_MAX), ZOVEN_OK);
    ASSERT_EQ(ZovenTinctaReader_GetPeriod(reader, &period), ZOVEN_OK);
    EXPECT_EQ(period, INT64_MAX) << "crosses unchanged";
    // Starts at 1 so that a written 0 shows.
    uint64_t resets = 1;
    ASSERT_EQ(ZovenTinctaReader_GetResetCount(reader, &resets), ZOVEN_OK);
    EXPECT_EQ(resets, 0u);
    // Each reader is destroyed before the next is made. The CreateFor reader leaves `sensor` to
    // the fixture's TearDown.
    ZovenTinctaReader_Destroy(reader);
  }
}

// Same refusals for the reader: null handles, null results, port 2 and codes outside their
// enumerations. The trace names calls by index.
TEST_F(CSensorTest, ReaderRefusesWhatTheClassTypesRuleOut) {
  ZovenTinctaReader* reader = nullptr;
  ASSERT_EQ(ZovenTinctaReader_Create(static_cast<int32_t>(kPort), &reader), ZOVEN_OK);
  ZovenTinctaReader* created = nullptr;
  ZovenReading reading{};
  int32_t flag = 0;
  int64_t period = 0;
  uint64_t resets = 0;
  const std::function<ZovenStatus()> calls[] = {
      [&] { return ZovenTinctaReader_Create(2, &created); },
      [&] { return ZovenTinctaReader_Create(ZOVEN_PORT_ONBOARD, nullptr); },
      [&] { return ZovenTinctaReader_CreateFor(nullptr, &created); },
      [&] { return ZovenTinctaReader_GetReading(nullptr, &reading); },
      [&] { return ZovenTinctaReader_GetReading(reader, nullptr); },
      [&] { return ZovenTinctaReader_IsConnected(nullptr, &flag); },
      [&] { return ZovenTinctaReader_IsConnected(reader, nullptr); },
      [&] { return ZovenTinctaReader_WaitForPolls(nullptr, 1, 0, &flag); },
      [&] { return ZovenTinctaReader_WaitForPolls(reader, 1, 0, nullptr); },
      [&] { return ZovenTinctaReader_SetPeriod(nullptr, 1); },
      [&] { return ZovenTinctaReader_GetPeriod(nullptr, &period); },
      [&] { return ZovenTinctaReader_GetPeriod(reader, nullptr); },
      [&] { return ZovenTinctaReader_GetResetCount(nullptr, &resets); },
      [&] { return ZovenTinctaReader_GetResetCount(reader, nullptr); },
      [&] { return ZovenTinctaReader_SetGain(reader, 5); },
      [&] { return ZovenTinctaReader_SetGain(nullptr, ZOVEN_GAIN_1X); },
      [&] { return ZovenTinctaReader_ConfigureColorSensor(reader, 0x60, ZOVEN_COLOR_25MS); },
      [&] { return ZovenTinctaReader_ConfigureProximitySensor(reader, 4, ZOVEN_PROXIMITY_6MS); },
      [&] {
        return ZovenTinctaReader_ConfigureProximitySensorLED(reader, 0x19, ZOVEN_LED_PULSE_2MA, 1);
      },
  };
  for (std::size_t i = 0; i < std::size(calls); ++i) {
    SCOPED_TRACE("call " + std::to_string(i));
    EXPECT_EQ(calls[i](), ZOVEN_INVALID_ARGUMENT);
  }
  // No refused Create or CreateFor wrote a handle.
  EXPECT_EQ(created, nullptr);
  ZovenTinctaReader_Destroy(reader);
  ZovenTinctaReader_Destroy(nullptr);  // ignored, like delete
}

// A matcher through the C interface, with its targets.
class CColorMatchTest : public ::testing::Test {
 protected:
  // Creation is asserted, so a failure stops the test before m_matcher is used.
  void SetUp() override { ASSERT_EQ(ZovenColorMatch_Create(&m_matcher), ZOVEN_OK); }
  void TearDown() override { ZovenColorMatch_Destroy(m_matcher); }

  ZovenColorMatch* m_matcher = nullptr;
};

// Gives the same targets to the C matcher and to the class, then compares each measured colour:
// closest target and confidence, then MatchColor's target or, when the class gives none, NO_VALUE
// with the 7s untouched.
TEST_F(CColorMatchTest, MatchesAsTheClassDoes) {
  const ZovenColor targets[] = {{0.5, 0.25, 0.25}, {0.2, 0.6, 0.2}, {0.0, 0.0, 1.0}};
  ColorMatch cpp;
  for (const ZovenColor& t : targets) {
    ASSERT_EQ(ZovenColorMatch_AddColorMatch(m_matcher, &t), ZOVEN_OK);
    cpp.AddColorMatch(FromC(t));
  }
  const ZovenColor measured[] = {{0.5, 0.26, 0.24}, {0.21, 0.6, 0.19}, {0.4, 0.3, 0.3},
                                 {0.0, 0.0, 0.0},   {0.0, 0.1, 0.9},   {NAN, 0.1, 0.1}};
  for (const ZovenColor& m : measured) {
    SCOPED_TRACE(::testing::PrintToString(FromC(m)));
    double expectedConfidence = -1.0;
    const frc::Color expectedClosest = cpp.MatchClosestColor(FromC(m), expectedConfidence);
    ZovenColor closest{};
    double confidence = -1.0;
    ASSERT_EQ(ZovenColorMatch_MatchClosestColor(m_matcher, &m, &closest, &confidence), ZOVEN_OK);
    EXPECT_EQ(FromC(closest), expectedClosest);
    EXPECT_EQ(confidence, expectedConfidence);

    const std::optional<frc::Color> expectedMatch = cpp.MatchColor(FromC(m), expectedConfidence);
    ZovenColor match{7, 7, 7};
    confidence = -1.0;
    const ZovenStatus status = ZovenColorMatch_MatchColor(m_matcher, &m, &match, &confidence);
    // Confidence is compared before the branch, so it must be written whether or not a target
    // matched.
    EXPECT_EQ(confidence, expectedConfidence);
    if (expectedMatch) {
      ASSERT_EQ(status, ZOVEN_OK);
      EXPECT_EQ(FromC(match), *expectedMatch);
    } else {
      EXPECT_EQ(status, ZOVEN_NO_VALUE);
      EXPECT_EQ(match.red, 7.0);
    }
  }
}

TEST_F(CColorMatchTest, TargetsComeBackAsStoredNotQuantisedAgain) {
  // frc::Color's constructor would turn these 0.0 components into 1/8192.
  const ZovenColor blue{0.0, 0.0, 1.0};
  ASSERT_EQ(ZovenColorMatch_AddColorMatch(m_matcher, &blue), ZOVEN_OK);
  ZovenColor match{};
  // A null confidence pointer is accepted; only the other pointers are required.
  ASSERT_EQ(ZovenColorMatch_MatchColor(m_matcher, &blue, &match, nullptr), ZOVEN_OK);
  EXPECT_EQ(match.red, 0.0);
  EXPECT_EQ(match.green, 0.0);
  EXPECT_EQ(match.blue, 1.0);
}

// A copy is independent: the threshold and target added to the copy leave the original unchanged.
TEST_F(CColorMatchTest, ThresholdAndCopies) {
  const ZovenColor red{1.0, 0.0, 0.0};
  const ZovenColor reddish{0.8, 0.2, 0.0};
  ASSERT_EQ(ZovenColorMatch_AddColorMatch(m_matcher, &red), ZOVEN_OK);

  ZovenColorMatch* copy = nullptr;
  ASSERT_EQ(ZovenColorMatch_Copy(m_matcher, &copy), ZOVEN_OK);
  ASSERT_EQ(ZovenColorMatch_SetConfidenceThreshold(copy, 0.5), ZOVEN_OK);
  ASSERT_EQ(ZovenColorMatch_AddColorMatch(copy, &reddish), ZOVEN_OK);

  // The original keeps its threshold of 0.95 and its one target.
  ZovenColor match{};
  double confidence = -1.0;
  EXPECT_EQ(ZovenColorMatch_MatchColor(m_matcher, &reddish, &match, &confidence), ZOVEN_NO_VALUE);
  // On no match the original still writes a confidence, 0.0 here.
  EXPECT_EQ(confidence, 0.0);
  EXPECT_EQ(ZovenColorMatch_MatchColor(copy, &reddish, &match, &confidence), ZOVEN_OK);
  EXPECT_EQ(FromC(match), FromC(reddish));
  ZovenColorMatch_Destroy(copy);
}

// Each call lacks one required pointer; the last two show ToRGB refuses a null input whether or
// not an output is given.
TEST_F(CColorMatchTest, RefusesMissingArguments) {
  const ZovenColor colour{0.5, 0.5, 0.0};
  ZovenColor out{};
  ZovenColorMatch* made = nullptr;
  const std::function<ZovenStatus()> calls[] = {
      [] { return ZovenColorMatch_Create(nullptr); },
      [&] { return ZovenColorMatch_Copy(nullptr, &made); },
      [&] { return ZovenColorMatch_Copy(m_matcher, nullptr); },
      [&] { return ZovenColorMatch_AddColorMatch(nullptr, &colour); },
      [&] { return ZovenColorMatch_AddColorMatch(m_matcher, nullptr); },
      [&] { return ZovenColorMatch_SetConfidenceThreshold(nullptr, 0.5); },
      [&] { return ZovenColorMatch_MatchClosestColor(nullptr, &colour, &out, nullptr); },
      [&] { return ZovenColorMatch_MatchClosestColor(m_matcher, nullptr, &out, nullptr); },
      [&] { return ZovenColorMatch_MatchClosestColor(m_matcher, &colour, nullptr, nullptr); },
      [&] { return ZovenColorMatch_MatchColor(nullptr, &colour, &out, nullptr); },
      [&] { return ZovenColorMatch_MatchColor(m_matcher, nullptr, &out, nullptr); },
      [&] { return ZovenColorMatch_MatchColor(m_matcher, &colour, nullptr, nullptr); },
      [&] { return ZovenCIEColor_ToRGB(nullptr, &out); },
      [] { return ZovenCIEColor_ToRGB(nullptr, nullptr); },
  };
  for (std::size_t i = 0; i < std::size(calls); ++i) {
    SCOPED_TRACE("call " + std::to_string(i));
    EXPECT_EQ(calls[i](), ZOVEN_INVALID_ARGUMENT);
  }
  EXPECT_EQ(made, nullptr);
  ZovenColorMatch_Destroy(nullptr);  // ignored, like delete
}

// Includes zero, negative and out-of-range components, NaN and infinity. Whatever the class's
// ToRGB gives for these, the C conversion must match it exactly.
TEST(CIEColorCTest, ToRGBIsTheClassConversion) {
  const double inf = std::numeric_limits<double>::infinity();
  const ZovenCIEColor colours[] = {
      {0, 0, 0}, {95.047, 100.0, 108.883}, {41.24, 21.26, 1.93}, {50, -3, 250}, {NAN, 1, inf}};
  for (const ZovenCIEColor& c : colours) {
    SCOPED_TRACE(std::to_string(c.X) + " " + std::to_string(c.Y) + " " + std::to_string(c.Z));
    ZovenColor rgb{};
    ASSERT_EQ(ZovenCIEColor_ToRGB(&c, &rgb), ZOVEN_OK);
    EXPECT_EQ(FromC(rgb), CIEColor(c.X, c.Y, c.Z).ToRGB());
  }
}

}  // namespace
}  // namespace zoven::testing
