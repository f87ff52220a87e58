#pragma once

#include <functional>

#include <wpi/hal/SimDevice.hpp>

namespace wpi::sim {

/// The simulator's view of one simulated device: find it, then read and set
/// its values.
///
/// A device created as wpi::wpi::hal::SimDevice(name, index, channel) is registered
/// under the key "name[index,channel]"; SimDeviceSim(name, index, channel)
/// builds the same key, and SimDeviceSim(key) takes it whole.
class SimDeviceSim {
 public:
  /// The live device registered under name (tests false when there is none).
  explicit SimDeviceSim(const char* name);
  /// The live device registered as "name[index,channel]".
  SimDeviceSim(const char* name, int index, int channel);

  /// True when the device was found.
  explicit operator bool() const { return m_handle != 0; }
  /// The device handle.
  operator HAL_SimDeviceHandle() const { return m_handle; }  // NOLINT

  /// The value named name; invalid when there is none.
  wpi::hal::SimValue GetValue(const char* name) const;
  /// The value named name, as a double; invalid when there is none.
  wpi::hal::SimDouble GetDouble(const char* name) const;

  /// Call callback for every value of this device, in creation order.
  void EnumerateValues(
      const std::function<void(const char* name, HAL_SimValueHandle handle, bool readonly,
                               const HAL_Value& value)>& callback) const;

  /// Call callback for every live device whose key starts with prefix.
  static void EnumerateDevices(
      const char* prefix,
      const std::function<void(const char* name, HAL_SimDeviceHandle handle)>& callback);

  /// Free every simulated device (their handles go stale, as after a free).
  static void ResetData();

 private:
  HAL_SimDeviceHandle m_handle = 0;
};

}  // namespace wpi::sim
