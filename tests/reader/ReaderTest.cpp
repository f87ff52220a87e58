// The background reader: what it publishes, how it paces itself, how it
// behaves when the bus fails or the chip resets, and how it stops.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SensorTestSupport.h"
#include "zoven/TinctaReader.h"

namespace zoven::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using T = Tincta;
using Reader = TinctaReader;

// How long a test waits for something that should take a few milliseconds
// before it gives up; only a broken reader ever runs into it.
constexpr auto kPatience = 20s;
// A period no test outlasts: the reader polls once, at its start.
constexpr auto kForever = std::chrono::hours(1);

// Passes every transfer on to the chip, except that it can hold one transfer
// until the test lets it go.
class GatedDevice : public standin::I2CDevice {
 public:
  explicit GatedDevice(std::shared_ptr<SensorEmulator> chip) : m_chip(std::move(chip)) {}

  bool Read(int registerAddress, int count, uint8_t* data) override {
    Gate();
    const bool failed = m_chip->Read(registerAddress, count, data);
    Done();
    return failed;
  }
  bool Write(int registerAddress, uint8_t data) override {
    Gate();
    const bool failed = m_chip->Write(registerAddress, data);
    Done();
    return failed;
  }

  /// Let pass transfers through, then hold the next ones at their start
  /// until Release().
  void HoldAfter(int pass) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hold = true;
    m_pass = pass;
  }
  /// Wait until a transfer is being held.
  bool WaitUntilHeld() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, kPatience, [&] { return m_held; });
  }
  /// Let the held transfer go on.
  void Release() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_hold = false;
    }
    m_changed.notify_all();
  }
  /// Releases the gate when it goes out of scope, so that a failed check
  /// never leaves a reader's destructor waiting on a held transfer.
  struct ReleaseOnExit {
    GatedDevice& gate;
    ~ReleaseOnExit() { gate.Release(); }
  };
  /// True once the held transfer has ended.
  bool HeldTransferEnded() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_heldEnded;
  }

 private:
  void Gate() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_hold) {
      return;
    }
    if (m_pass > 0) {
      --m_pass;
      return;
    }
    m_held = true;
    m_holding = true;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return !m_hold; });
  }
  void Done() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_holding) {
      m_holding = false;
      m_heldEnded = true;
    }
  }

  std::shared_ptr<SensorEmulator> m_chip;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_hold = false;
  int m_pass = 0;
  bool m_held = false;
  bool m_holding = false;
  bool m_heldEnded = false;
};

// The emulated chip behind a gate.
class ReaderTest : public EmulatedSensorTest {
 protected:
  void SetUp() override {
    EmulatedSensorTest::SetUp();
    m_gate = std::make_shared<GatedDevice>(m_chip);
    standin::AttachDevice(kPort, Tincta::kAddress, m_gate);  // in the chip's place
    m_chip->SetRawCounts(9000, 3400, 2300, 1800);
    m_chip->SetProximity(700);
  }

  /// A reader of its own sensor polling every millisecond, the sensor's
  /// construction traffic forgotten.
  std::unique_ptr<Reader> MakeReader(Reader::Clock::duration period = 1ms) {
    auto sensor = std::make_unique<Tincta>(kPort);
    m_chip->ClearTransfers();
    auto reader = std::make_unique<Reader>(std::move(sensor));
    reader->SetPeriod(period);
    return reader;
  }

  /// Poll by poll until done(reading) holds; the reading that satisfied it.
  static Reader::Reading WaitFor(Reader& reader,
                                 const std::function<bool(const Reader::Reading&)>& done) {
    for (;;) {
      const Reader::Reading reading = reader.GetReading();
      if (done(reading)) {
        return reading;
      }
      if (!reader.WaitForPolls(reading.polls + 1, kPatience)) {
        ADD_FAILURE() << "the reader stopped polling";
        return reading;
      }
    }
  }

  /// Let two more polls end, so that the latest one started after this call.
  static Reader::Reading NextPoll(Reader& reader) {
    const uint64_t polls = reader.GetReading().polls;
    EXPECT_TRUE(reader.WaitForPolls(polls + 2, kPatience));
    return reader.GetReading();
  }

  static bool Measured(const Reader::Reading& r) { return r.HasMeasurement(); }

  std::vector<uint8_t> ConfigurationRegisters() const {
    std::vector<uint8_t> bytes;
    for (int reg = 0; reg <= Reg(Register::kColorSensorGain); ++reg) {
      bytes.push_back(m_chip->GetRegister(reg));
    }
    return bytes;
  }

  std::shared_ptr<GatedDevice> m_gate;
};

const std::vector<uint8_t> kDefaultRegisters = {0x07, 0x1E, 0x20, 0x1C, 0x12, 0x01};

TEST_F(ReaderTest, OnePollIsOneTransactionAndItsReadingIsNewOnce) {
  auto sensor = std::make_unique<Tincta>(kPort);
  m_chip->ClearTransfers();
  // The first poll's transfer goes through; the second poll's waits at the
  // gate until the end, however long the checks take.
  m_gate->HoldAfter(1);
  Reader reader(std::move(sensor));
  const GatedDevice::ReleaseOnExit release{*m_gate};
  reader.SetPeriod(1ms);
  ASSERT_TRUE(m_gate->WaitUntilHeld());

  const Reader::Reading first = reader.GetReading();
  EXPECT_TRUE(first.isNew);
  EXPECT_TRUE(first.connected);
  EXPECT_TRUE(reader.IsConnected());
  EXPECT_EQ(first.sequence, 1u);
  EXPECT_EQ(first.polls, 1u);
  EXPECT_EQ(first.raw, T::RawColor(9000, 3400, 2300, 1800));
  EXPECT_EQ(first.color, T::ToColor(first.raw));
  EXPECT_EQ(first.proximity, 700u);
  EXPECT_GE(first.Age(), Reader::Clock::duration::zero());

  const Reader::Reading again = reader.GetReading();
  EXPECT_FALSE(again.isNew) << "seen already";
  EXPECT_EQ(again.measuredAt, first.measuredAt);

  // Status, proximity and the colour block in one read; nothing else.
  const auto transfers = m_chip->Transfers();
  ASSERT_EQ(transfers.size(), 1u);
  EXPECT_EQ(transfers[0].registerAddress, Reg(Register::kMainStatus));
  EXPECT_EQ(transfers[0].count, 15);
  EXPECT_FALSE(transfers[0].failed);
}

TEST_F(ReaderTest, BeforeTheFirstPollThereIsNoMeasurement) {
  const Reader::Reading none;
  EXPECT_FALSE(none.HasMeasurement());
  EXPECT_EQ(none.Age(), Reader::Clock::duration::max()) << "never fresh";
  EXPECT_FALSE(none.connected);
  EXPECT_EQ(none.raw, T::RawColor(0, 0, 0, 0));
}

TEST_F(ReaderTest, RobotCodeNeverTouchesTheBus) {
  auto sensor = std::make_unique<Tincta>(kPort);  // construction is the robot thread's, once
  const std::thread::id robotThread = std::this_thread::get_id();
  std::mutex mutex;
  int transfersOnRobotThread = 0;
  const int observer = standin::AddTransferObserver([&](const standin::Transfer&) {
    std::lock_guard<std::mutex> lock(mutex);
    transfersOnRobotThread += std::this_thread::get_id() == robotThread ? 1 : 0;
  });
  {
    Reader reader(std::move(sensor));
    reader.SetPeriod(1ms);
    for (int i = 0; i < 5; ++i) {
      NextPoll(reader);
      reader.SetGain(T::GainFactor::k9x);
      reader.GetReading();
      reader.IsConnected();
    }
    NextPoll(reader);
    EXPECT_EQ(m_chip->GetRegister(Reg(Register::kColorSensorGain)), 0x03);
  }
  standin::RemoveTransferObserver(observer);
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(transfersOnRobotThread, 0);
}

TEST_F(ReaderTest, PeriodFollowsTheSlowerMeasurementRate) {
  const struct {
    const char* name;
    T::ColorMeasurementRate color;
    T::ProximityMeasurementRate proximity;
    Reader::Clock::duration period;
  } cases[] = {
      {"defaults", T::ColorMeasurementRate::k100ms, T::ProximityMeasurementRate::k50ms, 100ms},
      {"proximity slower", T::ColorMeasurementRate::k25ms, T::ProximityMeasurementRate::k400ms,
       400ms},
      {"fastest", T::ColorMeasurementRate::k25ms, T::ProximityMeasurementRate::k6ms, 25ms},
      {"slowest colour", T::ColorMeasurementRate::k2000ms, T::ProximityMeasurementRate::k6ms,
       2000ms},
      {"codes outside the tables", static_cast<T::ColorMeasurementRate>(7),
       static_cast<T::ProximityMeasurementRate>(-1), 100ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    T::Settings settings;
    settings.colorRate = c.color;
    settings.proximityRate = c.proximity;
    EXPECT_EQ(Reader::PeriodFor(settings), c.period);
  }
}

TEST_F(ReaderTest, SettingsGoThroughTheReaderThreadAndSetThePeriod) {
  auto reader = MakeReader();
  reader->SetPeriod(0ms);
  EXPECT_EQ(reader->GetPeriod(), 100ms) << "the default rates";
  reader->SetPeriod(1ms);

  reader->SetGain(T::GainFactor::k18x);
  reader->ConfigureColorSensor(T::ColorResolution::k16bit, T::ColorMeasurementRate::k500ms);
  reader->ConfigureProximitySensor(T::ProximityResolution::k9bit,
                                   T::ProximityMeasurementRate::k200ms);
  reader->ConfigureProximitySensorLED(T::LEDPulseFrequency::k90kHz, T::LEDCurrent::kPulse25mA, 7);
  NextPoll(*reader);
  EXPECT_EQ(ConfigurationRegisters(),
            (std::vector<uint8_t>{0x07, 0x33, 0x07, 0x0E, 0x44, 0x04}));
  EXPECT_EQ(reader->GetPeriod(), 1ms) << "a set period wins";
  reader->SetPeriod(0ms);
  EXPECT_EQ(reader->GetPeriod(), 500ms);
  reader->SetPeriod(1ns);
  EXPECT_EQ(reader->GetPeriod(), Reader::kMinimumPeriod);
}

TEST_F(ReaderTest, AFailedSettingIsTriedAgainUntilItSticks) {
  auto reader = MakeReader();
  m_chip->SetFailWrites(true);
  reader->SetGain(T::GainFactor::k9x);
  NextPoll(*reader);
  NextPoll(*reader);
  EXPECT_EQ(m_chip->GetRegister(Reg(Register::kColorSensorGain)), 0x01);

  m_chip->SetFailWrites(false);
  NextPoll(*reader);
  NextPoll(*reader);
  EXPECT_EQ(m_chip->GetRegister(Reg(Register::kColorSensorGain)), 0x03);
}

TEST_F(ReaderTest, AnAbsentChipIsNotConnectedAndHasNoMeasurement) {
  m_chip->SetAbsent(true);
  auto reader = MakeReader();
  ASSERT_TRUE(reader->WaitForPolls(3, kPatience));
  const Reader::Reading reading = reader->GetReading();
  EXPECT_FALSE(reading.connected);
  EXPECT_FALSE(reader->IsConnected());
  EXPECT_FALSE(reading.HasMeasurement());
  EXPECT_FALSE(reading.isNew);
  EXPECT_EQ(reader->GetResetCount(), 0u);
  EXPECT_THAT(standin::GetDriverStationReports(),
              ElementsAre("Could not find ZOVEN color sensor"))
      << "from the sensor's construction only";
}

TEST_F(ReaderTest, ABurstOfFailedTransfersKeepsTheLastMeasurement) {
  auto reader = MakeReader();
  const Reader::Reading before = WaitFor(*reader, Measured);

  // The burst lasts until the test has seen it.
  m_chip->SetFailReads(true);
  m_chip->SetRawCounts(100, 200, 300, 400);
  const Reader::Reading during = WaitFor(*reader, [](const auto& r) { return !r.connected; });
  EXPECT_EQ(during.raw, before.raw) << "the last good measurement";
  EXPECT_EQ(NextPoll(*reader).sequence, during.sequence) << "nothing new while failing";
  m_chip->SetFailReads(false);

  const Reader::Reading after =
      WaitFor(*reader, [&](const auto& r) { return r.connected && r.sequence > during.sequence; });
  EXPECT_EQ(after.raw, T::RawColor(100, 200, 300, 400));
  EXPECT_GT(after.measuredAt, during.measuredAt);
  EXPECT_EQ(reader->GetResetCount(), 0u);
  EXPECT_THAT(standin::GetDriverStationReports(), IsEmpty());
}

TEST_F(ReaderTest, AResetMidRunIsHealedWithTheUsersSettings) {
  auto reader = MakeReader();
  reader->SetGain(T::GainFactor::k18x);
  reader->ConfigureColorSensor(T::ColorResolution::k16bit, T::ColorMeasurementRate::k25ms);
  reader->ConfigureProximitySensor(T::ProximityResolution::k9bit,
                                   T::ProximityMeasurementRate::k200ms);
  const std::vector<uint8_t> user = {0x07, 0x1E, 0x20, 0x0E, 0x40, 0x04};
  NextPoll(*reader);
  ASSERT_EQ(ConfigurationRegisters(), user);
  const Reader::Reading before = reader->GetReading();

  m_chip->PowerOnReset();  // a brown-out: power-on settings, measurements off
  WaitFor(*reader, [&](const auto& r) { return r.sequence > before.sequence + 1; });

  EXPECT_EQ(ConfigurationRegisters(), user);
  EXPECT_EQ(reader->GetResetCount(), 1u);
  EXPECT_THAT(standin::GetDriverStationReports(),
              ElementsAre("ZOVEN color sensor has reset; restoring its settings"));
  const Reader::Reading after = reader->GetReading();
  EXPECT_TRUE(after.connected);
  // Measured at the user's settings again: gain 18 is 6 times the default 3,
  // and 16 bits integrate an eighth as long as 19.
  EXPECT_EQ(after.raw, T::RawColor(6750, 2550, 1725, 1350));
}

TEST_F(ReaderTest, ARestoreThatFailsIsTriedAgainAndPublishesNoZeros) {
  auto reader = MakeReader();
  reader->SetGain(T::GainFactor::k6x);
  NextPoll(*reader);

  m_chip->SetFailWrites(true);
  m_chip->PowerOnReset();
  WaitFor(*reader, [&](const auto&) { return reader->GetResetCount() == 1; });
  const Reader::Reading seen = reader->GetReading();  // nothing is published from here on
  NextPoll(*reader);
  const Reader::Reading stuck = NextPoll(*reader);
  EXPECT_EQ(stuck.sequence, seen.sequence) << "an unconfigured chip's zeros are no measurement";
  EXPECT_TRUE(stuck.connected);
  EXPECT_EQ(ConfigurationRegisters()[0], 0x00) << "measurements still off";

  m_chip->SetFailWrites(false);
  WaitFor(*reader, [&](const auto& r) { return r.sequence > seen.sequence; });
  EXPECT_EQ(ConfigurationRegisters(), (std::vector<uint8_t>{0x07, 0x1E, 0x20, 0x1C, 0x12, 0x02}));
  EXPECT_EQ(reader->GetResetCount(), 1u);
  EXPECT_EQ(standin::GetDriverStationReports().size(), 1u) << "reported once";
}

TEST_F(ReaderTest, ASensorThatComesBackAfterBeingUnpluggedIsRestored) {
  const struct {
    const char* name;
    bool absentAtStart;
  } cases[] = {{"unplugged mid-run", false}, {"absent from the start", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    standin::ClearDriverStationReports();
    m_chip->PowerOnReset();
    m_chip->SetAbsent(c.absentAtStart);
    auto reader = MakeReader();
    reader->ConfigureColorSensor(T::ColorResolution::k18bit, T::ColorMeasurementRate::k50ms);
    if (!c.absentAtStart) {
      WaitFor(*reader, Measured);
      m_chip->SetAbsent(true);
      m_chip->PowerOnReset();  // unplugged: it loses power
    }
    const Reader::Reading away = WaitFor(*reader, [](const auto& r) { return !r.connected; });
    const Reader::Reading later = NextPoll(*reader);
    EXPECT_FALSE(later.connected);
    EXPECT_EQ(later.sequence, away.sequence);

    m_chip->SetAbsent(false);  // plugged in again
    const Reader::Reading back =
        WaitFor(*reader, [&](const auto& r) { return r.sequence > away.sequence; });
    EXPECT_TRUE(back.connected);
    EXPECT_EQ(back.raw, T::RawColor(4500, 1700, 1150, 900)) << "18 bits: half of 19 bits' counts";
    EXPECT_EQ(ConfigurationRegisters(), (std::vector<uint8_t>{0x07, 0x1E, 0x20, 0x1C, 0x21, 0x01}))
        << "the colour settings asked for while it was away";
    EXPECT_EQ(reader->GetResetCount(), 1u);
  }
}

TEST_F(ReaderTest, StopsWhileATransferIsInFlight) {
  auto sensor = std::make_unique<Tincta>(kPort);
  auto reader = std::make_unique<Reader>(*sensor);  // borrowed: must be left alone afterwards
  reader->SetPeriod(1ms);
  ASSERT_TRUE(reader->WaitForPolls(1, kPatience));

  m_gate->HoldAfter(0);
  const GatedDevice::ReleaseOnExit release{*m_gate};
  ASSERT_TRUE(m_gate->WaitUntilHeld());
  std::thread stopper([&] { reader.reset(); });
  m_gate->Release();
  stopper.join();
  EXPECT_TRUE(m_gate->HeldTransferEnded()) << "the destructor waited for the transfer";

  // No thread is left using the sensor: it is the caller's again.
  m_chip->ClearTransfers();
  EXPECT_TRUE(sensor->GetSnapshot().has_value());
  EXPECT_EQ(m_chip->Transfers().size(), 1u);
}

TEST_F(ReaderTest, StopsPromptlyBetweenPolls) {
  // With an hour between polls the thread sleeps on its condition variable;
  // the destructor must wake it rather than wait the hour out.
  auto reader = MakeReader(kForever);
  ASSERT_TRUE(reader->WaitForPolls(1, kPatience));
  reader.reset();
  SUCCEED();
}

TEST_F(ReaderTest, SimulationReadingsComeFromTheSimulatedValues) {
  standin::SetSimDevicesEnabled(true);
  auto reader = MakeReader();
  const auto device = SimulatedSensor(kPort);
  hal::SimDouble(device.GetDouble(T::kSimRedName)).Set(30.0);
  hal::SimDouble(device.GetDouble(T::kSimGreenName)).Set(20.0);
  hal::SimDouble(device.GetDouble(T::kSimBlueName)).Set(10.0);
  hal::SimDouble(device.GetDouble(T::kSimProximityName)).Set(5.0);

  const Reader::Reading reading = WaitFor(*reader, [](const auto& r) { return r.proximity == 5; });
  EXPECT_EQ(reading.raw, T::RawColor(30, 20, 10, 0));
  EXPECT_TRUE(reading.connected);
  EXPECT_THAT(m_chip->Transfers(), IsEmpty());
}

TEST_F(ReaderTest, WithoutASensorItReportsAndNeverConnects) {
  Reader reader(std::unique_ptr<Tincta>{});
  ASSERT_TRUE(reader.WaitForPolls(1, kPatience));
  EXPECT_FALSE(reader.IsConnected());
  reader.SetGain(T::GainFactor::k1x);  // nothing to write to, and no crash
  EXPECT_THAT(standin::GetDriverStationReports(),
              ElementsAre("TinctaReader was given no ZOVEN color sensor"));
}

}  // namespace
}  // namespace zoven::testing
