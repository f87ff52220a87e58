// The background reader: what it publishes, how it paces itself, how it
// behaves when the bus fails or the chip resets, and how it stops.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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
using standin::DriverStationReport;

// How long a test waits for something that should take a few milliseconds
// before it gives up; only a broken reader ever runs into it.
constexpr auto kPatience = 20s;
// A period no test outlasts: the reader polls once, at its start.
constexpr auto kForever = std::chrono::hours(1);

// The reader's time, moved by hand: the emulator's ManualClock, shared with
// the chip, so that measurements complete and polls fall due exactly when a
// test says. It tells the test when a thread sleeps and until when.
class ManualTime : public Reader::TimeSource {
 public:
  struct Sleeper {
    uint64_t entry = 0;  // how many sleeps had begun before, plus one
    Reader::Clock::time_point deadline{};
  };

  Reader::Clock::time_point Now() override { return Reader::Clock::time_point(m_clock.Now()); }

  void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                 Reader::Clock::time_point deadline) override {
    Entry entry{{0, deadline}, lock.mutex(), &wake, std::this_thread::get_id()};
    {
      std::lock_guard<std::mutex> guard(m_mutex);
      entry.sleeper.entry = ++m_entries;
      if (!m_pacer) {
        m_pacer = entry.thread;  // the reader's thread sleeps first
      }
      m_sleeping.push_back(entry);
    }
    m_changed.notify_all();
    // Time moved before the entry was seen is seen here; time moved later
    // notifies wake under its mutex, which this thread holds until it waits.
    if (Now() < deadline) {
      wake.wait(lock);
    }
    {
      std::lock_guard<std::mutex> guard(m_mutex);
      m_sleeping.erase(std::find_if(m_sleeping.begin(), m_sleeping.end(), [&](const Entry& e) {
        return e.sleeper.entry == entry.sleeper.entry;
      }));
    }
    m_changed.notify_all();
  }

  /// The emulator's clock, for the chip.
  emulator::ManualClock& Clock() { return m_clock; }

  /// Move time forward and wake every sleeper to look at it.
  void Advance(std::chrono::nanoseconds step) {
    m_clock.Advance(step);
    std::vector<Entry> sleeping;
    {
      std::lock_guard<std::mutex> guard(m_mutex);
      sleeping = m_sleeping;
    }
    for (const Entry& e : sleeping) {
      std::lock_guard<std::mutex> guard(*e.mutex);
      e.wake->notify_all();
    }
  }

  /// Wait until the reader's thread sleeps in a sleep begun after entry;
  /// that sleep. Only a reader that never sleeps runs into the patience.
  Sleeper WaitForReaderAsleep(uint64_t after) {
    std::unique_lock<std::mutex> lock(m_mutex);
    std::optional<Sleeper> found;
    const bool asleep = m_changed.wait_for(lock, kPatience, [&] {
      for (const Entry& e : m_sleeping) {
        if (e.thread == m_pacer && e.sleeper.entry > after) {
          found = e.sleeper;
          return true;
        }
      }
      return false;
    });
    EXPECT_TRUE(asleep) << "the reader never went to sleep";
    return found.value_or(Sleeper{});
  }

  /// Wait until count threads other than the reader's sleep.
  bool WaitForOtherSleepers(std::ptrdiff_t count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, kPatience, [&] {
      return std::count_if(m_sleeping.begin(), m_sleeping.end(), [&](const Entry& e) {
               return m_pacer && e.thread != m_pacer;
             }) >= count;
    });
  }

 private:
  struct Entry {
    Sleeper sleeper;
    std::mutex* mutex;
    std::condition_variable* wake;
    std::thread::id thread;
  };

  emulator::ManualClock m_clock;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  uint64_t m_entries = 0;
  std::optional<std::thread::id> m_pacer;
  std::vector<Entry> m_sleeping;
};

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

// The emulated chip behind a gate, and a reader whose time, like the chip's,
// moves only when the test moves it.
class ReaderTest : public EmulatedSensorTest {
 protected:
  using Time = Reader::Clock::time_point;

  void SetUp() override {
    EmulatedSensorTest::SetUp();
    m_gate = std::make_shared<GatedDevice>(m_chip);
    standin::AttachDevice(kPort, Tincta::kAddress, m_gate);  // in the chip's place
    m_chip->SetRawCounts(9000, 3400, 2300, 1800);
    m_chip->SetProximity(700);
  }

  /// A reader of its own sensor on fresh manual time (the chip's too, from
  /// 0), the sensor's construction traffic forgotten; returns once the
  /// reader has made its first poll and gone to sleep.
  std::unique_ptr<Reader> MakeReader() {
    m_time = std::make_shared<ManualTime>();
    m_chip->SetClock([time = m_time] { return time->Clock().Now(); });
    auto sensor = std::make_unique<Tincta>(kPort);
    m_chip->ClearTransfers();
    auto reader = std::make_unique<Reader>(std::move(sensor), m_time);
    m_sleep = m_time->WaitForReaderAsleep(0);
    return reader;
  }

  /// Move time to when the reader's sleep ends, and let it poll and sleep again.
  Reader::Reading Step(Reader& reader) {
    EXPECT_NE(m_sleep.deadline, Time::max()) << "the reader sleeps for good";
    m_time->Advance(std::max(m_sleep.deadline - m_time->Now(), Reader::Clock::duration::zero()));
    return Settle(reader);
  }

  /// Once the reader has dealt with what it was just asked (one call at a
  /// time), or with time moved, and sleeps again.
  Reader::Reading Settle(Reader& reader) {
    m_sleep = m_time->WaitForReaderAsleep(m_sleep.entry);
    return reader.GetReading();
  }

  /// Step by step until done(reading) holds; the reading that satisfied it.
  Reader::Reading StepUntil(Reader& reader,
                            const std::function<bool(const Reader::Reading&)>& done) {
    for (int step = 0; step < 100; ++step) {
      const Reader::Reading reading = Step(reader);
      if (done(reading)) {
        return reading;
      }
    }
    ADD_FAILURE() << "not within 100 polls";
    return reader.GetReading();
  }

  static Time At(Reader::Clock::duration since) { return Time(since); }

  std::vector<uint8_t> ConfigurationRegisters() const {
    std::vector<uint8_t> bytes;
    for (int reg = 0; reg <= Reg(Register::kColorSensorGain); ++reg) {
      bytes.push_back(m_chip->GetRegister(reg));
    }
    return bytes;
  }

  std::shared_ptr<GatedDevice> m_gate;
  std::shared_ptr<ManualTime> m_time;
  ManualTime::Sleeper m_sleep;
};

TEST_F(ReaderTest, EachChipMeasurementIsOnePollAndNewOnce) {
  auto reader = MakeReader();
  // The first poll comes at once, before the chip has measured anything.
  const Reader::Reading start = reader->GetReading();
  EXPECT_EQ(start.polls, 1u);
  EXPECT_FALSE(start.HasMeasurement());
  EXPECT_TRUE(start.connected);
  EXPECT_EQ(m_sleep.deadline, At(200ms)) << "19 bits integrate for 200 ms";

  const Reader::Reading first = Step(*reader);
  EXPECT_TRUE(first.isNew);
  EXPECT_TRUE(first.connected);
  EXPECT_TRUE(reader->IsConnected());
  EXPECT_EQ(first.sequence, 1u);
  EXPECT_EQ(first.polls, 2u);
  EXPECT_EQ(first.raw, T::RawColor(9000, 3400, 2300, 1800));
  EXPECT_EQ(first.color, T::ToColor(first.raw));
  EXPECT_EQ(first.proximity, 700u);
  EXPECT_EQ(first.measuredAt, At(200ms));
  EXPECT_EQ(first.Age(At(250ms)), 50ms);

  const Reader::Reading again = reader->GetReading();
  EXPECT_FALSE(again.isNew) << "seen already";
  EXPECT_EQ(again.measuredAt, first.measuredAt);

  // Each poll is status, proximity and the colour block in one read.
  const auto transfers = m_chip->Transfers();
  ASSERT_EQ(transfers.size(), 2u);
  for (const TransferRecord& t : transfers) {
    EXPECT_EQ(t.registerAddress, Reg(Register::kMainStatus));
    EXPECT_EQ(t.count, 15);
    EXPECT_FALSE(t.failed);
  }
}

TEST_F(ReaderTest, PollsOncePerChipMeasurementHoweverTimeMoves) {
  auto reader = MakeReader();
  EXPECT_EQ(reader->GetReading().polls, 1u);

  // Short of the chip's period the reader wakes, looks, and sleeps on.
  m_time->Advance(199ms);
  Settle(*reader);
  EXPECT_EQ(reader->GetReading().polls, 1u);
  EXPECT_EQ(m_sleep.deadline, At(200ms));

  m_time->Advance(1ms);
  EXPECT_EQ(Settle(*reader).polls, 2u);
  EXPECT_EQ(m_sleep.deadline, At(400ms));

  // Late by several periods: one poll, not one per period missed.
  m_time->Advance(1s);
  const Reader::Reading late = Settle(*reader);
  EXPECT_EQ(late.polls, 3u);
  EXPECT_EQ(late.sequence, 2u);
  EXPECT_EQ(m_sleep.deadline, At(1400ms));

  // 20 bits integrate for 400 ms: the period follows, from the change on.
  reader->ConfigureColorSensor(T::ColorResolution::k20bit, T::ColorMeasurementRate::k100ms);
  Settle(*reader);
  EXPECT_EQ(reader->GetPeriod(), 400ms);
  EXPECT_EQ(m_sleep.deadline, At(1600ms));

  // One second at the defaults is five polls, each a new measurement.
  reader->ConfigureColorSensor(T::ColorResolution::k19bit, T::ColorMeasurementRate::k100ms);
  Settle(*reader);
  const Reader::Reading before = Step(*reader);
  for (int i = 0; i < 5; ++i) {
    Step(*reader);
  }
  const Reader::Reading after = reader->GetReading();
  EXPECT_EQ(after.polls - before.polls, 5u);
  EXPECT_EQ(after.sequence - before.sequence, 5u);
  EXPECT_EQ(after.measuredAt - before.measuredAt, 1s);
}

TEST_F(ReaderTest, AReadingIsNewOnlyWhenTheChipHasMeasuredAgain) {
  auto reader = MakeReader();
  // Polling at the colour rate alone, twice per measurement at 19 bits.
  reader->SetPeriod(100ms);
  Settle(*reader);
  std::vector<bool> isNew;
  std::vector<uint64_t> sequence;
  for (int i = 0; i < 4; ++i) {
    const Reader::Reading r = Step(*reader);
    isNew.push_back(r.isNew);
    sequence.push_back(r.sequence);
  }
  EXPECT_THAT(isNew, ElementsAre(false, true, false, true));
  EXPECT_THAT(sequence, ElementsAre(0u, 1u, 1u, 2u));
}

TEST_F(ReaderTest, TheLongestPeriodsMeanNoMorePolls) {
  auto reader = MakeReader();
  Step(*reader);  // the last poll started at 200 ms
  const uint64_t polls = reader->GetReading().polls;
  const Reader::Clock::duration periods[] = {
      Reader::Clock::duration::max(),
      Reader::Clock::duration::max() - 1ns,
      Reader::Clock::duration::max() - 200ms + 1ns,
  };
  for (const Reader::Clock::duration period : periods) {
    SCOPED_TRACE(period.count());
    reader->SetPeriod(period);
    Settle(*reader);
    EXPECT_EQ(reader->GetPeriod(), period);
    EXPECT_EQ(m_sleep.deadline, Time::max());
    m_time->Advance(24h * 365);
    EXPECT_EQ(Settle(*reader).polls, polls) << "no poll however long";
  }
  reader->SetPeriod(0ms);  // told otherwise: the chip's period, long past
  EXPECT_EQ(Settle(*reader).polls, polls + 1);
}

TEST_F(ReaderTest, WaitingForPollsAsLongAsItTakesWaits) {
  auto reader = MakeReader();
  std::optional<bool> reached;
  std::thread waiter([&, r = reader.get()] { reached = r->WaitForPolls(2, Reader::Clock::duration::max()); });
  ASSERT_TRUE(m_time->WaitForOtherSleepers(1));
  Step(*reader);
  waiter.join();
  EXPECT_EQ(reached, std::optional<bool>(true));
}

TEST_F(ReaderTest, DestroyingLetsEveryWaiterLeaveFirst) {
  auto reader = MakeReader();
  Reader* r = reader.get();
  int gaveUp = 0;
  std::mutex mutex;
  std::vector<std::thread> waiters;
  for (int i = 0; i < 2; ++i) {
    waiters.emplace_back([&, r] {
      const bool reached = r->WaitForPolls(1000, Reader::Clock::duration::max());
      std::lock_guard<std::mutex> lock(mutex);
      gaveUp += reached ? 0 : 1;
    });
  }
  ASSERT_TRUE(m_time->WaitForOtherSleepers(2));
  reader.reset();  // both waiters are woken and must be out before anything is freed
  for (std::thread& t : waiters) {
    t.join();
  }
  EXPECT_EQ(gaveUp, 2);
}

TEST_F(ReaderTest, AfterASettingsChangeTheFirstNewReadingIsMeasuredUnderIt) {
  auto reader = MakeReader();
  EXPECT_EQ(Step(*reader).raw, T::RawColor(9000, 3400, 2300, 1800));
  m_time->Advance(50ms);
  Settle(*reader);
  // 16 bits integrate an eighth as long as 19: an eighth of the counts.
  reader->ConfigureColorSensor(T::ColorResolution::k16bit, T::ColorMeasurementRate::k100ms);
  Settle(*reader);
  EXPECT_EQ(m_sleep.deadline, At(350ms)) << "the chip's first measurement under them";
  const Reader::Reading next =
      StepUntil(*reader, [](const Reader::Reading& r) { return r.sequence == 2; });
  EXPECT_EQ(next.raw, T::RawColor(1125, 425, 287, 225));
  EXPECT_EQ(next.measuredAt, At(350ms));
}

TEST_F(ReaderTest, AfterAHealTheFirstNewReadingIsMeasuredAfterIt) {
  auto reader = MakeReader();
  Step(*reader);
  // A brown-out while the light changes: the data registers keep the counts
  // measured before.
  m_chip->SetLightInput(100, 200, 300, 400);
  m_chip->PowerOnReset();
  const Reader::Reading next =
      StepUntil(*reader, [](const Reader::Reading& r) { return r.sequence == 2; });
  EXPECT_EQ(next.raw, T::RawColor(100, 200, 300, 400));
  EXPECT_EQ(next.measuredAt, At(600ms)) << "restored at 400 ms, measured 200 ms later";
  EXPECT_EQ(reader->GetResetCount(), 1u);
}

// Polling faster than the chip measures (SetPeriod), a poll soon after a
// change finds data-ready bits of measurements made, wholly or partly, before
// it: none of them is published.
TEST_F(ReaderTest, PollingFasterThanTheChipPublishesNothingMeasuredBeforeASettingsChange) {
  auto reader = MakeReader();
  reader->SetPeriod(kForever);
  Settle(*reader);
  m_time->Advance(250ms);  // the chip measures at 200 ms, at gain 3; nobody reads it
  Settle(*reader);
  reader->SetGain(T::GainFactor::k9x);  // written at 250 ms
  Settle(*reader);
  reader->SetPeriod(50ms);
  Settle(*reader);
  ASSERT_EQ(m_sleep.deadline, At(300ms)) << "the next poll comes before the chip has measured";

  const Reader::Reading first =
      StepUntil(*reader, [](const Reader::Reading& r) { return r.sequence == 1; });
  EXPECT_EQ(first.raw, T::RawColor(27000, 10200, 6900, 5400)) << "gain 9: three times gain 3";
  EXPECT_GE(first.measuredAt, At(450ms)) << "a whole chip period after the change";
}

// A change holds back only the measurement it changes: the other one is
// published as it comes, and a colour measurement published while the
// proximity is held brings no proximity of before the change along.
TEST_F(ReaderTest, AChangeHoldsBackOnlyTheMeasurementItChanges) {
  struct Case {
    const char* name;
    std::function<void(Reader&)> change;
    bool holdsColor;
    bool holdsProximity;
  };
  const Case cases[] = {
      {"gain", [](Reader& r) { r.SetGain(T::GainFactor::k9x); }, true, false},
      {"colour rate",
       [](Reader& r) {
         r.ConfigureColorSensor(T::ColorResolution::k19bit, T::ColorMeasurementRate::k50ms);
       },
       true, false},
      {"proximity rate",
       [](Reader& r) {
         r.ConfigureProximitySensor(T::ProximityResolution::k11bit,
                                    T::ProximityMeasurementRate::k25ms);
       },
       false, true},
      {"LED",
       [](Reader& r) {
         r.ConfigureProximitySensorLED(T::LEDPulseFrequency::k100kHz, T::LEDCurrent::kPulse50mA,
                                       16);
       },
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_chip->SetProximity(700);
    auto reader = MakeReader();
    reader->SetPeriod(kForever);
    Settle(*reader);
    // The chip measures colour at 200 ms and proximity every 50 ms; nobody
    // reads it. Then the object comes closer, and the change is written.
    m_time->Advance(250ms);
    Settle(*reader);
    const uint32_t proximityBefore = reader->GetReading().proximity;
    m_chip->SetProximityInput(900);
    ASSERT_NE(proximityBefore, 900u);
    c.change(*reader);
    Settle(*reader);
    reader->SetPeriod(50ms);
    Settle(*reader);

    // Within a chip period of the change: the bits seen may be of before it.
    const Reader::Reading held = Step(*reader);
    EXPECT_EQ(held.sequence, c.holdsColor ? 0u : 1u);
    EXPECT_EQ(held.proximity, c.holdsProximity ? proximityBefore : 900u);

    // A whole chip period after it, both are published again.
    const Reader::Reading later = StepUntil(*reader, [](const Reader::Reading& r) {
      return r.sequence >= 1 && r.proximity == 900u;
    });
    EXPECT_GE(later.measuredAt, At(250ms)) << "the colour published is measured after the change";
    if (c.holdsProximity) {
      EXPECT_GE(m_time->Now(), At(450ms)) << "proximity held for a whole period";
    }
  }
}

// A restore is a settings change too: the chip measures at its power-on
// settings while the restore's writes are under way (here, a bus slow enough
// that the last write, the gain, comes a measurement late).
TEST_F(ReaderTest, PollingFasterThanTheChipPublishesNothingMeasuredBeforeARestore) {
  auto reader = MakeReader();
  reader->SetGain(T::GainFactor::k18x);
  Settle(*reader);
  const Reader::Reading before = Step(*reader);
  ASSERT_EQ(before.raw, T::RawColor(54000, 20400, 13800, 10800));
  reader->SetPeriod(50ms);
  Settle(*reader);

  m_chip->PowerOnReset();
  // The poll's status read, the restore's identity read, main control and
  // the groups before the gain; then the gain.
  m_gate->HoldAfter(3 + chip::kGainGroup);
  const GatedDevice::ReleaseOnExit release{*m_gate};
  m_time->Advance(m_sleep.deadline - m_time->Now());
  ASSERT_TRUE(m_gate->WaitUntilHeld());
  m_time->Advance(200ms);  // the restarted colour cycle completes, at the power-on gain
  m_gate->Release();
  Settle(*reader);
  ASSERT_EQ(m_chip->GetRegister(Reg(Register::kColorSensorGain)), 0x04) << "restored";
  const Time restored = m_time->Now();

  const Reader::Reading next =
      StepUntil(*reader, [&](const Reader::Reading& r) { return r.sequence > before.sequence; });
  EXPECT_EQ(next.raw, before.raw) << "measured at gain 18 again";
  EXPECT_GE(next.measuredAt, restored + 200ms) << "a whole chip period after the restore";
  EXPECT_EQ(reader->GetResetCount(), 1u);
}

TEST_F(ReaderTest, BeforeTheFirstPollThereIsNoMeasurement) {
  const Reader::Reading none;
  EXPECT_FALSE(none.HasMeasurement());
  EXPECT_EQ(none.Age(), Reader::Clock::duration::max()) << "never fresh";
  EXPECT_FALSE(none.connected);
  EXPECT_EQ(none.raw, T::RawColor(0, 0, 0, 0));
}

TEST_F(ReaderTest, RobotCodeNeverTouchesTheBus) {
  const std::thread::id robotThread = std::this_thread::get_id();
  std::mutex mutex;
  int transfersOnRobotThread = 0;
  auto reader = MakeReader();  // construction is the robot thread's, once
  const int observer = standin::AddTransferObserver([&](const standin::Transfer&) {
    std::lock_guard<std::mutex> lock(mutex);
    transfersOnRobotThread += std::this_thread::get_id() == robotThread ? 1 : 0;
  });
  for (int i = 0; i < 5; ++i) {
    Step(*reader);
    reader->SetGain(T::GainFactor::k9x);
    Settle(*reader);
    reader->GetReading();
    reader->IsConnected();
  }
  EXPECT_EQ(m_chip->GetRegister(Reg(Register::kColorSensorGain)), 0x03);
  reader.reset();
  standin::RemoveTransferObserver(observer);
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(transfersOnRobotThread, 0);
}

TEST_F(ReaderTest, PeriodIsTheChipsMeasurementPeriod) {
  const struct {
    const char* name;
    T::ColorResolution resolution;
    T::ColorMeasurementRate color;
    T::ProximityMeasurementRate proximity;
    Reader::Clock::duration period;
  } cases[] = {
      {"defaults: 19 bits integrate for 200 ms", T::ColorResolution::k19bit,
       T::ColorMeasurementRate::k100ms, T::ProximityMeasurementRate::k50ms, 200ms},
      {"20 bits", T::ColorResolution::k20bit, T::ColorMeasurementRate::k100ms,
       T::ProximityMeasurementRate::k50ms, 400ms},
      {"rate longer than integration", T::ColorResolution::k16bit,
       T::ColorMeasurementRate::k500ms, T::ProximityMeasurementRate::k50ms, 500ms},
      {"proximity slower", T::ColorResolution::k16bit, T::ColorMeasurementRate::k25ms,
       T::ProximityMeasurementRate::k400ms, 400ms},
      {"fastest", T::ColorResolution::k13bit, T::ColorMeasurementRate::k25ms,
       T::ProximityMeasurementRate::k6ms, 25ms},
      {"colour code 7 reads as 2000 ms", T::ColorResolution::k13bit,
       static_cast<T::ColorMeasurementRate>(7), T::ProximityMeasurementRate::k6ms, 2000ms},
      {"only a field's bits count", T::ColorResolution::k13bit, T::ColorMeasurementRate::k25ms,
       static_cast<T::ProximityMeasurementRate>(-1), 400ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    T::Settings settings;
    settings.colorResolution = c.resolution;
    settings.colorRate = c.color;
    settings.proximityRate = c.proximity;
    EXPECT_EQ(Reader::PeriodFor(settings), c.period);
  }
  EXPECT_EQ(T::ColorMeasurementPeriod(static_cast<T::ColorMeasurementRate>(7)), 2000ms)
      << "the driver and the reader read the code alike";
}

TEST_F(ReaderTest, SettingsGoThroughTheReaderThreadAndSetThePeriod) {
  auto reader = MakeReader();
  EXPECT_EQ(reader->GetPeriod(), 200ms) << "the default settings";
  reader->SetPeriod(1ms);
  Settle(*reader);

  // One at a time, so that each is seen to be dealt with.
  reader->SetGain(T::GainFactor::k18x);
  Settle(*reader);
  reader->ConfigureColorSensor(T::ColorResolution::k16bit, T::ColorMeasurementRate::k500ms);
  Settle(*reader);
  reader->ConfigureProximitySensor(T::ProximityResolution::k9bit,
                                   T::ProximityMeasurementRate::k200ms);
  Settle(*reader);
  reader->ConfigureProximitySensorLED(T::LEDPulseFrequency::k90kHz, T::LEDCurrent::kPulse25mA, 7);
  Settle(*reader);
  Step(*reader);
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
  Settle(*reader);
  Step(*reader);
  Step(*reader);
  EXPECT_EQ(m_chip->GetRegister(Reg(Register::kColorSensorGain)), 0x01);

  m_chip->SetFailWrites(false);
  Step(*reader);
  EXPECT_EQ(m_chip->GetRegister(Reg(Register::kColorSensorGain)), 0x03);
}

TEST_F(ReaderTest, AnAbsentChipIsNotConnectedAndHasNoMeasurement) {
  m_chip->SetAbsent(true);
  auto reader = MakeReader();
  Step(*reader);
  const Reader::Reading reading = Step(*reader);
  EXPECT_EQ(reading.polls, 3u);
  EXPECT_FALSE(reading.connected);
  EXPECT_FALSE(reader->IsConnected());
  EXPECT_FALSE(reading.HasMeasurement());
  EXPECT_FALSE(reading.isNew);
  EXPECT_EQ(reader->GetResetCount(), 0u);
  EXPECT_THAT(standin::GetDriverStationReportRecords(),
              ElementsAre(DriverStationReport{T::kNotFoundMessage, true}))
      << "from the sensor's construction only, as an error";
}

TEST_F(ReaderTest, ABurstOfFailedTransfersKeepsTheLastMeasurement) {
  auto reader = MakeReader();
  const Reader::Reading before = Step(*reader);
  ASSERT_TRUE(before.HasMeasurement());

  m_chip->SetFailReads(true);
  m_chip->SetLightInput(100, 200, 300, 400);
  const Reader::Reading during = Step(*reader);
  EXPECT_FALSE(during.connected);
  EXPECT_EQ(during.raw, before.raw) << "the last good measurement";
  EXPECT_EQ(Step(*reader).sequence, during.sequence) << "nothing new while failing";
  m_chip->SetFailReads(false);

  const Reader::Reading after = Step(*reader);
  EXPECT_TRUE(after.connected);
  EXPECT_EQ(after.sequence, during.sequence + 1);
  EXPECT_EQ(after.raw, T::RawColor(100, 200, 300, 400));
  EXPECT_GT(after.measuredAt, during.measuredAt);
  EXPECT_EQ(reader->GetResetCount(), 0u);
  EXPECT_THAT(standin::GetDriverStationReports(), IsEmpty());
}

TEST_F(ReaderTest, AResetMidRunIsHealedWithTheUsersSettings) {
  auto reader = MakeReader();
  reader->SetGain(T::GainFactor::k18x);
  Settle(*reader);
  reader->ConfigureColorSensor(T::ColorResolution::k16bit, T::ColorMeasurementRate::k25ms);
  Settle(*reader);
  reader->ConfigureProximitySensor(T::ProximityResolution::k9bit,
                                   T::ProximityMeasurementRate::k200ms);
  Settle(*reader);
  const std::vector<uint8_t> user = {0x07, 0x1E, 0x20, 0x0E, 0x40, 0x04};
  ASSERT_EQ(ConfigurationRegisters(), user);
  const Reader::Reading before = Step(*reader);

  m_chip->PowerOnReset();  // a brown-out: power-on settings, measurements off
  StepUntil(*reader, [&](const auto& r) { return r.sequence > before.sequence + 1; });

  EXPECT_EQ(ConfigurationRegisters(), user);
  EXPECT_EQ(reader->GetResetCount(), 1u);
  // A warning: the reader heals the reset itself.
  EXPECT_THAT(standin::GetDriverStationReportRecords(),
              ElementsAre(DriverStationReport{chip::kResetWarningMessage, false}));
  const Reader::Reading after = reader->GetReading();
  EXPECT_TRUE(after.connected);
  // Measured at the user's settings again: gain 18 is 6 times the default 3,
  // and 16 bits integrate an eighth as long as 19.
  EXPECT_EQ(after.raw, T::RawColor(6750, 2550, 1725, 1350));
}

TEST_F(ReaderTest, ARestoreThatFailsIsTriedAgainAndPublishesNoZeros) {
  auto reader = MakeReader();
  reader->SetGain(T::GainFactor::k6x);
  Settle(*reader);
  Step(*reader);

  m_chip->SetFailWrites(true);
  m_chip->PowerOnReset();
  StepUntil(*reader, [&](const auto&) { return reader->GetResetCount() == 1; });
  const Reader::Reading seen = reader->GetReading();  // nothing is published from here on
  Step(*reader);
  const Reader::Reading stuck = Step(*reader);
  EXPECT_EQ(stuck.sequence, seen.sequence) << "an unconfigured chip's zeros are no measurement";
  EXPECT_TRUE(stuck.connected);
  EXPECT_EQ(ConfigurationRegisters()[0], 0x00) << "measurements still off";

  m_chip->SetFailWrites(false);
  StepUntil(*reader, [&](const auto& r) { return r.sequence > seen.sequence; });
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
    Settle(*reader);
    if (!c.absentAtStart) {
      StepUntil(*reader, [](const auto& r) { return r.HasMeasurement(); });
      m_chip->SetAbsent(true);
      m_chip->PowerOnReset();  // unplugged: it loses power
    }
    const Reader::Reading away = StepUntil(*reader, [](const auto& r) { return !r.connected; });
    const Reader::Reading later = Step(*reader);
    EXPECT_FALSE(later.connected);
    EXPECT_EQ(later.sequence, away.sequence);

    m_chip->SetAbsent(false);  // plugged in again
    const Reader::Reading back =
        StepUntil(*reader, [&](const auto& r) { return r.sequence > away.sequence; });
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
  auto reader = std::make_unique<Reader>(std::make_unique<Tincta>(kPort));
  reader->SetPeriod(kForever);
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

  const Reader::Reading reading = Step(*reader);
  EXPECT_TRUE(reading.isNew) << "simulated values are a measurement at every poll";
  EXPECT_EQ(reading.proximity, 5u);
  EXPECT_EQ(reading.raw, T::RawColor(30, 20, 10, 0));
  EXPECT_TRUE(reading.connected);
  EXPECT_THAT(m_chip->Transfers(), IsEmpty());
}

TEST_F(ReaderTest, WithoutASensorItReportsAndNeverConnects) {
  Reader reader(std::unique_ptr<Tincta>{});
  ASSERT_TRUE(reader.WaitForPolls(1, kPatience));
  EXPECT_FALSE(reader.IsConnected());
  reader.SetGain(T::GainFactor::k1x);  // nothing to write to, and no crash
  EXPECT_THAT(standin::GetDriverStationReportRecords(),
              ElementsAre(DriverStationReport{chip::kNoSensorMessage, true}));
}

}  // namespace
}  // namespace zoven::testing
