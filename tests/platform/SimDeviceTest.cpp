/*
 * Tests the simulated-device layer as user code and the simulator both see it. Devices made
 * through hal::SimDevice are registered under a key built from name, index and channel. Their
 * values are kept in creation order, and SimDeviceSim finds the same device and value handles by
 * that key, so a write on either side reads back on the other. The fixture wipes all simulated
 * data before and after each test and enables devices only while a test runs.
 */
#include <hal/SimDevice.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <frc/simulation/SimDeviceSim.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <standin/Simulation.h>

namespace {

using ::testing::ElementsAre;

constexpr const char* kName = "ZOVEN Tincta";

// What a value is created with: 2020 takes a readonly flag, later seasons a
// direction from user code's view (input: the simulator sets it).
#if STANDIN_WPILIB_SEASON >= 2021
constexpr auto kSimulatorSets = hal::SimDevice::kInput;
// Output is the only direction reported readonly, so kReadonly maps to it and the same tests build
// for both seasons.
constexpr auto kReadonly = hal::SimDevice::kOutput;
#else
constexpr bool kSimulatorSets = false;
constexpr bool kReadonly = true;
#endif

// ResetData runs on both sides so no device or key from another test remains; the refused value
// name is cleared in TearDown so a test that fails early cannot leave it set.
class SimDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frc::sim::SimDeviceSim::ResetData();
    standin::SetSimDevicesEnabled(true);
  }
  void TearDown() override {
    frc::sim::SimDeviceSim::ResetData();
    standin::SetSimDevicesEnabled(false);
    standin::SetRefusedSimValueName("");
  }
};

// A refused device yields an empty value whose Get returns 0.0, not the 5.0 it was created with;
// the simulator side finds no device either.
TEST_F(SimDeviceTest, PlatformRefusesDevicesUnlessEnabled) {
  standin::SetSimDevicesEnabled(false);
  hal::SimDevice device(kName, 0, 0x52);
  EXPECT_FALSE(device);
  hal::SimDouble value = device.CreateDouble("Red", kSimulatorSets, 5.0);
  EXPECT_FALSE(value);
  EXPECT_EQ(value.Get(), 0.0);
  EXPECT_FALSE(frc::sim::SimDeviceSim(kName, 0, 0x52));
}

TEST_F(SimDeviceTest, DeviceIsRegisteredUnderNameIndexAndChannel) {
  hal::SimDevice device(kName, 1, 0x52);
  ASSERT_TRUE(device);
  // The key is the name followed by [index,channel], with the channel printed in decimal: 0x52
  // appears as 82.
  EXPECT_STREQ(HAL_GetSimDeviceName(device), "ZOVEN Tincta[1,82]");

  const frc::sim::SimDeviceSim byParts(kName, 1, 0x52);
  const frc::sim::SimDeviceSim byKey("ZOVEN Tincta[1,82]");
  EXPECT_EQ(static_cast<HAL_SimDeviceHandle>(byParts), static_cast<HAL_SimDeviceHandle>(device));
  EXPECT_EQ(static_cast<HAL_SimDeviceHandle>(byKey), static_cast<HAL_SimDeviceHandle>(device));
  // Lookup needs the exact key: another index or the bare name finds nothing.
  EXPECT_FALSE(frc::sim::SimDeviceSim(kName, 0, 0x52));
  EXPECT_FALSE(frc::sim::SimDeviceSim(kName));
}

// Keys are unique while a device lives: the same name, index and channel are refused, but a
// different index is a new key.
TEST_F(SimDeviceTest, SecondDeviceWithTheSameKeyIsRefused) {
  hal::SimDevice first(kName, 0, 0x52);
  hal::SimDevice second(kName, 0, 0x52);
  hal::SimDevice otherPort(kName, 1, 0x52);
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
  EXPECT_TRUE(otherPort);
}

TEST_F(SimDeviceTest, ValuesKeepCreationOrderFlagsAndInitialValues) {
  hal::SimDevice device(kName, 0, 0x52);
  ASSERT_TRUE(device);
  const hal::SimDouble red = device.CreateDouble("Red", kSimulatorSets, 1.5);
  const hal::SimDouble green = device.CreateDouble("Green", kReadonly, 2.5);
  const hal::SimDouble blue = device.CreateDouble("Blue", kSimulatorSets, 0.0);
  ASSERT_TRUE(red && green && blue);
  // Value names are unique within one device.
  EXPECT_FALSE(device.CreateDouble("Red", kSimulatorSets, 9.0)) << "duplicate value name";
  EXPECT_EQ(HAL_GetSimValueReadonly(green), 1);
  EXPECT_EQ(HAL_GetSimValueReadonly(red), 0);

  struct Seen {
    std::string name;
    HAL_SimValueHandle handle;
    bool readonly;
    double value;
    bool operator==(const Seen& o) const {
      return name == o.name && handle == o.handle && readonly == o.readonly && value == o.value;
    }
  };
  std::vector<Seen> seen;
  // EnumerateValues visits values in creation order; ElementsAre checks that order along with each
  // handle, flag and initial value.
  frc::sim::SimDeviceSim(kName, 0, 0x52)
      .EnumerateValues([&](const char* name, HAL_SimValueHandle handle, bool readonly,
                           const HAL_Value& value) {
        // On failure this ASSERT leaves only the lambda, so the push_back is skipped and the list
        // comparison fails as well.
        ASSERT_EQ(value.type, HAL_DOUBLE);
        seen.push_back({name, handle, readonly, value.data.v_double});
      });
  EXPECT_THAT(seen, ElementsAre(Seen{"Red", red, false, 1.5}, Seen{"Green", green, true, 2.5},
                                Seen{"Blue", blue, false, 0.0}));
}

#if STANDIN_WPILIB_SEASON >= 2021
TEST_F(SimDeviceTest, OnlyAnOutputValueIsReadonlyToTheSimulator) {
  hal::SimDevice device(kName, 0, 0x52);
  const struct {
    const char* name;
    hal::SimDevice::Direction direction;
    HAL_Bool readonly;
  } cases[] = {
      {"Input", hal::SimDevice::kInput, 0},
      {"Output", hal::SimDevice::kOutput, 1},
      {"Both", hal::SimDevice::kBidir, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const hal::SimDouble value = device.CreateDouble(c.name, c.direction, 0.0);
    ASSERT_TRUE(value);
    EXPECT_EQ(HAL_GetSimValueReadonly(value), c.readonly);
  }
  // Because both enums share these numbers, a direction can be cast straight to the platform's
  // constant.
  static_assert(static_cast<int>(hal::SimDevice::kInput) == 0 &&
                    static_cast<int>(hal::SimDevice::kOutput) == 1 &&
                    static_cast<int>(hal::SimDevice::kBidir) == 2 && HAL_SimValueInput == 0 &&
                    HAL_SimValueOutput == 1 && HAL_SimValueBidir == 2,
                "the directions keep the platform's numbers");
}
#endif

TEST_F(SimDeviceTest, SimulatorSetsWhatTheDeviceReads) {
  hal::SimDevice device(kName, 0, 0x52);
  const hal::SimDouble proximity = device.CreateDouble("Proximity", kSimulatorSets, 0.0);

  const frc::sim::SimDeviceSim sim(kName, 0, 0x52);
  hal::SimDouble simProximity = sim.GetDouble("Proximity");
  ASSERT_TRUE(simProximity);
  // Both sides hold one handle, which is why the simulator's Set of 2047.0 is what the device
  // reads.
  EXPECT_EQ(static_cast<HAL_SimValueHandle>(simProximity),
            static_cast<HAL_SimValueHandle>(proximity));
  simProximity.Set(2047.0);
  EXPECT_EQ(proximity.Get(), 2047.0);
  EXPECT_FALSE(sim.GetDouble("Missing"));
  // A null value name finds nothing rather than failing.
  EXPECT_FALSE(sim.GetValue(nullptr));
}

TEST_F(SimDeviceTest, ValueOfAnotherTypeReadsZeroAsDouble) {
  hal::SimDevice device(kName, 0, 0x52);
  hal::SimDouble red = device.CreateDouble("Red", kSimulatorSets, 7.0);

  HAL_Value integer{};
  integer.type = HAL_INT;
  integer.data.v_int = 1234;
  hal::SimValue(red).SetValue(integer);
  // A value of another type is not converted: Get as double gives 0.0, not 1234.0, while the
  // stored int stays intact.
  EXPECT_EQ(red.Get(), 0.0);
  EXPECT_EQ(hal::SimValue(red).GetValue().type, HAL_INT);
  EXPECT_EQ(hal::SimValue(red).GetValue().data.v_int, 1234);

  // A record from foreign code may carry any number as its tag: it is
  // stored as no value at all.
  HAL_Value foreign = HAL_MakeDouble(3.0);
  const int32_t unknownTag = 99;
  // memcpy places 99 in the tag field without an enum conversion.
  std::memcpy(&foreign.type, &unknownTag, sizeof unknownTag);
  hal::SimValue(red).SetValue(foreign);
  EXPECT_EQ(hal::SimValue(red).GetValue().type, HAL_UNASSIGNED);
  EXPECT_EQ(red.Get(), 0.0);
}

// When the device goes out of scope it frees its values too; the handles copied out must then act
// as if nothing exists.
TEST_F(SimDeviceTest, FreeingADeviceFreesItsValuesAndTheirHandlesStayStale) {
  std::vector<int32_t> oldHandles;
  hal::SimDouble staleValue;
  {
    hal::SimDevice device(kName, 0, 0x52);
    staleValue = device.CreateDouble("Red", kReadonly, 42.0);
    oldHandles = {device, staleValue, device.CreateDouble("Green", kSimulatorSets, 1.0)};
    ASSERT_EQ(staleValue.Get(), 42.0);
  }
  EXPECT_FALSE(frc::sim::SimDeviceSim(kName, 0, 0x52));
  // A stale value reads 0.0, has no type, is not readonly and ignores Set.
  EXPECT_EQ(staleValue.Get(), 0.0);
  EXPECT_EQ(hal::SimValue(staleValue).GetValue().type, HAL_UNASSIGNED);
  EXPECT_EQ(HAL_GetSimValueReadonly(staleValue), 0);
  staleValue.Set(5.0);  // ignored
  EXPECT_EQ(staleValue.Get(), 0.0);
  EXPECT_EQ(HAL_GetSimDeviceName(oldHandles[0]), nullptr);
  const HAL_Value initial = HAL_MakeDouble(1.0);
  // A value cannot be created on a freed device; handle 0 means refusal.
  EXPECT_EQ(HAL_CreateSimValue(oldHandles[0], "Blue", 0, &initial), 0);

  // The same key is granted again, under handles never seen before.
  hal::SimDevice again(kName, 0, 0x52);
  ASSERT_TRUE(again);
  const hal::SimDouble red = again.CreateDouble("Red", kReadonly, 1.0);
  // Each new handle is compared with every old one, so a stale handle can never reach a value made
  // later.
  for (const int32_t old : oldHandles) {
    EXPECT_NE(static_cast<int32_t>(again), old);
    EXPECT_NE(static_cast<int32_t>(red), old);
  }
  EXPECT_EQ(staleValue.Get(), 0.0) << "a stale handle must not reach the new value";
}

TEST_F(SimDeviceTest, MovedDeviceIsFreedOnceByItsLastOwner) {
  hal::SimDevice first(kName, 0, 0x52);
  const hal::SimDouble red = first.CreateDouble("Red", kSimulatorSets, 3.0);
  hal::SimDevice second(std::move(first));
  EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): moved-from is documented empty
  EXPECT_EQ(red.Get(), 3.0);
  // Assigning an empty device releases the one that was moved in; its value then reads 0.0,
  // showing it was freed by this last owner.
  second = hal::SimDevice();
  EXPECT_EQ(red.Get(), 0.0);
}

TEST_F(SimDeviceTest, EnumeratesDevicesByPrefixAndResetFreesThemAll) {
  hal::SimDevice a(kName, 0, 0x52);
  hal::SimDevice b(kName, 1, 0x52);
  hal::SimDevice other("Accel", 0, 0x1D);
  const hal::SimDouble red = a.CreateDouble("Red", kSimulatorSets, 1.0);

  std::vector<std::string> names;
  // The prefix "ZOVEN" matches both indexed devices but not "Accel"; they come out in creation
  // order.
  frc::sim::SimDeviceSim::EnumerateDevices("ZOVEN", [&](const char* name, HAL_SimDeviceHandle) {
    names.emplace_back(name);
    // Callbacks may use the simulation API.
    EXPECT_TRUE(frc::sim::SimDeviceSim(name));
  });
  EXPECT_THAT(names, ElementsAre("ZOVEN Tincta[0,82]", "ZOVEN Tincta[1,82]"));

  frc::sim::SimDeviceSim::ResetData();
  names.clear();
  // An empty prefix matches every device, so an empty list shows that ResetData freed them all,
  // including the value handle held in red.
  frc::sim::SimDeviceSim::EnumerateDevices("", [&](const char* name, HAL_SimDeviceHandle) {
    names.emplace_back(name);
  });
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(red.Get(), 0.0);
}

TEST_F(SimDeviceTest, ValueNameSetToBeRefusedIsRefusedOnEveryDevice) {
  // The refused name applies to any device; setting it to an empty string lifts the refusal.
  standin::SetRefusedSimValueName("IR");
  hal::SimDevice device(kName, 0, 0x52);
  EXPECT_TRUE(device.CreateDouble("Red", kSimulatorSets, 0.0));
  EXPECT_FALSE(device.CreateDouble("IR", kSimulatorSets, 0.0));
  standin::SetRefusedSimValueName("");
  EXPECT_TRUE(device.CreateDouble("IR", kSimulatorSets, 0.0));
}

TEST_F(SimDeviceTest, NullArgumentsAreRefused) {
  const HAL_Value initial = HAL_MakeDouble(1.0);
  EXPECT_EQ(HAL_CreateSimDevice(nullptr), 0);
  hal::SimDevice device(kName, 0, 0x52);
  EXPECT_EQ(HAL_CreateSimValue(device, nullptr, 0, &initial), 0);
  EXPECT_EQ(HAL_CreateSimValue(device, "Red", 0, nullptr), 0);
  EXPECT_EQ(HAL_GetSimDeviceHandle(nullptr), 0);
  // A null output pointer with any handle is ignored.
  HAL_GetSimValue(1, nullptr);  // must not crash
  // The C++ wrapper passes the null name on and is left empty.
  EXPECT_FALSE(hal::SimDevice(nullptr, 0, 0));
}

}  // namespace
