// The tincta tool's output path per reading: a JSON line for read, and for
// match the matcher run once plus the line, written through the tool's
// output buffer to /dev/null. Also the target-file work that was once
// quadratic: loading many targets and finding the closest pair.

#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "Matching.h"
#include "ReadingFormat.h"
#include "TargetFile.h"
#include "Terminal.h"
#include "Threshold.h"

namespace {

using namespace zoven::tool;

// Only the red count varies, as 9000 plus i modulo 64 (i = 70 gives 9006). Green, blue, infrared
// and proximity stay fixed.
Reading SomeReading(uint32_t i) {
  Reading reading;
  reading.time = std::chrono::system_clock::now();
  reading.raw = zoven::Tincta::RawColor(9000 + i % 64, 3400, 2300, 1800);
  reading.proximity = 1850;
  DeriveColours(reading);
  return reading;
}

// 64 readings of slightly different counts, so no line is a cached copy.
std::vector<Reading> SomeReadings() {
  std::vector<Reading> readings;
  for (uint32_t i = 0; i < 64; ++i) {
    readings.push_back(SomeReading(i));
  }
  return readings;
}

// fd is declared before buffer, so it is opened before buffer is built from it. The destructor
// flushes before closing so that pending bytes still reach the open descriptor.
struct NullOutput {
  NullOutput() : fd(open("/dev/null", O_WRONLY)), buffer(fd) {}
  ~NullOutput() {
    buffer.Flush();
    close(fd);
  }
  int fd;
  OutputBuffer buffer;
};

void BM_ReadJsonLine(benchmark::State& state) {
  NullOutput out;
  const std::vector<Reading> readings = SomeReadings();
  std::string line;
  std::size_t i = 0;
  // The index wraps modulo 64, so the loop cycles through all readings. Clearing the reused string
  // keeps its capacity, so each iteration formats exactly one line.
  for (auto _ : state) {
    line.clear();
    AppendReading(line, readings[i++ % readings.size()], Format::kJson, false);
    out.buffer.Write(line);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadJsonLine);

TargetFile ExampleTargets() {
  TargetFile file;
  file.threshold = 0.9;
  file.targets = {{"red", 0.6, 0.3, 0.1},
                  {"green", 0.2, 0.6, 0.2},
                  {"blue", 0.2, 0.3, 0.5},
                  {"yellow", 0.4, 0.5, 0.1}};
  return file;
}

void BM_MatchJsonLine(benchmark::State& state) {
  NullOutput out;
  const TargetFile file = ExampleTargets();
  // The matcher is built once outside the timed loop, so only Match, formatting and the buffered
  // write are measured.
  TargetMatcher matcher(file, file.threshold);
  const std::vector<Reading> readings = SomeReadings();
  std::string line;
  std::size_t i = 0;
  for (auto _ : state) {
    const Reading& reading = readings[i++ % readings.size()];
    const MatchResult result = matcher.Match(reading.color);
    line.clear();
    AppendMatch(line, reading, result, Format::kJson, false);
    out.buffer.Write(line);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatchJsonLine);

TargetFile ManyTargets(int count) {
  TargetFile file;
  // A fixed-seed shift-xor generator makes the targets identical on every run and for every size.
  uint64_t x = 88172645463325252ull;
  const auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    // The top 53 bits divided by 2^53 give a double in [0, 1).
    return static_cast<double>(x >> 11) / 9007199254740992.0;
  };
  for (int i = 0; i < count; ++i) {
    file.targets.push_back({"target " + std::to_string(i), next(), next(), next()});
  }
  return file;
}

void BM_LoadTargetFile(benchmark::State& state) {
  // Serialising happens before the loop, so only ParseTargetFile is timed.
  const std::string bytes = SerializeTargetFile(ManyTargets(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ParseTargetFile(bytes));
  }
  // Complexity() fits the timings against this N to estimate how cost grows with the target count.
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadTargetFile)->RangeMultiplier(4)->Range(625, 40000)->Complexity();

void BM_ClosestPair(benchmark::State& state) {
  const TargetFile file = ManyTargets(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // DoNotOptimize keeps the result alive so the call cannot be dropped as unused.
    benchmark::DoNotOptimize(FindClosestPair(file.targets));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ClosestPair)->RangeMultiplier(4)->Range(625, 40000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
