// The inline classes over the C interface, as a program built with another
// compiler sees them: the library's classes' names, methods and results.
// This file must not include the library's own class headers.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <frc/I2C.h>
#include <frc/simulation/SimDeviceSim.h>
#include <frc/util/Color.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <standin/Simulation.h>
#include <zoven/TinctaInline.h>

#include "../StartupWrites.h"
#include "ChipOnPort.h"

namespace zoven::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using RawColor = Tincta::RawColor;

// Every test attaches its emulated chip or multiplexer to this port and opens the sensor on it;
// the test doubles take it as a plain int.
constexpr frc::I2C::Port kPort = frc::I2C::kMXP;

// Compares components with exact equality, so any quantisation that differs from frc::Color's own
// constructor fails the test.
void ExpectSameColor(const frc::Color& actual, const frc::Color& expected) {
  EXPECT_EQ(actual.red, expected.red);
  EXPECT_EQ(actual.green, expected.green);
  EXPECT_EQ(actual.blue, expected.blue);
}

// Sim devices are turned off before each test so the sensor talks to the emulated chip over I2C,
// and turned off again afterwards so a test that enabled them leaves the next one unaffected.
class InlineTinctaTest : public ::testing::Test {
 protected:
  void SetUp() override { standin::SetSimDevicesEnabled(false); }
  void TearDown() override { standin::SetSimDevicesEnabled(false); }

  ChipOnPort m_chip{static_cast<int>(kPort)};
};

TEST_F(InlineTinctaTest, ReadsAndConfiguresTheChip) {
  m_chip.SetCounts(300, 200, 100, 12, 1999);
  Tincta sensor(kPort);
  // Constructing the sensor writes the startup sequence; taking the writes here also empties the
  // log for later checks.
  EXPECT_EQ(m_chip.TakeWrites(), StartupWrites());

  EXPECT_EQ(sensor.GetRawColor(), RawColor(300, 200, 100, 12));
  // Normalised over red + green + blue only: 300 + 200 + 100 = 600 gives 0.5, 1/3 and 1/6, and IR
  // plays no part.
  ExpectSameColor(sensor.GetColor(), frc::Color(0.5, 1.0 / 3.0, 1.0 / 6.0));
  EXPECT_EQ(sensor.GetIR(), 12.0);
  EXPECT_EQ(sensor.GetProximity(), 1999u);
  const CIEColor xyz = sensor.GetCIEColor();
  // A second handle opened straight through the C interface on the same chip must give exactly the
  // inline class's XYZ.
  ZovenCIEColor direct{};
  ZovenTincta* handle = nullptr;
  ASSERT_EQ(ZovenTincta_Create(static_cast<int32_t>(kPort), &handle), ZOVEN_OK);
  ASSERT_EQ(ZovenTincta_GetCIEColor(handle, &direct), ZOVEN_OK);
  ZovenTincta_Destroy(handle);
  EXPECT_EQ(xyz.GetX(), direct.X);
  EXPECT_EQ(xyz.GetY(), direct.Y);
  EXPECT_EQ(xyz.GetZ(), direct.Z);
  const std::optional<Tincta::Snapshot> snapshot = sensor.GetSnapshot();
  ASSERT_TRUE(snapshot.has_value());
  EXPECT_EQ(snapshot->color, RawColor(300, 200, 100, 12));
  EXPECT_EQ(snapshot->proximity, 1999u);
  EXPECT_FALSE(sensor.HasReset());
  // Empties the log so the next check sees only the four configuration calls.
  m_chip.TakeWrites();

  sensor.SetGain(Tincta::GainFactor::k18x);
  sensor.ConfigureProximitySensorLED(Tincta::LEDPulseFrequency::k100kHz,
                                     Tincta::LEDCurrent::kPulse125mA, 255);
  sensor.ConfigureProximitySensor(Tincta::ProximityResolution::k9bit,
                                  Tincta::ProximityMeasurementRate::k400ms);
  sensor.ConfigureColorSensor(Tincta::ColorResolution::k13bit,
                              Tincta::ColorMeasurementRate::k2000ms);
  // Four calls give five writes: the LED configuration writes two registers, the second carrying
  // the pulse count 255 as given.
  EXPECT_THAT(m_chip.TakeWrites(), ElementsAre(Pair(0x05, 0x04), Pair(0x01, 0x3F),
                                               Pair(0x02, 255), Pair(0x03, 0x0F),
                                               Pair(0x04, 0x56)));

  // With reads failing, the snapshot has no value while GetRawColor falls back to all zeros.
  m_chip.SetFailReads(true);
  EXPECT_FALSE(sensor.GetSnapshot().has_value());
  EXPECT_EQ(sensor.GetRawColor(), RawColor(0, 0, 0, 0));
}

TEST_F(InlineTinctaTest, RemembersSettingsAndRecovers) {
  m_chip.SetCounts(10, 20, 30, 40, 5);
  Tincta sensor(kPort);
  EXPECT_TRUE(sensor.IsConnected());
  // Another rate only, so that the counts stay those of the default settings.
  sensor.ConfigureColorSensor(Tincta::ColorResolution::k19bit,
                              Tincta::ColorMeasurementRate::k500ms);
  // Only resolution and rate were changed; gain and LED pulses still report their startup values.
  const Tincta::Settings settings = sensor.GetSettings();
  EXPECT_EQ(settings.colorResolution, Tincta::ColorResolution::k19bit);
  EXPECT_EQ(settings.colorRate, Tincta::ColorMeasurementRate::k500ms);
  EXPECT_EQ(settings.gain, Tincta::GainFactor::k3x);
  EXPECT_EQ(settings.ledPulses, 32);

  // After the reset the status snapshot reports the flag; Reinitialize then rewrites the startup
  // sequence with the remembered settings rather than the defaults, and the flag is clear again.
  m_chip.PowerOnReset();
  std::optional<Tincta::StatusSnapshot> taken = sensor.GetStatusSnapshot();
  ASSERT_TRUE(taken.has_value());
  EXPECT_TRUE(taken->status.resetFlag);
  m_chip.TakeWrites();
  EXPECT_TRUE(sensor.Reinitialize());
  EXPECT_EQ(m_chip.TakeWrites(), StartupWrites(sensor.GetSettings()));
  taken = sensor.GetStatusSnapshot();
  ASSERT_TRUE(taken.has_value());
  EXPECT_FALSE(taken->status.resetFlag);
  EXPECT_EQ(taken->snapshot.color, RawColor(10, 20, 30, 40));
  EXPECT_EQ(taken->snapshot.proximity, 5u);
}

TEST_F(InlineTinctaTest, ReaderPollsInTheBackground) {
  m_chip.SetCounts(100, 200, 300, 400, 9);
  // Until this call the chip measures at once; from here the first measurement arrives only after
  // a period, so the reader must wait for it.
  m_chip.MeasureInRealTime();
  TinctaReader reader(std::make_unique<Tincta>(kPort));
  EXPECT_EQ(reader.GetPeriod(), std::chrono::milliseconds(200)) << "19 bits integrate for 200 ms";
  // The longest wait waits as long as it takes: here, for the chip's first
  // measurement.
  TinctaReader::Reading reading = reader.GetReading();
  // Each wait asks for one more poll than the last reading counted, with no time limit; a false
  // return ends the test instead of looping.
  while (!reading.HasMeasurement()) {
    ASSERT_TRUE(reader.WaitForPolls(reading.polls + 1, TinctaReader::Clock::duration::max()));
    reading = reader.GetReading();
  }
  EXPECT_EQ(reading.raw, RawColor(100, 200, 300, 400));
  EXPECT_EQ(reading.proximity, 9u);
  // 100 + 200 + 300 = 600 gives 1/6, 1/3 and 1/2.
  ExpectSameColor(reading.color, frc::Color(1.0 / 6.0, 1.0 / 3.0, 0.5));
  EXPECT_LE(reading.measuredAt, TinctaReader::Clock::now());
  EXPECT_TRUE(reading.isNew);
  EXPECT_TRUE(reading.connected);
  EXPECT_TRUE(reader.IsConnected());
  EXPECT_EQ(reader.GetResetCount(), 0u);
  reader.SetPeriod(std::chrono::milliseconds(250));
  EXPECT_EQ(reader.GetPeriod(), std::chrono::milliseconds(250));
  reader.SetPeriod(TinctaReader::Clock::duration::max());
  EXPECT_EQ(reader.GetPeriod(), TinctaReader::Clock::duration::max()) << "crosses unchanged";
  // Code 5 is outside GainFactor's set, and the reader reports it as std::invalid_argument.
  EXPECT_THROW(reader.SetGain(static_cast<Tincta::GainFactor>(5)), std::invalid_argument);
}

// Every read fails, so after two polls there is still no measurement, and Age reports the largest
// duration instead of a time since some start.
TEST_F(InlineTinctaTest, AReaderWithoutAMeasurementIsNeverFresh) {
  m_chip.SetFailReads(true);
  TinctaReader reader(std::make_unique<Tincta>(kPort));
  ASSERT_TRUE(reader.WaitForPolls(2, TinctaReader::Clock::duration::max()));
  const TinctaReader::Reading reading = reader.GetReading();
  EXPECT_FALSE(reading.HasMeasurement());
  EXPECT_EQ(reading.Age(), TinctaReader::Clock::duration::max())
      << "the same answer as the library's own reader";
}

TEST_F(InlineTinctaTest, ReadsTheSimulatedValues) {
  // Sim devices must be on before the sensor is built so that it creates its sim device, which is
  // then found by name, port and address.
  standin::SetSimDevicesEnabled(true);
  Tincta sensor(kPort);
  const frc::sim::SimDeviceSim device(Tincta::kSimDeviceName, static_cast<int>(kPort),
                                      Tincta::kAddress);
  ASSERT_TRUE(device);
  const std::pair<const char*, double> values[] = {
      {Tincta::kSimRedName, 0.0},       {Tincta::kSimGreenName, 5000.0},
      {Tincta::kSimBlueName, 5000.0},   {Tincta::kSimIRName, 3.5},
      {Tincta::kSimProximityName, 7.0},
  };
  for (const auto& [name, value] : values) {
    hal::SimDouble simulated = device.GetDouble(name);
    ASSERT_TRUE(simulated) << name;
    simulated.Set(value);
  }
  // Raw counts are whole numbers, so IR 3.5 reads 3 here while GetIR keeps 3.5; the colour is 5000
  // / 10000 for green and blue.
  EXPECT_EQ(sensor.GetRawColor(), RawColor(0, 5000, 5000, 3));
  EXPECT_EQ(sensor.GetIR(), 3.5);
  EXPECT_EQ(sensor.GetProximity(), 7u);
  ExpectSameColor(sensor.GetColor(), frc::Color(0.0, 0.5, 0.5));
  EXPECT_FALSE(sensor.HasReset());
  // In simulation the chip sees no traffic at all.
  EXPECT_THAT(m_chip.TakeWrites(), IsEmpty());
}

TEST_F(InlineTinctaTest, CodeOutsideItsSetIsThrownAndNotWritten) {
  Tincta sensor(kPort);
  m_chip.TakeWrites();
  // The bad code is refused before anything reaches the chip.
  EXPECT_THROW(sensor.SetGain(static_cast<Tincta::GainFactor>(5)), std::invalid_argument);
  EXPECT_THAT(m_chip.TakeWrites(), IsEmpty());
}

TEST(InlineMuxTest, RefusesAddressesAndChannelsOutsideTheirRanges) {
  // 0x6F and 0x78 lie just outside the accepted address range.
  for (const int address : {0x6F, 0x78}) {
    EXPECT_THROW(I2CMux mux(kPort, address), std::invalid_argument) << address;
  }
  // The chip sits behind the default address 0x70; channels -1 and kChannelCount, one past the
  // last, are refused with a message naming the range.
  ChipsBehindMux chips(static_cast<int>(kPort), 0x70, {2});
  const I2CMux mux(kPort);
  EXPECT_EQ(mux.GetPort(), kPort);
  EXPECT_EQ(mux.GetAddress(), I2CMux::kDefaultAddress);
  for (const int channel : {-1, I2CMux::kChannelCount}) {
    try {
      Tincta sensor(mux, channel);
      ADD_FAILURE() << "channel accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_THAT(e.what(), ::testing::HasSubstr("0 to 7"));
    }
  }
}

TEST(InlineMuxTest, SensorsOnTheChannelsReadTheirOwnChipsAndHealAGlitch) {
  standin::SetSimDevicesEnabled(false);
  // Each sensor selects its own channel before a transfer, so the two chips' counts stay apart and
  // no transfer finds both answering.
  ChipsBehindMux chips(static_cast<int>(kPort), 0x71, {0, 6});
  chips.SetCounts(0, 300, 200, 100, 12, 1999);
  chips.SetCounts(6, 40, 50, 60, 70, 80);
  const I2CMux mux(kPort, 0x71);
  Tincta zero(mux, 0);
  Tincta six(mux, 6);
  EXPECT_EQ(zero.GetRawColor(), RawColor(300, 200, 100, 12));
  EXPECT_EQ(six.GetRawColor(), RawColor(40, 50, 60, 70));
  // After the glitch every channel is off: the first read on six fails, and the next one succeeds,
  // so a failure leads the sensor to select its channel again.
  chips.PowerGlitch();
  EXPECT_FALSE(six.GetSnapshot().has_value());
  const auto healed = six.GetSnapshot();
  ASSERT_TRUE(healed.has_value());
  EXPECT_EQ(healed->color, RawColor(40, 50, 60, 70));
  EXPECT_EQ(zero.GetProximity(), 1999u);
  EXPECT_EQ(chips.Conflicts(), 0u);
}

TEST(InlineColorMatchTest, MatchesWithoutQuantisingAgain) {
  ColorMatch matcher;
  // Set field by field so the target stays exactly (0, 0, 1), and the match returns it as stored.
  frc::Color blue;  // exactly (0, 0, 1): frc::Color's constructor would give 1/8192s
  blue.blue = 1.0;
  matcher.AddColorMatch(blue);
  double confidence = -1.0;
  const std::optional<frc::Color> match = matcher.MatchColor(blue, confidence);
  ASSERT_TRUE(match.has_value());
  ExpectSameColor(*match, blue);
  EXPECT_GT(confidence, 0.99);  // the measured colour is quantised when normalised
  ExpectSameColor(matcher.MatchClosestColor(frc::Color(0.1, 0.1, 0.8), confidence), blue);

  // Red is too far from the only target, so there is no match and the confidence is set to 0; the
  // overload without a confidence agrees.
  EXPECT_FALSE(matcher.MatchColor(frc::Color(1.0, 0.0, 0.0), confidence).has_value());
  EXPECT_EQ(confidence, 0.0);
  EXPECT_FALSE(matcher.MatchColor(frc::Color(1.0, 0.0, 0.0)).has_value());
}

TEST(InlineColorMatchTest, CopiesAndMovesAreIndependent) {
  const frc::Color red(1.0, 0.0, 0.0);
  const frc::Color reddish(0.8, 0.2, 0.0);
  ColorMatch original;
  original.AddColorMatch(red);

  // The copy's extra target and lower threshold do not reach the original, which keeps only red
  // and its default threshold.
  ColorMatch copy = original;
  copy.SetConfidenceThreshold(0.5);
  copy.AddColorMatch(reddish);
  EXPECT_FALSE(original.MatchColor(reddish).has_value());
  ASSERT_TRUE(copy.MatchColor(reddish).has_value());

  ColorMatch assigned;
  // Assignment takes over the copy's target and threshold, and so does the move below.
  assigned = copy;
  ASSERT_TRUE(assigned.MatchColor(reddish).has_value());

  ColorMatch moved = std::move(copy);
  ASSERT_TRUE(moved.MatchColor(reddish).has_value());
  // The moved-from matcher is empty but usable.
  copy.AddColorMatch(red);  // NOLINT(bugprone-use-after-move): deliberately reused
  ExpectSameColor(copy.MatchColor(red).value(), red);
}

TEST(InlineCIEColorTest, ConvertsThroughTheLibrary) {
  // The inline conversion must agree exactly with the C call; the static_assert shows that
  // construction and GetY work at compile time.
  const CIEColor white(95.047, 100.0, 108.883);
  const ZovenCIEColor in{95.047, 100.0, 108.883};
  ZovenColor direct{};
  ASSERT_EQ(ZovenCIEColor_ToRGB(&in, &direct), ZOVEN_OK);
  const frc::Color rgb = white.ToRGB();
  EXPECT_EQ(rgb.red, direct.red);
  EXPECT_EQ(rgb.green, direct.green);
  EXPECT_EQ(rgb.blue, direct.blue);
  static_assert(CIEColor(1, 2, 3).GetY() == 2, "the values are kept as given");
}

}  // namespace
}  // namespace zoven::testing
