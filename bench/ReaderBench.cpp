// What a 50 Hz robot loop that wants colour, infrared and proximity every
// cycle loses to the bus: reading the sensor itself, or taking the background
// reader's latest reading. The sensor is the chip model behind a bus that
// makes each transfer take its wire time.
//
// Two kinds of figures:
// - blocked time per cycle, Google Benchmark's real time for one cycle's
//   reads, at 100 and 400 kHz;
// - bus transactions per second, counted over one second of a loop paced at
//   50 Hz, at 400 kHz.
// The output ends with two lines for 400 kHz and the default settings:
//   loop-blocked-us-per-cycle sync=<us> reader=<us>
//   bus-transactions-per-second sync=<n> reader=<n>
// With --check-goals the program fails when the reader blocks the loop more
// than 1 us a cycle, reading directly blocks it less than 600 us, or the
// reader makes more than one transaction per chip measurement (200 ms at the
// default 19 bits: 5 a second, 5.1 allowed for the clock's jitter).

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <frc/I2C.h>
#include <standin/Bus.h>
#include <standin/Reports.h>

#include "zoven/Tincta.h"
#include "zoven/TinctaReader.h"
#include "zoven/emulator/SensorEmulator.h"
#include "zoven/emulator/TimedBus.h"

namespace {

using zoven::Tincta;
using zoven::TinctaReader;
using zoven::emulator::BusSpeed;
using zoven::emulator::SensorEmulator;
using zoven::emulator::TimedBus;
using Clock = std::chrono::steady_clock;

constexpr frc::I2C::Port kPort = frc::I2C::kOnboard;
constexpr std::chrono::milliseconds kLoopPeriod{20};  // 50 Hz
constexpr int kPacedCycles = 50;                      // one second

enum Mode : int64_t { kSync = 0, kReader = 1 };

// A lit chip behind a timed bus at the sensor's address.
class Rig {
 public:
  explicit Rig(BusSpeed speed) : m_chip(std::make_shared<SensorEmulator>()) {
    // The chip measures in real time, once per measurement period.
    m_chip->SetClock(SensorEmulator::SteadyClock());
    m_chip->SetRawCounts(9000, 3400, 2300, 1800);
    m_chip->SetProximity(700);
    m_bus = TimedBus::Attach(m_chip, speed, kPort, Tincta::kAddress);
  }
  ~Rig() { standin::DetachDevice(kPort, Tincta::kAddress); }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  TimedBus& Bus() { return *m_bus; }

 private:
  std::shared_ptr<SensorEmulator> m_chip;
  std::shared_ptr<TimedBus> m_bus;
};

// One loop cycle's reads, each way.
void SyncCycle(Tincta& sensor) {
  benchmark::DoNotOptimize(sensor.GetColor());
  benchmark::DoNotOptimize(sensor.GetIR());
  benchmark::DoNotOptimize(sensor.GetProximity());
}

void ReaderCycle(TinctaReader& reader) {
  const TinctaReader::Reading reading = reader.GetReading();
  benchmark::DoNotOptimize(reading.color);
  benchmark::DoNotOptimize(reading.raw.ir);
  benchmark::DoNotOptimize(reading.proximity);
}

void BM_BlockedPerCycle(benchmark::State& state) {
  const auto mode = static_cast<Mode>(state.range(0));
  Rig rig(static_cast<BusSpeed>(state.range(1)));
  auto sensor = std::make_unique<Tincta>(kPort);
  if (mode == kSync) {
    for (auto _ : state) {
      SyncCycle(*sensor);
    }
  } else {
    TinctaReader reader(std::move(sensor));
    reader.WaitForPolls(1, std::chrono::seconds(10));
    for (auto _ : state) {
      ReaderCycle(reader);
    }
  }
}

// One second of a 50 Hz loop and the bus traffic it causes. Reading directly,
// the traffic comes in bursts each cycle: transactions over the elapsed time.
// The reader's is periodic, and a one-second window would hold 4 or 5 of its
// polls depending on phase: transactions between the first and the last,
// over the time between them.
void BM_TransactionsPerSecond(benchmark::State& state) {
  const auto mode = static_cast<Mode>(state.range(0));
  Rig rig(BusSpeed::k400kHz);
  auto sensor = std::make_unique<Tincta>(kPort);
  std::unique_ptr<TinctaReader> reader;
  if (mode == kReader) {
    reader = std::make_unique<TinctaReader>(std::move(sensor));
    reader->WaitForPolls(1, std::chrono::seconds(10));
  }
  double perSecond = 0.0;
  for (auto _ : state) {
    rig.Bus().ResetStatistics();
    const Clock::time_point start = Clock::now();
    Clock::time_point next = start;
    for (int cycle = 0; cycle < kPacedCycles; ++cycle) {
      if (mode == kSync) {
        SyncCycle(*sensor);
      } else {
        ReaderCycle(*reader);
      }
      next += kLoopPeriod;
      std::this_thread::sleep_until(next);
    }
    const Clock::time_point end = Clock::now();
    const TimedBus::Statistics traffic = rig.Bus().GetStatistics();
    if (mode == kSync) {
      perSecond = static_cast<double>(traffic.transfers) /
                  std::chrono::duration<double>(end - start).count();
    } else if (traffic.transfers > 1) {
      perSecond = static_cast<double>(traffic.transfers - 1) /
                  std::chrono::duration<double>(traffic.lastStart - traffic.firstStart).count();
    }
  }
  state.counters["transactions_per_s"] = perSecond;
}

const char* ModeName(int64_t mode) { return mode == kSync ? "sync" : "reader"; }

void Register() {
  for (const int64_t mode : {kSync, kReader}) {
    for (const BusSpeed speed : {BusSpeed::k100kHz, BusSpeed::k400kHz}) {
      const std::string name = std::string("BlockedPerCycle/") + ModeName(mode) + "/" +
                               (speed == BusSpeed::k100kHz ? "100kHz" : "400kHz");
      benchmark::RegisterBenchmark(name.c_str(), BM_BlockedPerCycle)
          ->Args({mode, static_cast<int64_t>(speed)})
          ->MinTime(0.1)
          ->UseRealTime()
          ->Unit(benchmark::kMicrosecond);
    }
    const std::string name = std::string("TransactionsPerSecond/") + ModeName(mode) + "/400kHz";
    benchmark::RegisterBenchmark(name.c_str(), BM_TransactionsPerSecond)
        ->Arg(mode)
        ->Iterations(1)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
}

// Keeps what the summary lines need while printing the usual table.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      const double toMicroseconds =
          1e6 / benchmark::GetTimeUnitMultiplier(run.time_unit);
      m_blockedUs[name] = run.GetAdjustedRealTime() * toMicroseconds;
      const auto counter = run.counters.find("transactions_per_s");
      if (counter != run.counters.end()) {
        m_perSecond[name] = counter->second.value;
      }
    }
  }

  double BlockedUs(const char* mode) const {
    return Find(m_blockedUs, std::string("BlockedPerCycle/") + mode + "/400kHz");
  }
  double PerSecond(const char* mode) const {
    return Find(m_perSecond, std::string("TransactionsPerSecond/") + mode + "/400kHz");
  }

 private:
  static double Find(const std::map<std::string, double>& figures, const std::string& prefix) {
    // Benchmark names carry suffixes such as "/real_time"; match the start.
    for (const auto& [name, value] : figures) {
      if (name.compare(0, prefix.size(), prefix) == 0) {
        return value;
      }
    }
    return std::nan("");
  }

  std::map<std::string, double> m_blockedUs;
  std::map<std::string, double> m_perSecond;
};

}  // namespace

int main(int argc, char** argv) {
  bool checkGoals = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--check-goals") == 0) {
      checkGoals = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
    return 2;
  }
  standin::SetReportsEchoedToStderr(false);
  Register();
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const double syncUs = reporter.BlockedUs("sync");
  const double readerUs = reporter.BlockedUs("reader");
  const double syncRate = reporter.PerSecond("sync");
  const double readerRate = reporter.PerSecond("reader");
  const bool met = readerUs <= 1.0 && syncUs >= 600.0 && readerRate <= 5.1;
  if (checkGoals && !met) {
    std::fprintf(stderr, "goals missed: reader <= 1 us and <= 5.1 transactions/s, sync >= 600 us\n");
  }
  std::printf("loop-blocked-us-per-cycle sync=%.1f reader=%.3f\n", syncUs, readerUs);
  std::printf("bus-transactions-per-second sync=%.1f reader=%.1f\n", syncRate, readerRate);
  return checkGoals && !met ? 1 : 0;
}
