#pragma once

// The argument that makes a simulated value one the simulator sets and the
// driver reads. WPILib 2020 takes a readonly flag (false); from 2021 the same
// argument is a direction (hal::SimDevice::kInput), and 2027 scoped it
// (wpi::hal::SimDevice::Direction::INPUT). The library builds against every
// season's headers, so it asks the device class which form it has.

#include <type_traits>

#include "zoven/TinctaPlatform.h"

namespace zoven::detail {

template <typename Device, typename = void, typename = void>
struct SimInputArgument {
  static constexpr bool kValue = false;
};

template <typename Device>
struct SimInputArgument<Device, std::void_t<decltype(Device::kInput)>, void> {
  static constexpr auto kValue = Device::kInput;
};

template <typename Device>
struct SimInputArgument<Device, void, std::void_t<decltype(Device::Direction::INPUT)>> {
  static constexpr auto kValue = Device::Direction::INPUT;
};

inline constexpr auto kSimInput = SimInputArgument<platform::SimDevice>::kValue;

}  // namespace zoven::detail
