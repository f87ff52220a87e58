/*
 * Gives the simulator side of the registry: SimDeviceSim finds a device's handle by its name or by
 * the same key SimDevice registers under, hands out value wrappers by value name, and lets
 * std::function callbacks walk devices and values. Each enumeration passes the callback's address
 * through the C API's void* parameter to a capture-free lambda that casts it back and calls it.
 * ResetData frees every registered device.
 */
#include <standin/Season.h>

#if STANDIN_WPILIB_GROUP >= 2027
#include <wpi/simulation/SimDeviceSim.hpp>
#define STANDIN_SIM_NAMESPACE wpi::sim
#else
#include <frc/simulation/SimDeviceSim.h>
#define STANDIN_SIM_NAMESPACE frc::sim
#endif

#include "PlatformNames.h"

#include <vector>

#include "SimDeviceKey.h"

namespace STANDIN_SIM_NAMESPACE {
namespace {

using ValueCallback = std::function<void(const char*, HAL_SimValueHandle, bool, const HAL_Value&)>;
using DeviceCallback = std::function<void(const char*, HAL_SimDeviceHandle)>;

}  // namespace

// A null or unknown name gives handle 0, and every lookup through it then finds nothing.
SimDeviceSim::SimDeviceSim(const char* name) : m_handle(HAL_GetSimDeviceHandle(name)) {}

// The key must be built exactly as SimDevice's three-argument constructor builds it, which is why
// both use SimDeviceKey.
SimDeviceSim::SimDeviceSim(const char* name, int index, int channel)
    : m_handle(name == nullptr ? 0
                               : HAL_GetSimDeviceHandle(
                                     standin::detail::SimDeviceKey(name, index, channel).c_str())) {}

STANDIN_HAL_NAMESPACE::SimValue SimDeviceSim::GetValue(const char* name) const {
  // An unknown value name, or a device handle of 0, gives a wrapper around handle 0.
  return STANDIN_HAL_NAMESPACE::SimValue(HAL_GetSimValueHandle(m_handle, name));
}

STANDIN_HAL_NAMESPACE::SimDouble SimDeviceSim::GetDouble(const char* name) const {
  return STANDIN_HAL_NAMESPACE::SimDouble(HAL_GetSimValueHandle(m_handle, name));
}

void SimDeviceSim::EnumerateValues(const ValueCallback& callback) const {
  // The const_cast only fits the void* parameter: the lambda calls the callback and never modifies
  // it. Having no captures, the lambda converts to the C function pointer.
  HAL_EnumerateSimValues(
      m_handle, const_cast<ValueCallback*>(&callback),
      [](const char* name, void* param, HAL_SimValueHandle handle, HAL_Bool readonly,
         const HAL_Value* value) {
        (*static_cast<ValueCallback*>(param))(name, handle, readonly != 0, *value);
      });
}

void SimDeviceSim::EnumerateDevices(const char* prefix, const DeviceCallback& callback) {
  HAL_EnumerateSimDevices(prefix, const_cast<DeviceCallback*>(&callback),
                          [](const char* name, void* param, HAL_SimDeviceHandle handle) {
                            (*static_cast<DeviceCallback*>(param))(name, handle);
                          });
}

void SimDeviceSim::ResetData() {
  std::vector<HAL_SimDeviceHandle> handles;
  // The empty prefix matches every device. Handles are gathered first and freed after the
  // enumeration returns; values go with their devices, while the enabled flag and the refused name
  // are left as they are.
  HAL_EnumerateSimDevices(
      "", &handles, [](const char*, void* param, HAL_SimDeviceHandle handle) {
        static_cast<std::vector<HAL_SimDeviceHandle>*>(param)->push_back(handle);
      });
  for (const HAL_SimDeviceHandle handle : handles) {
    HAL_FreeSimDevice(handle);
  }
}

}  // namespace STANDIN_SIM_NAMESPACE
