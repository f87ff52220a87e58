// Bus traffic of sensors behind one I2C multiplexer, each with its own
// background reader at the default settings, against the chip's own
// measurements: how many transactions a second the readers make for 1, 3
// and 8 sensors, how many of them select a channel, and how long they hold
// the bus at 400 kHz.
//
// Two ways to select, each run for the same time over the same emulated
// chips (measuring in real time, every 200 ms at the defaults):
// - the library's: select only when another channel was selected last;
// - a hand-written baseline that selects before every transfer, each poll
//   the same 15-byte status-and-data read under one lock.
// The output ends with one line per sensor count:
//   mux-transactions-per-second sensors=<n> measurements=<m> library=<l> every=<e>
// With --check-goals the program fails when the library makes more than one
// poll per chip measurement and sensor plus one selection per poll (5.1 a
// second per sensor allowed for the clock's jitter, and the start-up's
// traffic left out).

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <frc/I2C.h>
#include <standin/Bus.h>
#include <standin/Reports.h>

#include "zoven/I2CMux.h"
#include "zoven/Tincta.h"
#include "zoven/TinctaReader.h"
#include "zoven/emulator/I2CMuxEmulator.h"
#include "zoven/emulator/SensorEmulator.h"
#include "zoven/emulator/TimedBus.h"

namespace {

using zoven::I2CMux;
using zoven::Tincta;
using zoven::TinctaReader;
using zoven::emulator::BusSpeed;
using zoven::emulator::I2CMuxEmulator;
using zoven::emulator::SensorEmulator;
using Clock = std::chrono::steady_clock;

constexpr frc::I2C::Port kPort = frc::I2C::kOnboard;
constexpr int kMuxAddress = I2CMux::kDefaultAddress;
constexpr BusSpeed kSpeed = BusSpeed::k400kHz;

// Transactions on the port, counted by the stand-in's observer.
struct Traffic {
  std::atomic<uint64_t> selections{0};
  std::atomic<uint64_t> sensorTransfers{0};
  std::atomic<uint64_t> failed{0};
  std::atomic<int64_t> busyNanoseconds{0};
};

// Emulated chips, lit differently, on channels 0 to n-1 of one switch.
class Rig {
 public:
  explicit Rig(int sensors) : m_switch(I2CMuxEmulator::Attach(kPort, kMuxAddress)) {
    for (int i = 0; i < sensors; ++i) {
      auto chip = std::make_shared<SensorEmulator>();
      chip->SetClock(SensorEmulator::SteadyClock());
      chip->SetLightInput(9000 + 100 * static_cast<uint32_t>(i), 3400, 2300, 1800);
      chip->SetProximityInput(700);
      m_switch->AddDevice(i, Tincta::kAddress, chip);
      m_chips.push_back(chip);
    }
  }
  ~Rig() { m_switch->Detach(); }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  uint64_t Conflicts() const { return m_switch->Conflicts(); }

 private:
  std::shared_ptr<I2CMuxEmulator> m_switch;
  std::vector<std::shared_ptr<SensorEmulator>> m_chips;
};

// Count traffic on the port while the object lives and counting is on.
class Counter {
 public:
  explicit Counter(Traffic& traffic) : m_traffic(traffic) {
    m_id = standin::AddTransferObserver([this](const standin::Transfer& t) {
      if (!m_on.load(std::memory_order_relaxed) || t.port != kPort) {
        return;
      }
      if (t.address == kMuxAddress) {
        ++m_traffic.selections;
        m_traffic.busyNanoseconds += zoven::emulator::PlainWireTime(t.count, kSpeed).count();
      } else {
        ++m_traffic.sensorTransfers;
        m_traffic.busyNanoseconds += zoven::emulator::WireTime(t.count, kSpeed).count();
      }
      m_traffic.failed += t.failed ? 1 : 0;
    });
  }
  ~Counter() { standin::RemoveTransferObserver(m_id); }
  Counter(const Counter&) = delete;
  Counter& operator=(const Counter&) = delete;
  void Start() { m_on = true; }
  void Stop() { m_on = false; }

 private:
  Traffic& m_traffic;
  std::atomic<bool> m_on{false};
  int m_id = 0;
};

struct Result {
  double transactionsPerSecond = 0;
  double selectionsPerSecond = 0;
  double busyMillisecondsPerSecond = 0;
  double measurementsPerSecond = 0;  // published by the readers (library only)
  uint64_t failed = 0;
  uint64_t conflicts = 0;
};

Result Summarise(const Traffic& traffic, double seconds) {
  Result r;
  r.transactionsPerSecond =
      static_cast<double>(traffic.selections + traffic.sensorTransfers) / seconds;
  r.selectionsPerSecond = static_cast<double>(traffic.selections) / seconds;
  r.busyMillisecondsPerSecond = static_cast<double>(traffic.busyNanoseconds) / 1e6 / seconds;
  r.failed = traffic.failed;
  return r;
}

// The library: a sensor and a reader per channel, counted once all have
// started (their start-up writes the configuration).
Result RunLibrary(int sensors, std::chrono::milliseconds duration) {
  Rig rig(sensors);
  Traffic traffic;
  Counter counter(traffic);
  const I2CMux mux(kPort, kMuxAddress);
  std::vector<std::unique_ptr<TinctaReader>> readers;
  for (int i = 0; i < sensors; ++i) {
    readers.push_back(std::make_unique<TinctaReader>(std::make_unique<Tincta>(mux, i)));
  }
  std::vector<uint64_t> before;
  for (auto& reader : readers) {
    before.push_back(reader->GetReading().sequence);
  }
  counter.Start();
  const Clock::time_point start = Clock::now();
  std::this_thread::sleep_for(duration);
  counter.Stop();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  Result r = Summarise(traffic, seconds);
  uint64_t measured = 0;
  for (std::size_t i = 0; i < readers.size(); ++i) {
    measured += readers[i]->GetReading().sequence - before[i];
  }
  r.measurementsPerSecond = static_cast<double>(measured) / seconds;
  r.conflicts = rig.Conflicts();
  return r;
}

// The baseline: a thread per sensor, polling at the chip's period with a
// selection before every read, both under one lock.
Result RunEveryTransfer(int sensors, std::chrono::milliseconds duration) {
  Rig rig(sensors);
  Traffic traffic;
  Counter counter(traffic);
  frc::I2C control(kPort, kMuxAddress);
  std::vector<std::unique_ptr<frc::I2C>> channels;
  for (int i = 0; i < sensors; ++i) {
    channels.push_back(std::make_unique<frc::I2C>(kPort, Tincta::kAddress));
  }
  std::mutex bus;
  std::atomic<bool> stop{false};
  const auto period = TinctaReader::PeriodFor(Tincta::Settings{});
  counter.Start();
  const Clock::time_point start = Clock::now();
  std::vector<std::thread> threads;
  for (int i = 0; i < sensors; ++i) {
    threads.emplace_back([&, i] {
      auto next = Clock::now();
      while (!stop) {
        {
          std::lock_guard<std::mutex> lock(bus);
          uint8_t mask = zoven::mux::MaskOf(i);
          uint8_t data[zoven::chip::kStatusSnapshotBytes] = {};
          if (!control.WriteBulk(&mask, 1)) {
            channels[static_cast<std::size_t>(i)]->Read(
                zoven::chip::Address(zoven::chip::Register::kMainStatus),
                zoven::chip::kStatusSnapshotBytes, data);
          }
        }
        next += period;
        std::this_thread::sleep_until(next);
      }
    });
  }
  std::this_thread::sleep_for(duration);
  counter.Stop();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  stop = true;
  for (std::thread& t : threads) {
    t.join();
  }
  Result r = Summarise(traffic, seconds);
  r.conflicts = rig.Conflicts();
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  bool checkGoals = false;
  std::chrono::milliseconds duration{3000};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--check-goals") == 0) {
      checkGoals = true;
    } else if (std::strncmp(argv[i], "--seconds=", 10) == 0) {
      duration = std::chrono::milliseconds(
          static_cast<int64_t>(std::strtod(argv[i] + 10, nullptr) * 1000.0));
    } else {
      std::fprintf(stderr, "usage: %s [--seconds=S] [--check-goals]\n", argv[0]);
      return 2;
    }
  }
  standin::SetReportsEchoedToStderr(false);
  const double chipRate =
      1.0 / std::chrono::duration<double>(TinctaReader::PeriodFor(Tincta::Settings{})).count();
  std::printf("%-8s %-14s %-22s %-12s %-12s %-12s %-8s\n", "sensors", "select", "transactions/s",
              "selections/s", "bus ms/s", "published/s", "failed");
  bool met = true;
  std::string lines;
  for (const int sensors : {1, 3, 8}) {
    const Result library = RunLibrary(sensors, duration);
    const Result every = RunEveryTransfer(sensors, duration);
    const struct {
      const char* name;
      const Result& r;
    } rows[] = {{"on change", library}, {"every transfer", every}};
    for (const auto& row : rows) {
      std::printf("%-8d %-14s %-22.2f %-12.2f %-12.3f %-12.2f %-8llu\n", sensors, row.name,
                  row.r.transactionsPerSecond, row.r.selectionsPerSecond,
                  row.r.busyMillisecondsPerSecond, row.r.measurementsPerSecond,
                  static_cast<unsigned long long>(row.r.failed + row.r.conflicts));
    }
    char line[200];
    std::snprintf(line, sizeof line,
                  "mux-transactions-per-second sensors=%d measurements=%.1f library=%.2f "
                  "every=%.2f\n",
                  sensors, chipRate * sensors, library.transactionsPerSecond,
                  every.transactionsPerSecond);
    lines += line;
    // One poll per measurement and sensor, and at most one selection each.
    const double polls = library.transactionsPerSecond - library.selectionsPerSecond;
    met = met && polls <= 5.1 * sensors && library.selectionsPerSecond <= polls + 0.5 &&
          library.failed == 0 && library.conflicts == 0;
  }
  std::fputs(lines.c_str(), stdout);
  if (checkGoals && !met) {
    std::fprintf(stderr, "goal missed: more than one poll per chip measurement per sensor, or "
                         "more than one selection per poll\n");
    return 1;
  }
  return 0;
}
