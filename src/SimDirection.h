#pragma once

// The argument that makes a simulated value one the simulator sets and the
// driver reads. WPILib 2020 takes a readonly flag (false); from 2021 the same
// argument is a direction (hal::SimDevice::kInput). The library builds against
// every season's headers, so it asks the device class which form it has.

#include <type_traits>

#include <hal/SimDevice.h>

namespace zoven::detail {

template <typename Device, typename = void>
struct SimInputArgument {
  static constexpr bool kValue = false;
};

template <typename Device>
struct SimInputArgument<Device, std::void_t<decltype(Device::kInput)>> {
  static constexpr auto kValue = Device::kInput;
};

inline constexpr auto kSimInput = SimInputArgument<hal::SimDevice>::kValue;

}  // namespace zoven::detail
