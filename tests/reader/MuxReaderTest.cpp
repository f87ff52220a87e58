// Sensors behind one multiplexer, read from several threads at once: by
// plain threads, and by a background reader each. Every reading must be the
// sensor's own, across a power glitch of the switch and a reset of one chip.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "MuxTestSupport.h"
#include "zoven/TinctaReader.h"

namespace zoven::testing {
namespace {

using namespace std::chrono_literals;

// How long a test waits for what should take a few periods before it gives
// up; only a broken library ever runs into it.
constexpr auto kPatience = 20s;

// A light that differs from chip i's first one and from every other chip's.
Tincta::RawColor SecondLight(std::size_t i) {
  const Tincta::RawColor& c = kMuxedChips[i].light;
  return Tincta::RawColor(c.red + 11, c.green + 13, c.blue + 17, c.ir + 19);
}

// The reader's latest reading once it has published sequence measurements.
TinctaReader::Reading WaitForSequence(TinctaReader& reader, uint64_t sequence) {
  TinctaReader::Reading reading = reader.GetReading();
  while (reading.sequence < sequence) {
    if (!reader.WaitForPolls(reading.polls + 1, kPatience)) {
      ADD_FAILURE() << "no poll within " << kPatience.count() << " s";
      break;
    }
    reading = reader.GetReading();
  }
  return reading;
}

class MuxReaderTest : public EmulatedMuxTest {};

TEST_F(MuxReaderTest, ThreadsReadingTheirOwnSensorsNeverSplitASelection) {
  const I2CMux mux(kPort);
  std::vector<std::unique_ptr<Tincta>> sensors;
  for (std::size_t i = 0; i < kMuxedChips.size(); ++i) {
    sensors.push_back(MakeSensor(mux, i));
  }
  // Each selection gives the other threads a moment before the sensor's own
  // transfer: one that could come between would, and read another channel.
  const int observer = standin::AddTransferObserver([](const standin::Transfer& t) {
    if (t.address == kMuxAddress && t.kind == standin::TransferKind::kWrite) {
      for (int i = 0; i < 3; ++i) {
        std::this_thread::yield();
      }
    }
  });
  constexpr int kReads = 400;
  std::mutex mutex;
  std::condition_variable go;
  bool started = false;
  std::atomic<int> wrong{0};
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < sensors.size(); ++i) {
    threads.emplace_back([&, i] {
      {
        std::unique_lock<std::mutex> lock(mutex);
        go.wait(lock, [&] { return started; });
      }
      for (int n = 0; n < kReads; ++n) {
        const auto read = sensors[i]->GetStatusSnapshot();
        if (!read) {
          ++failed;
        } else if (!(read->snapshot.color == kMuxedChips[i].light)) {
          ++wrong;
        }
      }
    });
  }
  {
    std::lock_guard<std::mutex> lock(mutex);
    started = true;
  }
  go.notify_all();
  for (std::thread& t : threads) {
    t.join();
  }
  standin::RemoveTransferObserver(observer);
  EXPECT_EQ(wrong.load(), 0) << "readings taken from another sensor's channel";
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(m_switch->Conflicts(), 0u);
}

TEST_F(MuxReaderTest, ThreeReadersPublishTheirOwnReadingsAcrossAGlitchAndAReset) {
  const I2CMux mux(kPort);
  std::vector<std::unique_ptr<TinctaReader>> readers;
  for (std::size_t i = 0; i < kMuxedChips.size(); ++i) {
    readers.push_back(std::make_unique<TinctaReader>(MakeSensor(mux, i)));
    readers.back()->SetPeriod(1ms);
  }
  // The chips stand still: a measurement completes only when its light is
  // set, so each reader publishes exactly once for each light, and a reading
  // of another chip would either publish twice or leave a reader waiting.
  for (std::size_t i = 0; i < readers.size(); ++i) {
    const Tincta::RawColor& c = kMuxedChips[i].light;
    m_chips[i]->SetRawCounts(c.red, c.green, c.blue, c.ir);
  }
  for (std::size_t i = 0; i < readers.size(); ++i) {
    SCOPED_TRACE(i);
    const TinctaReader::Reading reading = WaitForSequence(*readers[i], 1);
    EXPECT_EQ(reading.raw, kMuxedChips[i].light);
    EXPECT_EQ(reading.proximity, kMuxedChips[i].proximity);
  }

  m_switch->PowerGlitch();
  for (std::size_t i = 0; i < readers.size(); ++i) {
    const Tincta::RawColor c = SecondLight(i);
    m_chips[i]->SetRawCounts(c.red, c.green, c.blue, c.ir);
  }
  for (std::size_t i = 0; i < readers.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(WaitForSequence(*readers[i], 2).raw, SecondLight(i));
  }

  // One chip resets: its reader alone sees it and restores it.
  m_chips[1]->PowerOnReset();
  while (readers[1]->GetResetCount() == 0 || !readers[1]->IsConnected() ||
         m_chips[1]->GetRegister(chip::Address(chip::Register::kMainControl)) !=
             chip::kMainControlOn) {
    const uint64_t polls = readers[1]->GetReading().polls;
    ASSERT_TRUE(readers[1]->WaitForPolls(polls + 1, kPatience));
  }
  // The reader trusts no data-ready bit for a period after the restore, so
  // the chip measures until one is published.
  TinctaReader::Reading restored = readers[1]->GetReading();
  while (restored.sequence < 3) {
    m_chips[1]->SetRawCounts(1, 2, 3, 4);
    ASSERT_TRUE(readers[1]->WaitForPolls(restored.polls + 1, kPatience));
    restored = readers[1]->GetReading();
  }
  EXPECT_EQ(restored.raw, Tincta::RawColor(1, 2, 3, 4));

  for (std::size_t i = 0; i < readers.size(); ++i) {
    SCOPED_TRACE(i);
    // A few more polls each, then no reader has published more than its own
    // chip measured.
    const uint64_t polls = readers[i]->GetReading().polls;
    ASSERT_TRUE(readers[i]->WaitForPolls(polls + 5, kPatience));
    const TinctaReader::Reading reading = readers[i]->GetReading();
    if (i == 1) {
      EXPECT_EQ(reading.raw, Tincta::RawColor(1, 2, 3, 4));
    } else {
      EXPECT_EQ(reading.sequence, 2u);
      EXPECT_EQ(reading.raw, SecondLight(i));
    }
    EXPECT_EQ(readers[i]->GetResetCount(), i == 1 ? 1u : 0u);
  }
  EXPECT_EQ(m_switch->Conflicts(), 0u);
}

}  // namespace
}  // namespace zoven::testing
