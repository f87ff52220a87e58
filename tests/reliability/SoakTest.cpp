// A million readings and matches on an emulated chip that develops faults at
// random (fixed seed): every result stays in its documented range and the
// heap stays flat. Leaks themselves are the sanitizer and valgrind stages'
// to find; this catches growth that is still reachable.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <frc/I2C.h>
#include <frc/util/Color.h>
#include <gtest/gtest.h>
#include <standin/Bus.h>
#include <standin/Reports.h>
#include <zoven/ColorMatch.h>
#include <zoven/Tincta.h>
#include <zoven/emulator/SensorEmulator.h>

#include "LiveHeap.h"

namespace zoven::testing {
namespace {

using emulator::FailedReadFill;
using emulator::SensorEmulator;

constexpr frc::I2C::Port kPort = frc::I2C::kOnboard;
constexpr uint32_t kMax20Bit = 0xFFFFF;
constexpr uint32_t kMax11Bit = 0x7FF;

// TINCTA_SOAK_ITERATIONS shortens the run for slow checkers such as valgrind.
long Iterations() {
  const char* text = std::getenv("TINCTA_SOAK_ITERATIONS");
  const long fromEnvironment = text != nullptr ? std::strtol(text, nullptr, 10) : 0;
  return fromEnvironment > 0 ? fromEnvironment : 1000000;
}

struct Heap {
  long blocks;
  long bytes;
};

// The heap with the bounded logs emptied, so that their mix of entries does
// not count as growth.
Heap Measure(SensorEmulator& chip) {
  chip.ClearTransfers();
  standin::ClearDriverStationReports();
  return Heap{LiveHeapBlocks(), LiveHeapBytes()};
}

class Soak {
 public:
  Soak() : m_chip(SensorEmulator::Attach(kPort)) {
    standin::SetReportsEchoedToStderr(false);
    m_chip->SetRawCounts(40000, 20000, 30000, 10000);
    m_chip->SetProximity(900);
    m_sensor = std::make_unique<Tincta>(kPort);
    for (const frc::Color& target :
         {frc::Color(0.56, 0.33, 0.11), frc::Color(0.17, 0.58, 0.25), frc::Color(0.13, 0.43, 0.44),
          frc::Color(0.36, 0.52, 0.12), frc::Color(0.33, 0.33, 0.33)}) {
      m_targets.push_back(target);
      m_matcher.AddColorMatch(target);
    }
    m_matcher.SetConfidenceThreshold(0.9);
  }

  ~Soak() { standin::DetachDevice(kPort, Tincta::kAddress); }

  SensorEmulator& Chip() { return *m_chip; }

  void Step(long i) {
    if (Pick(32) == 0) {
      InjectFault();
    }
    Read();
    Match();
    // As a robot program would: a sensor that has reset is set up anew.
    if (i % 16 == 0 && m_sensor->HasReset()) {
      m_sensor.reset();
      m_sensor = std::make_unique<Tincta>(kPort);
    }
  }

 private:
  uint32_t Pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(m_random); }

  uint32_t Any() { return static_cast<uint32_t>(m_random()); }  // mt19937 draws 32 bits

  void InjectFault() {
    switch (Pick(10)) {
      case 0: m_chip->FailNextTransfers(static_cast<int>(Pick(3)) + 1); break;
      case 1: m_chip->SetFailReads(Pick(2) == 0); break;
      case 2: m_chip->SetFailWrites(Pick(2) == 0); break;
      case 3:
        m_chip->SetFailedReadFill(Pick(2) == 0 ? FailedReadFill::kGarbage : FailedReadFill::kNothing);
        break;
      case 4: m_chip->SetAbsent(Pick(4) == 0); break;
      case 5: m_chip->SetDeviceId(static_cast<uint8_t>(Pick(256))); break;
      case 6: m_chip->PowerOnReset(); break;
      case 7: {
        // Any 32-bit counts; the chip keeps 20 and 11 bits of them. Named so
        // that the draws happen in one order on every compiler.
        const uint32_t red = Any();
        const uint32_t green = Any();
        const uint32_t blue = Any();
        const uint32_t ir = Any();
        m_chip->SetRawCounts(red, green, blue, ir);
        m_chip->SetProximity(Any());
        break;
      }
      default: m_chip->ClearFaults(); break;
    }
  }

  void Read() {
    switch (Pick(6)) {
      case 0: Take(m_sensor->GetRawColor()); break;
      case 1: m_colour = m_sensor->GetColor(); break;
      case 2: {
        const CIEColor cie = m_sensor->GetCIEColor();
        ASSERT_LE(std::abs(cie.GetX()) + std::abs(cie.GetY()) + std::abs(cie.GetZ()), 1e6);
        break;
      }
      case 3: {
        const double ir = m_sensor->GetIR();
        ASSERT_TRUE(ir >= 0.0 && ir <= kMax20Bit);
        break;
      }
      case 4: ASSERT_LE(m_sensor->GetProximity(), kMax11Bit); break;
      default:
        if (const std::optional<Tincta::Snapshot> snapshot = m_sensor->GetSnapshot()) {
          ASSERT_LE(snapshot->proximity, kMax11Bit);
          Take(snapshot->color);
        }
        break;
    }
  }

  void Take(const Tincta::RawColor& raw) {
    ASSERT_LE(std::max({raw.red, raw.green, raw.blue, raw.ir}), kMax20Bit);
    // The matcher normalises by itself; these stay within [0, 1] after scaling.
    m_colour = frc::Color(raw.red / double{kMax20Bit}, raw.green / double{kMax20Bit},
                          raw.blue / double{kMax20Bit});
  }

  void Match() {
    double confidence = -1.0;
    const std::optional<frc::Color> match = m_matcher.MatchColor(m_colour, confidence);
    ASSERT_TRUE(confidence >= 0.0 && confidence <= 1.0);
    if (match) {
      ASSERT_NE(std::find(m_targets.begin(), m_targets.end(), *match), m_targets.end());
    }
  }

  std::shared_ptr<SensorEmulator> m_chip;
  std::unique_ptr<Tincta> m_sensor;
  ColorMatch m_matcher;
  std::vector<frc::Color> m_targets;
  frc::Color m_colour;
  std::mt19937 m_random{20261213};
};

TEST(Soak, MillionReadingsAndMatchesUnderRandomFaultsKeepTheHeapFlat) {
  const long iterations = Iterations();
  const long warmUp = std::min(iterations / 10, 20000L);
  Soak soak;
  long i = 0;
  // Long enough for every bounded log to fill and every lazily grown table to
  // reach its size.
  for (; i < warmUp; ++i) {
    ASSERT_NO_FATAL_FAILURE(soak.Step(i));
  }
  const Heap start = Measure(soak.Chip());
  for (int checkpoint = 1; checkpoint <= 10; ++checkpoint) {
    for (const long end = warmUp + (iterations - warmUp) * checkpoint / 10; i < end; ++i) {
      ASSERT_NO_FATAL_FAILURE(soak.Step(i));
    }
    const Heap now = Measure(soak.Chip());
    // Not one block more. The bytes may grow a little, once: a deque's map
    // (the kept driver-station reports) grows until its nodes can cycle.
    EXPECT_EQ(now.blocks, start.blocks) << "after " << i << " iterations";
    EXPECT_LE(now.bytes, start.bytes + 4096) << "after " << i << " iterations";
  }
  if (!LiveHeapCounted()) {
    GTEST_SKIP() << "readings checked; the heap is not counted where DLLs keep their own allocator";
  }
}

}  // namespace
}  // namespace zoven::testing
