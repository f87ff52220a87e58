#pragma once

// The argument that makes a simulated value one the simulator sets and the
// driver reads. WPILib 2020 takes a readonly flag (false); from 2021 the same
// argument is a direction (hal::SimDevice::kInput), and 2027 scoped it
// (wpi::hal::SimDevice::Direction::INPUT). The library builds against every
// season's headers, so it asks the device class which form it has: the
// first overload that compiles wins (int before long before anything).

#include "zoven/TinctaPlatform.h"

namespace zoven::detail {

template <typename Device>
constexpr auto SimInputArgument(int) -> decltype(Device::Direction::INPUT) {
  return Device::Direction::INPUT;
}

template <typename Device>
constexpr auto SimInputArgument(long) -> decltype(Device::kInput) {
  return Device::kInput;
}

template <typename Device>
constexpr bool SimInputArgument(...) {
  return false;
}

inline constexpr auto kSimInput = SimInputArgument<platform::SimDevice>(0);

}  // namespace zoven::detail
