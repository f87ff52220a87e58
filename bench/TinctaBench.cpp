// The library's cost per call next to a minimal hand-written version of the
// same work, measured in one run so that the figure to quote is their ratio.
//
// Readings go through an frc::I2C channel to a device that answers at once;
// each baseline makes the same transfer on its own channel and decodes by
// hand, so the ratio shows what the driver adds around the bus.
//
// Every pair runs in several rounds (--rounds=N, 7 by default), the library
// side straight before its baseline in each, and the ratio quoted is the
// median of the rounds' ratios with their range: a busy machine slows both
// sides of one round alike, where two separate medians would each catch it at
// different moments.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <frc/I2C.h>
#include <frc/util/Color.h>
#include <standin/Bus.h>

#include "InstantDevice.h"
#include "zoven/CIEColor.h"
#include "zoven/ColorMatch.h"
#include "zoven/Tincta.h"

namespace {

using zoven::Tincta;

// The port the instant device is attached to, and the one both the sensor and the bare baseline
// channel open.
constexpr frc::I2C::Port kPort = frc::I2C::kOnboard;
// Side suffixes. SideName puts them after the first part of a subject, and PrintRatios finds each
// pair by them.
constexpr const char* kLibrary = "/library";
constexpr const char* kBaseline = "/baseline";
// List sizes for matching. The first and the last also give the two ends of the per-target slope,
// so they must stay the smallest and the largest.
const int kTargetCounts[] = {1, 4, 16, 256, 4096};

// ---- The hand-written baselines -------------------------------------------

uint32_t Le20(const uint8_t* bytes) {
  // Three little-endian bytes kept to their low 20 bits. For example, 0x10, 0x27, 0xF0 gives
  // 0xF02710, and the mask leaves 0x02710, which is 10000.
  return (static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
          (static_cast<uint32_t>(bytes[2]) << 16)) &
         0xFFFFFu;
}

struct Counts {
  uint32_t red, green, blue, ir;
};

// Reads the 12-byte block at 0x0A in one transfer. A failed read gives all zeros, so the callers'
// zero cases cover it.
Counts BaselineRawColor(frc::I2C& bus) {
  uint8_t block[12] = {};
  if (bus.Read(0x0A, 12, block)) {
    return {0, 0, 0, 0};
  }
  // The block holds infrared at offset 0, green at 3, blue at 6 and red at 9. They are reordered
  // here into the fields' red, green, blue, ir order.
  return {Le20(block + 9), Le20(block + 3), Le20(block + 6), Le20(block)};
}

frc::Color BaselineColor(frc::I2C& bus) {
  const Counts c = BaselineRawColor(bus);
  // Normalising by the sum of the three channels makes them add up to 1. Infrared is left out of
  // the sum.
  const double sum = static_cast<double>(c.red) + c.green + c.blue;
  // All-zero counts, including those from a failed read, would divide by zero, so they give black
  // instead.
  if (sum == 0.0) {
    return frc::Color(0.0, 0.0, 0.0);
  }
  return frc::Color(c.red / sum, c.green / sum, c.blue / sum);
}

zoven::CIEColor BaselineCIEColor(frc::I2C& bus) {
  // A fixed 3x3 matrix applied to the raw red, green and blue counts. The infrared count is not
  // used.
  static constexpr double m[3][3] = {{0.048112847, 0.289453437, -0.084950826},
                                     {-0.030754752, 0.339680186, -0.071569905},
                                     {-0.093947499, 0.072838494, 0.34024948}};
  const Counts c = BaselineRawColor(bus);
  const double rgb[3] = {static_cast<double>(c.red), static_cast<double>(c.green),
                         static_cast<double>(c.blue)};
  double xyz[3];
  for (int i = 0; i < 3; ++i) {
    xyz[i] = m[i][0] * rgb[0] + m[i][1] * rgb[1] + m[i][2] * rgb[2];
  }
  return zoven::CIEColor(xyz[0], xyz[1], xyz[2]);
}

double BaselineIR(frc::I2C& bus) {
  uint8_t raw[3] = {};
  // Only the first three bytes of the block, which hold infrared. Either a failure or a zero count
  // gives 0.0.
  return bus.Read(0x0A, 3, raw) ? 0.0 : static_cast<double>(Le20(raw));
}

uint32_t BaselineProximity(frc::I2C& bus) {
  uint8_t raw[2] = {};
  // Two little-endian bytes kept to 11 bits. For example, 0x34, 0xFA gives 0xFA34, and the mask
  // leaves 0x234, which is 564.
  return bus.Read(0x08, 2, raw) ? 0u : ((raw[0] | (raw[1] << 8)) & 0x7FFu);
}

std::optional<Tincta::Snapshot> BaselineSnapshot(frc::I2C& bus) {
  uint8_t raw[14] = {};
  // One 14-byte read from 0x08 covers the two proximity bytes and the 12-byte colour block, so a
  // snapshot costs a single transfer.
  if (bus.Read(0x08, 14, raw)) {
    return std::nullopt;
  }
  // raw + 2 is register 0x0A, so the colour offsets match those of BaselineRawColor.
  const uint8_t* block = raw + 2;
  return Tincta::Snapshot{
      Tincta::RawColor(Le20(block + 9), Le20(block + 3), Le20(block + 6), Le20(block)),
      static_cast<uint32_t>((raw[0] | (raw[1] << 8)) & 0x7FF)};
}

std::optional<frc::Color> BaselineMatch(const std::vector<frc::Color>& targets,
                                        const frc::Color& color, double threshold) {
  const double sum = color.red + color.green + color.blue;
  // Written as !(sum > 0.0) so that a NaN sum is refused as well as zero or a negative one. An
  // empty target list has nothing to match.
  if (!(sum > 0.0) || targets.empty()) {
    return std::nullopt;
  }
  const frc::Color n(color.red / sum, color.green / sum, color.blue / sum);
  // Starting at 1.0 means a target is only chosen when its distance is below 1.0. Strict < keeps
  // the first of equally close targets.
  double best = 1.0;
  std::size_t bestIndex = 0;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const double dr = targets[i].red - n.red;
    const double dg = targets[i].green - n.green;
    const double db = targets[i].blue - n.blue;
    // Root of the mean squared difference. For example, the input (0.5, 0.3, 0.2) against the
    // target (0.4, 0.4, 0.2) gives sqrt(0.02 / 2) = 0.1, so the confidence is 0.9.
    const double d = std::sqrt((dr * dr + dg * dg + db * db) / 2.0);
    if (d < best) {
      best = d;
      bestIndex = i;
    }
  }
  // Confidence is 1 minus the distance. The benchmarks pass a threshold of 0, so any target closer
  // than 1.0 is returned.
  if (1.0 - best > threshold) {
    return targets[bestIndex];
  }
  return std::nullopt;
}

frc::Color BaselineToRGB(double X, double Y, double Z) {
  static constexpr double m[3][3] = {{3.2404542, -1.5371385, -0.4985314},
                                     {-0.969266, 1.8760108, 0.041556},
                                     {0.0556434, -0.2040259, 1.0572252}};
  // Inputs are scaled by 1/100 and clamped to [0, 1] before the matrix. The outputs are not
  // clamped.
  const double xyz[3] = {std::clamp(X / 100.0, 0.0, 1.0), std::clamp(Y / 100.0, 0.0, 1.0),
                         std::clamp(Z / 100.0, 0.0, 1.0)};
  double rgb[3];
  for (int i = 0; i < 3; ++i) {
    const double v = m[i][0] * xyz[0] + m[i][1] * xyz[1] + m[i][2] * xyz[2];
    // Piecewise curve: a linear slope of 12.92 at or below 0.0031308, and a 1/2.4 power above it.
    // For example, v = 0.001 gives 0.01292.
    rgb[i] = v > 0.0031308 ? 1.055 * std::pow(v, 1.0 / 2.4) - 0.055 : 12.92 * v;
  }
  return frc::Color(rgb[0], rgb[1], rgb[2]);
}

// Quantise to the middle of a 1/4096 step and clamp, without the platform's
// guards for NaN and huge values.
struct PlainColor {
  double red, green, blue;
};

double Quantise(double c) {
  // The int cast truncates toward zero, and the 0.5 puts the value in the middle of its step. For
  // example, 0.5 gives 2048.5/4096. For -0.05, -204.8 becomes -204, then -203.5/4096, which the
  // clamp takes to 0.
  const double q = (static_cast<int>(c * 4096.0) + 0.5) / 4096.0;
  return std::min(1.0, std::max(0.0, q));
}

PlainColor BaselineColorConstructor(double r, double g, double b) {
  return {Quantise(r), Quantise(g), Quantise(b)};
}

// ---- Fixtures ----------------------------------------------------------------

// One sensor on an instantly answering device, and a bare channel to the same
// device for the baselines.
struct Bench {
  // One process-wide device, shared by the library sensor and the baseline channel, so both sides
  // read the same registers.
  Bench() : device(std::make_shared<zoven::bench::InstantDevice>()) {
    // Attached before the sensor and channel are made, so any transfer the sensor makes while it
    // is constructed is answered.
    standin::AttachDevice(kPort, Tincta::kAddress, device);
    sensor = std::make_unique<Tincta>(kPort);
    bus = std::make_unique<frc::I2C>(kPort, Tincta::kAddress);
  }

  std::shared_ptr<zoven::bench::InstantDevice> device;
  std::unique_ptr<Tincta> sensor;
  std::unique_ptr<frc::I2C> bus;
};

Bench& TheBench() {
  // Built on the first benchmark's first call and kept for the whole run, so each round reuses the
  // same attachment instead of attaching again.
  static Bench bench;
  return bench;
}

// Inputs cycle through a small table so that nothing folds to a constant.
constexpr std::size_t kInputCount = 64;

struct Inputs {
  Inputs() {
    // A fixed seed gives every run and every round the same inputs.
    std::mt19937 generator(12345);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // The upper bound of 110 lets some values go past 100, so ToRGB's clamp is taken as well as
    // its plain path.
    std::uniform_real_distribution<double> xyz(0.0, 110.0);
    for (std::size_t i = 0; i < kInputCount; ++i) {
      colors[i] = frc::Color(unit(generator), unit(generator), unit(generator));
      cie[i] = {xyz(generator), xyz(generator), xyz(generator)};
      // Scaled to the range -0.1 to 1.1, so the colour constructors clamp at both ends as well as
      // passing values through.
      components[i] = unit(generator) * 1.2 - 0.1;
    }
  }
  frc::Color colors[kInputCount];
  struct {
    double x, y, z;
  } cie[kInputCount];
  double components[kInputCount];
};

const Inputs& TheInputs() {
  static const Inputs inputs;
  return inputs;
}

std::vector<frc::Color> RandomTargets(int count) {
  // Seeding with the count gives the library and baseline benchmarks of one size, in every round,
  // the same targets.
  std::mt19937 generator(static_cast<unsigned>(count));
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<frc::Color> targets;
  for (int i = 0; i < count; ++i) {
    const double r = unit(generator);
    const double g = unit(generator);
    const double b = unit(generator);
    const double sum = r + g + b;
    // Each target is normalised to sum to 1, the same form the matcher compares against.
    targets.emplace_back(r / sum, g / sum, b / sum);
  }
  return targets;
}

// What is compared, in the order the ratios are printed. A benchmark is named
// after its subject with "/library" or "/baseline" after the first part:
// "GetColor/library", "MatchColor/baseline/16".
std::vector<std::string>& Subjects() {
  // Kept in first-registration order, which is the order PrintRatios prints.
  static std::vector<std::string> subjects;
  return subjects;
}

// Registers subject once, however many rounds register its benchmarks.
void AddSubject(const std::string& subject) {
  std::vector<std::string>& subjects = Subjects();
  // main registers every benchmark once per round, so without this check each subject would appear
  // once per round.
  if (std::find(subjects.begin(), subjects.end(), subject) == subjects.end()) {
    subjects.push_back(subject);
  }
}

std::string SideName(const std::string& subject, const char* side) {
  const std::size_t slash = subject.find('/');
  if (slash == std::string::npos) {
    return subject + side;
  }
  // "MatchColor/16" with "/library" becomes "MatchColor/library/16". A subject without a slash,
  // such as "GetColor", just gains the suffix.
  return subject.substr(0, slash) + side + subject.substr(slash);
}

// ---- Registration --------------------------------------------------------------

template <typename Reading>
void RegisterReading(const std::string& name, Reading library, Reading baseline) {
  // Reading is a plain function pointer type, which the capture-free lambdas below convert to.
  // Each is copied into its benchmark's closure.
  AddSubject(name);
  // Both closures fetch the shared bench inside, so the device is attached when the benchmarks
  // run, not when they are registered.
  benchmark::RegisterBenchmark((name + kLibrary).c_str(), [library](benchmark::State& state) {
    Bench& bench = TheBench();
    for (auto _ : state) {
      benchmark::DoNotOptimize(library(bench));
    }
  });
  benchmark::RegisterBenchmark((name + kBaseline).c_str(), [baseline](benchmark::State& state) {
    Bench& bench = TheBench();
    for (auto _ : state) {
      benchmark::DoNotOptimize(baseline(bench));
    }
  });
}

void RegisterReadings() {
  RegisterReading<Tincta::RawColor (*)(Bench&)>(
      "GetRawColor", [](Bench& b) { return b.sensor->GetRawColor(); },
      [](Bench& b) {
        const Counts c = BaselineRawColor(*b.bus);
        return Tincta::RawColor(c.red, c.green, c.blue, c.ir);
      });
  RegisterReading<frc::Color (*)(Bench&)>(
      "GetColor", [](Bench& b) { return b.sensor->GetColor(); },
      [](Bench& b) { return BaselineColor(*b.bus); });
  RegisterReading<zoven::CIEColor (*)(Bench&)>(
      "GetCIEColor", [](Bench& b) { return b.sensor->GetCIEColor(); },
      [](Bench& b) { return BaselineCIEColor(*b.bus); });
  RegisterReading<double (*)(Bench&)>(
      "GetIR", [](Bench& b) { return b.sensor->GetIR(); },
      [](Bench& b) { return BaselineIR(*b.bus); });
  RegisterReading<uint32_t (*)(Bench&)>(
      "GetProximity", [](Bench& b) { return b.sensor->GetProximity(); },
      [](Bench& b) { return BaselineProximity(*b.bus); });
  RegisterReading<std::optional<Tincta::Snapshot> (*)(Bench&)>(
      "GetSnapshot", [](Bench& b) { return b.sensor->GetSnapshot(); },
      [](Bench& b) { return BaselineSnapshot(*b.bus); });
}

void SetTargetCounter(benchmark::State& state) {
  // Time per target: the iteration rate times the targets, inverted.
  state.counters["per_target"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void RegisterMatching() {
  // Each size's pair runs back to back, so a busy machine slows both alike.
  for (const int count : kTargetCounts) {
    // The subject carries the count because Arg(count) makes the benchmark library append "/count"
    // to the registered name. That produces "MatchColor/library/16", which SideName rebuilds.
    AddSubject("MatchColor/" + std::to_string(count));
    benchmark::RegisterBenchmark(
        (std::string("MatchColor") + kLibrary).c_str(), [](benchmark::State& state) {
          // The target list is built before the timed loop, so only MatchColor calls are measured.
          zoven::ColorMatch matcher;
          for (const frc::Color& target : RandomTargets(static_cast<int>(state.range(0)))) {
            matcher.AddColorMatch(target);
          }
          // The same zero threshold as the baseline, so both sides report a match under the same
          // condition.
          matcher.SetConfidenceThreshold(0.0);
          const Inputs& inputs = TheInputs();
          std::size_t i = 0;
          for (auto _ : state) {
            // Cycling through the 64 inputs stops the compiler from folding the call to one
            // constant result.
            benchmark::DoNotOptimize(matcher.MatchColor(inputs.colors[i++ % kInputCount]));
          }
          // After the loop, the iteration count is known, which the rate counter needs.
          SetTargetCounter(state);
        })->Arg(count);
    benchmark::RegisterBenchmark(
        (std::string("MatchColor") + kBaseline).c_str(), [](benchmark::State& state) {
          const std::vector<frc::Color> targets = RandomTargets(static_cast<int>(state.range(0)));
          const Inputs& inputs = TheInputs();
          std::size_t i = 0;
          for (auto _ : state) {
            benchmark::DoNotOptimize(
                BaselineMatch(targets, inputs.colors[i++ % kInputCount], 0.0));
          }
          // Set for the baseline too, so both sides show a comparable per-target time in the
          // table.
          SetTargetCounter(state);
        })->Arg(count);
  }
}

void RegisterColourValues() {
  AddSubject("ToRGB");
  AddSubject("ColorConstructor");
  benchmark::RegisterBenchmark((std::string("ToRGB") + kLibrary).c_str(),
                               [](benchmark::State& state) {
                                 const Inputs& inputs = TheInputs();
                                 std::size_t i = 0;
                                 for (auto _ : state) {
                                   const auto& v = inputs.cie[i++ % kInputCount];
                                   benchmark::DoNotOptimize(
                                       zoven::CIEColor(v.x, v.y, v.z).ToRGB());
                                 }
                               });
  benchmark::RegisterBenchmark((std::string("ToRGB") + kBaseline).c_str(),
                               [](benchmark::State& state) {
                                 const Inputs& inputs = TheInputs();
                                 std::size_t i = 0;
                                 for (auto _ : state) {
                                   const auto& v = inputs.cie[i++ % kInputCount];
                                   benchmark::DoNotOptimize(BaselineToRGB(v.x, v.y, v.z));
                                 }
                               });
  benchmark::RegisterBenchmark((std::string("ColorConstructor") + kLibrary).c_str(),
                               [](benchmark::State& state) {
                                 const double* c = TheInputs().components;
                                 std::size_t i = 0;
                                 for (auto _ : state) {
                                   const double r = c[i++ % kInputCount];
                                   // Three entries from different places in the table, so r, g and
                                   // b rarely coincide.
                                   benchmark::DoNotOptimize(frc::Color(r, c[(i + 7) % kInputCount],
                                                                       c[(i + 19) % kInputCount]));
                                 }
                               });
  benchmark::RegisterBenchmark((std::string("ColorConstructor") + kBaseline).c_str(),
                               [](benchmark::State& state) {
                                 const double* c = TheInputs().components;
                                 std::size_t i = 0;
                                 for (auto _ : state) {
                                   const double r = c[i++ % kInputCount];
                                   // The same index pattern as the library side, so both get
                                   // identical inputs.
                                   benchmark::DoNotOptimize(BaselineColorConstructor(
                                       r, c[(i + 7) % kInputCount], c[(i + 19) % kInputCount]));
                                 }
                               });
}

// ---- Ratios --------------------------------------------------------------------

double Median(std::vector<double> values) {
  // Takes a copy because it sorts. For example, {3, 1, 2} gives 2, and {4, 1, 3, 2} gives (2 + 3)
  // / 2 = 2.5.
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// A figure over the rounds: the median and the range.
struct Spread {
  double median;
  double low;
  double high;
};

Spread Over(const std::vector<double>& values) {
  return Spread{Median(values), *std::min_element(values.begin(), values.end()),
                *std::max_element(values.begin(), values.end())};
}

// Prints the usual table, remembers each round's CPU time (the median of its
// repetitions), and at the end sets every library figure against its
// baseline round by round.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    std::map<std::string, std::vector<double>> repetitions;
    for (const Run& run : runs) {
      // Errored runs and aggregate rows, such as the mean or median of repetitions, are skipped,
      // so only real repetitions are counted.
      if (run.error_occurred || run.run_type != Run::RT_Iteration) {
        continue;
      }
      // Per-iteration CPU time divided by the unit's multiplier gives seconds. For example, 50 in
      // nanoseconds over a multiplier of 1e9 is 5e-8 s.
      repetitions[run.benchmark_name()].push_back(
          run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit));
    }
    for (const auto& [name, seconds] : repetitions) {
      // Each round registers its own benchmarks under the same names, so each name gains one entry
      // per round. Index i across different names therefore pairs the same round.
      m_rounds[name].push_back(Median(seconds));
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() {
    std::printf("\n%-28s %12s %12s %8s %15s %6s\n", "library vs baseline", "library ns",
                "baseline ns", "ratio", "range", "goal");
    for (const std::string& subject : Subjects()) {
      // No ratios means a side never ran, for example when a filter left it out.
      const auto ratios = PairedRatios(SideName(subject, kLibrary), SideName(subject, kBaseline));
      if (!ratios) {
        continue;  // filtered out
      }
      const Spread ratio = Over(*ratios);
      // Matching's goal is per target; see the slope below.
      const bool isReading = subject.rfind("Get", 0) == 0;
      const double goal = isReading ? 1.5 : 0.0;
      char goalText[16] = "-";
      if (goal > 0.0) {
        std::snprintf(goalText, sizeof goalText, "%.1fx", goal);
      }
      // Median times over the rounds in seconds, shown in nanoseconds. The ratio column instead
      // comes from the ratios paired round by round.
      PrintRow(subject, Median(m_rounds[SideName(subject, kLibrary)]) * 1e9,
               Median(m_rounds[SideName(subject, kBaseline)]) * 1e9, ratio, goalText,
               goal > 0.0 && ratio.median > goal);
    }
    // Linear in the targets: the time per target stays flat as the list grows,
    // and the cost of one more target (the slope from 1 to the largest list)
    // is what the per-target goal is about.
    std::printf("\n%-28s %12s %12s\n", "MatchColor per target", "library ns", "baseline ns");
    for (const int count : kTargetCounts) {
      const std::string library = MatchName(kLibrary, count);
      const std::string baseline = MatchName(kBaseline, count);
      if (m_rounds.count(library) != 0 && m_rounds.count(baseline) != 0) {
        // Each median is divided by the list size. A flat column shows the time grows linearly in
        // the targets.
        std::printf("%-28d %12.2f %12.2f\n", count, Median(m_rounds[library]) * 1e9 / count,
                    Median(m_rounds[baseline]) * 1e9 / count);
      }
    }
    const int first = kTargetCounts[0];
    const int last = kTargetCounts[std::size(kTargetCounts) - 1];
    const std::string names[] = {MatchName(kLibrary, first), MatchName(kLibrary, last),
                                 MatchName(kBaseline, first), MatchName(kBaseline, last)};
    // The slope can only use rounds that have all four figures, so the smallest count among them
    // is taken. A missing name makes this 0 and skips the row.
    std::size_t rounds = SIZE_MAX;
    for (const std::string& name : names) {
      rounds = std::min(rounds, m_rounds.count(name) != 0 ? m_rounds[name].size() : 0);
    }
    if (rounds > 0 && rounds != SIZE_MAX) {
      std::vector<double> librarySlopes;
      std::vector<double> baselineSlopes;
      std::vector<double> ratios;
      for (std::size_t i = 0; i < rounds; ++i) {
        // The difference between the largest and smallest list, spread over the added targets. For
        // example, 20 ns at 1 target and 40970 ns at 4096 gives 40950 / 4095 = 10 ns.
        const double library = (m_rounds[names[1]][i] - m_rounds[names[0]][i]) / (last - first);
        const double baseline = (m_rounds[names[3]][i] - m_rounds[names[2]][i]) / (last - first);
        librarySlopes.push_back(library);
        baselineSlopes.push_back(baseline);
        // The library's slope over the baseline's in the same round, so one busy moment affects
        // both alike.
        ratios.push_back(library / baseline);
      }
      const Spread ratio = Over(ratios);
      // The goal of 1.2x is applied to the median of the per-round slope ratios.
      PrintRow("each added target", Median(librarySlopes) * 1e9, Median(baselineSlopes) * 1e9,
               ratio, "1.2x", ratio.median > 1.2);
    }
  }

 private:
  static std::string MatchName(const char* side, int count) {
    return std::string("MatchColor") + side + "/" + std::to_string(count);
  }

  static void PrintRow(const std::string& subject, double libraryNs, double baselineNs,
                       const Spread& ratio, const char* goal, bool over) {
    char range[32];
    // The lowest and highest round ratios, shown beside the median.
    std::snprintf(range, sizeof range, "%.2f-%.2f", ratio.low, ratio.high);
    std::printf("%-28s %12.2f %12.2f %7.2fx %15s %6s%s\n", subject.c_str(), libraryNs, baselineNs,
                ratio.median, range, goal, over ? "  over" : "");
  }

  // Each round's library time over the same round's baseline time.
  std::optional<std::vector<double>> PairedRatios(const std::string& library,
                                                  const std::string& baseline) {
    const auto lib = m_rounds.find(library);
    const auto base = m_rounds.find(baseline);
    if (lib == m_rounds.end() || base == m_rounds.end()) {
      return std::nullopt;
    }
    // Pairs only as many rounds as both sides have, index by index.
    const std::size_t rounds = std::min(lib->second.size(), base->second.size());
    std::vector<double> ratios;
    for (std::size_t i = 0; i < rounds; ++i) {
      ratios.push_back(lib->second[i] / base->second[i]);
    }
    if (ratios.empty()) {
      return std::nullopt;
    }
    return ratios;
  }

  // Per benchmark name, one median CPU time in seconds for each round, in running order.
  std::map<std::string, std::vector<double>> m_rounds;
};

// Takes --rounds=N out of the arguments; 7 without it.
int TakeRounds(int& argc, char** argv) {
  int rounds = 7;
  int kept = 1;
  // Matching --rounds= options are removed and the rest are compacted in place, keeping argv[0].
  // Without this, the benchmark library would report the option as unrecognised.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--rounds=", 0) == 0) {
      // A non-numeric or zero value becomes 1 through std::max. If the option is given more than
      // once, the last one wins.
      rounds = std::max(1, std::atoi(arg.c_str() + 9));
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return rounds;
}

}  // namespace

int main(int argc, char** argv) {
  // Must run before Initialize, which only sees the arguments left after this.
  const int rounds = TakeRounds(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  // Registration order is running order: in every round each library
  // benchmark runs straight before its baseline.
  for (int round = 0; round < rounds; ++round) {
    // Each pass registers a fresh copy of every benchmark, giving one run per round with the same
    // names.
    RegisterReadings();
    RegisterMatching();
    RegisterColourValues();
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Printed only after every round has reported, since the ratios need all rounds.
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
