// Readings and matches run inside a robot's control loop, so they must not
// touch the heap: not on the first call, not later.

#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>

#include <frc/simulation/SimDeviceSim.h>
#include <frc/util/Color.h>
#include <gtest/gtest.h>
#include <standin/Bus.h>
#include <standin/Simulation.h>

#include "AllocationCounter.h"
#include "InstantDevice.h"
#include "zoven/CIEColor.h"
#include "zoven/ColorMatch.h"
#include "zoven/Tincta.h"
#include "zoven/TinctaReader.h"
#include "zoven/emulator/SensorEmulator.h"

namespace {

using zoven::Tincta;

// Every test attaches its device and opens its Tincta on this one port, so each test must detach
// what it attached before the next one starts.
constexpr frc::I2C::Port kPort = frc::I2C::kOnboard;

// Heap allocations made while running f.
template <typename F>
long AllocationsDuring(F&& f) {
  // The counter is shared by the whole program, so allocations made on other threads while f runs
  // count too; the reader test below relies on this to include its polling thread.
  const long before = zoven::testing::AllocationCount();
  f();
  return zoven::testing::AllocationCount() - before;
}

// The counter itself: every way of asking for heap memory is seen, so that a
// count of zero below means what it says. Called through volatile pointers so
// that the compiler cannot pair up and drop an allocation and its release.
TEST(AllocationCounterTest, SeesEveryKindOfAllocation) {
  using New = void* (*)(std::size_t);
  using NothrowNew = void* (*)(std::size_t, const std::nothrow_t&) noexcept;
  using AlignedNew = void* (*)(std::size_t, std::align_val_t);
  using AlignedNothrowNew = void* (*)(std::size_t, std::align_val_t, const std::nothrow_t&) noexcept;
  using Delete = void (*)(void*) noexcept;
  using AlignedDelete = void (*)(void*, std::align_val_t) noexcept;
  // Static rather than captured, so that the lambdas in kinds stay captureless and convert to the
  // plain function pointers the table holds.
  static New volatile newFn = ::operator new;
  static New volatile newArrayFn = ::operator new[];
  static NothrowNew volatile nothrowNewFn = ::operator new;
  static AlignedNew volatile alignedNewFn = ::operator new;
  static AlignedNew volatile alignedNewArrayFn = ::operator new[];
  static AlignedNothrowNew volatile alignedNothrowNewFn = ::operator new;
  static Delete volatile deleteFn = ::operator delete;
  static Delete volatile deleteArrayFn = ::operator delete[];
  static AlignedDelete volatile alignedDeleteFn = ::operator delete;
  static AlignedDelete volatile alignedDeleteArrayFn = ::operator delete[];
  // Each aligned allocation is released through the aligned delete with the same alignment,
  // because this counter frees those blocks through a separate path.
  constexpr auto kAlign = std::align_val_t{64};
  // Each entry allocates once and frees once, so the loop below expects a count of exactly 1 per
  // entry.
  const struct {
    const char* name;
    void (*allocate)();
  } kinds[] = {
      {"new", [] { deleteFn(newFn(8)); }},
      {"new[]", [] { deleteArrayFn(newArrayFn(8)); }},
      {"nothrow new", [] { deleteFn(nothrowNewFn(8, std::nothrow)); }},
      {"over-aligned new", [] { alignedDeleteFn(alignedNewFn(64, kAlign), kAlign); }},
      {"over-aligned new[]", [] { alignedDeleteArrayFn(alignedNewArrayFn(64, kAlign), kAlign); }},
      {"over-aligned nothrow new",
       [] { alignedDeleteFn(alignedNothrowNewFn(64, kAlign, std::nothrow), kAlign); }},
  };
  // The first entry serves as a probe; if even plain new is not seen, every expectation below
  // would fail for a reason that has nothing to do with the code under test.
  if (AllocationsDuring(kinds[0].allocate) == 0) {
    // Valgrind puts its own allocator in place of the program's.
    GTEST_SKIP() << "operator new is not this program's here";
  }
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // Whichever way counting is built, each request is counted once: either operator new forwards
    // to the counted malloc and does not count itself, or operator new counts and malloc does not.
    EXPECT_EQ(AllocationsDuring(kind.allocate), 1);
  }
  // When only operator new is counted, direct malloc calls would read zero, so the checks below
  // would prove nothing.
  if (!zoven::testing::AllocationsCountedFromMalloc()) {
    return;
  }
  static void* (*volatile mallocFn)(std::size_t) = std::malloc;
  static void* (*volatile callocFn)(std::size_t, std::size_t) = std::calloc;
  static void* (*volatile reallocFn)(void*, std::size_t) = std::realloc;
  static void (*volatile freeFn)(void*) = std::free;
  EXPECT_EQ(AllocationsDuring([] { freeFn(mallocFn(16)); }), 1) << "malloc";
  EXPECT_EQ(AllocationsDuring([] { freeFn(callocFn(4, 4)); }), 1) << "calloc";
  // realloc of a null pointer allocates as malloc does, so it counts as one allocation.
  EXPECT_EQ(AllocationsDuring([] { freeFn(reallocFn(nullptr, 16)); }), 1) << "realloc";
#if !defined(_WIN32)
  // 64 is a power of two and at least the size of a pointer, so the call passes the alignment
  // check; the counter still counts one even if the call fails, which is why free is conditional
  // but the expectation is not.
  static int (*volatile posixMemalignFn)(void**, std::size_t, std::size_t) = posix_memalign;
  EXPECT_EQ(AllocationsDuring([] {
              void* p = nullptr;
              if (posixMemalignFn(&p, 64, 64) == 0) {
                freeFn(p);
              }
            }),
            1)
      << "posix_memalign";
#endif
}

// Whether the counting operator new also serves the library. On ELF
// platforms it does; a Windows DLL with its own runtime keeps its own, and a
// count of zero there would prove nothing.
bool CountsReachLibrary() {
  // Computed once per program, because the answer depends on the build and not on the test. Adding
  // a first target has to obtain storage, so a count above zero shows that the library's
  // allocations reach this counter.
  static const bool reaches = AllocationsDuring([] {
                                zoven::ColorMatch matcher;
                                matcher.AddColorMatch(frc::Color(0.5, 0.25, 0.25));
                              }) > 0;
  return reaches;
}

// A macro rather than a function, because GTEST_SKIP returns from the test body or SetUp that
// expands it.
#define SKIP_UNLESS_COUNTS_REACH_LIBRARY()                                     \
  if (!CountsReachLibrary()) {                                                 \
    GTEST_SKIP() << "the library allocates through its own operator new here"; \
  }

// Each reading has a name for SCOPED_TRACE and a captureless lambda that converts to a plain
// function pointer.
struct Reading {
  const char* name;
  void (*read)(Tincta&);
};

// Results go to a volatile sink so that no call is dropped as unused.
volatile double g_sink = 0.0;

const Reading kReadings[] = {
    {"GetRawColor", [](Tincta& s) { g_sink = s.GetRawColor().red; }},
    {"GetColor", [](Tincta& s) { g_sink = s.GetColor().red; }},
    {"GetCIEColor", [](Tincta& s) { g_sink = s.GetCIEColor().GetX(); }},
    {"GetIR", [](Tincta& s) { g_sink = s.GetIR(); }},
    {"GetProximity", [](Tincta& s) { g_sink = s.GetProximity(); }},
    {"GetSnapshot", [](Tincta& s) { g_sink = s.GetSnapshot().has_value() ? 1.0 : 0.0; }},
    {"HasReset", [](Tincta& s) { g_sink = s.HasReset() ? 1.0 : 0.0; }},
};

// Mode selects what answers the sensor. There is a bench device that either works or fails, a
// running chip emulator, or simulation values with or without proximity.
enum class Mode {
  kHardware,
  kFailingHardware,
  kEmulatedChip,
  kSimulation,
  kSimulationWithoutProximity,
};

const char* ModeName(Mode mode) {
  switch (mode) {
    case Mode::kHardware:
      return "Hardware";
    case Mode::kFailingHardware:
      return "FailingHardware";
    case Mode::kEmulatedChip:
      return "EmulatedChip";
    case Mode::kSimulation:
      return "Simulation";
    case Mode::kSimulationWithoutProximity:
      return "SimulationWithoutProximity";
  }
  return "Unknown";
}

bool Simulated(Mode mode) {
  return mode == Mode::kSimulation || mode == Mode::kSimulationWithoutProximity;
}

// gtest finds this by argument-dependent lookup and uses it to print the parameter by name in
// failure messages.
void PrintTo(Mode mode, std::ostream* os) { *os << ModeName(mode); }

class ReadingAllocationTest : public ::testing::TestWithParam<Mode> {
 protected:
  // The device, the simulation switch and the refused name are all set before the Tincta is
  // constructed. TearDown destroys the sensor first and then undoes them.
  void SetUp() override {
    // A skip in SetUp ends SetUp, and gtest then skips the test body as well.
    SKIP_UNLESS_COUNTS_REACH_LIBRARY();
    if (GetParam() == Mode::kEmulatedChip) {
      // What a program's own simulation test does: the chip emulator, with
      // its clock running, measuring new light as the readings go.
      m_chip = zoven::emulator::SensorEmulator::Attach(kPort);
      m_chip->SetClock(zoven::emulator::SensorEmulator::SteadyClock());
      m_chip->SetNoise(zoven::emulator::Noise{5.0, 0.01, 1});
      m_chip->SetLightInput(40000, 20000, 30000, 10000);
    } else {
      // The fixture keeps its own reference so that it can switch failing on after the sensor
      // exists.
      m_device = std::make_shared<zoven::bench::InstantDevice>();
      standin::AttachDevice(kPort, Tincta::kAddress, m_device);
    }
    standin::SetSimDevicesEnabled(Simulated(GetParam()));
    if (GetParam() == Mode::kSimulationWithoutProximity) {
      standin::SetRefusedSimValueName(Tincta::kSimProximityName);
    }
    m_sensor = std::make_unique<Tincta>(kPort);
    if (Simulated(GetParam())) {
      const frc::sim::SimDeviceSim sim(Tincta::kSimDeviceName, static_cast<int>(kPort),
                                       Tincta::kAddress);
      // A fatal failure here ends SetUp, and the test body does not run.
      ASSERT_TRUE(sim);
      const char* names[] = {Tincta::kSimRedName, Tincta::kSimGreenName, Tincta::kSimBlueName,
                             Tincta::kSimIRName, Tincta::kSimProximityName};
      // value is raised before each Set, so red, green, blue, IR and proximity get 150, 200, 250,
      // 300 and 350. In the mode without proximity, that name yields no value and is skipped.
      double value = 100.0;
      for (const char* name : names) {
        if (auto simValue = sim.GetDouble(name)) {
          simValue.Set(value += 50.0);
        }
      }
    }
    if (m_device) {
      // This is set last, after construction, so that only the readings meet the failing device.
      m_device->SetFailing(GetParam() == Mode::kFailingHardware);
    }
  }

  void TearDown() override {
    // The sensor is destroyed before its device is detached and the switches are reset, so the
    // next parameter's SetUp starts again from the defaults.
    m_sensor.reset();
    standin::SetRefusedSimValueName("");
    standin::SetSimDevicesEnabled(false);
    standin::DetachDevice(kPort, Tincta::kAddress);
  }

  // Exactly one of m_device and m_chip is set: m_chip in the emulated mode, m_device in all
  // others.
  std::shared_ptr<zoven::bench::InstantDevice> m_device;
  std::shared_ptr<zoven::emulator::SensorEmulator> m_chip;
  std::unique_ptr<Tincta> m_sensor;
};

// The first call is measured on its own to catch lazy setup done on first use. The hundred calls
// that follow catch anything that grows over time.
TEST_P(ReadingAllocationTest, ReadingsAllocateNothingFromTheFirstCallOn) {
  for (const Reading& reading : kReadings) {
    SCOPED_TRACE(reading.name);
    EXPECT_EQ(AllocationsDuring([&] { reading.read(*m_sensor); }), 0) << "the first call";
    EXPECT_EQ(AllocationsDuring([&] {
                for (int i = 0; i < 100; ++i) {
                  reading.read(*m_sensor);
                }
              }),
              0)
        << "later calls";
  }
}

// The generator names each instance after its mode, for example
// Modes/ReadingAllocationTest.ReadingsAllocateNothingFromTheFirstCallOn/Hardware.
INSTANTIATE_TEST_SUITE_P(Modes, ReadingAllocationTest,
                         ::testing::Values(Mode::kHardware, Mode::kFailingHardware,
                                           Mode::kEmulatedChip, Mode::kSimulation,
                                           Mode::kSimulationWithoutProximity),
                         [](const ::testing::TestParamInfo<Mode>& param) {
                           return std::string(ModeName(param.param));
                         });

// Only matching is measured; building the matchers and adding their targets happen outside
// AllocationsDuring.
TEST(MatchAllocationTest, MatchesAllocateNothing) {
  SKIP_UNLESS_COUNTS_REACH_LIBRARY();
  zoven::ColorMatch empty;
  zoven::ColorMatch matcher;
  for (int i = 0; i < 64; ++i) {
    // Target i has red i/64 and green 1 - i/64; for example, i = 16 gives (0.25, 0.75, 0.25).
    matcher.AddColorMatch(frc::Color(i / 64.0, 1.0 - i / 64.0, 0.25));
  }
  matcher.SetConfidenceThreshold(0.5);
  const frc::Color inputs[] = {frc::Color(0.6, 0.3, 0.1), frc::Color(0.0, 1.0, 0.25),
                               frc::Color(-1.0, -1.0, -1.0)};  // the last has a zero sum
  for (zoven::ColorMatch* m : {&empty, &matcher}) {
    for (const frc::Color& input : inputs) {
      const long allocations = AllocationsDuring([&] {
        double confidence = 0.0;
        g_sink = m->MatchClosestColor(input, confidence).red;
        g_sink = m->MatchColor(input, confidence).has_value() ? 1.0 : 0.0;
        g_sink = m->MatchColor(input).has_value() ? 1.0 : 0.0;
        m->SetConfidenceThreshold(0.5);
      });
      EXPECT_EQ(allocations, 0) << "input red " << input.red << " on "
                                << (m == &empty ? "an empty matcher" : "64 targets");
    }
  }
  // Converting a CIE colour back to RGB is held to the same rule as matching.
  EXPECT_EQ(AllocationsDuring([] { g_sink = zoven::CIEColor(50, 50, 50).ToRGB().red; }), 0);
}

TEST(MatchAllocationTest, AddingTargetsAllocatesOnlyToGrow) {
  SKIP_UNLESS_COUNTS_REACH_LIBRARY();
  zoven::ColorMatch matcher;
  constexpr int kTargets = 1024;
  // If capacity doubles from one, reaching 1024 targets takes 11 allocations; the bound of 40
  // leaves room for slower growth factors.
  const long allocations = AllocationsDuring([&] {
    for (int i = 0; i < kTargets; ++i) {
      matcher.AddColorMatch(frc::Color(0.5, 0.25, 0.25));
    }
  });
  // A list that grows geometrically reallocates a few dozen times at most.
  EXPECT_LE(allocations, 40);
}

TEST(ReaderAllocationTest, PollsAndReadingsAllocateNothing) {
  SKIP_UNLESS_COUNTS_REACH_LIBRARY();
  const auto device = std::make_shared<zoven::bench::InstantDevice>();
  standin::AttachDevice(kPort, Tincta::kAddress, device);
  {
    // The reader owns the sensor. The inner scope destroys the reader before the device is
    // detached.
    zoven::TinctaReader reader(std::make_unique<Tincta>(kPort));
    reader.SetPeriod(std::chrono::milliseconds(1));
    const auto patience = std::chrono::seconds(20);
    ASSERT_TRUE(reader.WaitForPolls(2, patience));  // the thread is up and polling
    // The loop waits for the next twenty poll counts; for example, after 2 polls it waits for 3
    // through 22. The reader thread's own allocations during those polls are included in the
    // count.
    const uint64_t polls = reader.GetReading().polls;
    // Twenty polls on the reader's thread, and the robot's side meanwhile.
    EXPECT_EQ(AllocationsDuring([&] {
                for (uint64_t next = polls + 1; next <= polls + 20; ++next) {
                  g_sink = reader.WaitForPolls(next, patience) ? 1.0 : 0.0;
                  g_sink = reader.GetReading().color.red;
                  g_sink = reader.IsConnected() ? 1.0 : 0.0;
                }
              }),
              0);
  }
  standin::DetachDevice(kPort, Tincta::kAddress);
}

}  // namespace
