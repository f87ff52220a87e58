/*
 * Keeps an in-process registry of simulated devices and their named values behind the HAL_* C
 * functions, handing out integer handles from one counter so that a handle of 0 always means
 * failure. All registry maps sit behind one mutex; only the enabled flag is atomic, and it gates
 * device creation alone. A device owns its values: creating a value appends its handle to the
 * device's list, and freeing the device erases those values, its name entry and then itself. Both
 * enumerations copy what they report under the lock and run the callbacks unlocked. The SimDevice
 * constructors build the registration key, "name[index]" or "name[index,channel]", and pass it to
 * HAL_CreateSimDevice.
 */
#include "PlatformNames.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <standin/Simulation.h>

#include "SimDeviceKey.h"

namespace {

// One simulated value: readonly already holds the flag as the simulator sees it, and the tag in
// value has passed through Sanitised.
struct ValueEntry {
  std::string name;
  HAL_SimDeviceHandle device;
  bool readonly;
  HAL_Value value;
};

// Each handle in values must be a key of Registry::values; the lookups with at() below rely on
// that and would throw otherwise.
struct DeviceEntry {
  std::string name;
  std::vector<HAL_SimValueHandle> values;  // in creation order
};

// Kept under mutex: devices and devicesByName hold the same devices, and each entry in values is
// listed by the one device that created it.
struct Registry {
  std::mutex mutex;
  std::atomic<bool> enabled{false};
  // Devices and values share one counter that only grows, so no handle is
  // ever handed out twice and a device handle never passes for a value's.
  int32_t lastHandle = 0;
  // Handles only grow, so ordering by handle gives creation order, which HAL_EnumerateSimDevices
  // reports.
  std::map<HAL_SimDeviceHandle, DeviceEntry> devices;  // ordered = creation order
  std::unordered_map<std::string, HAL_SimDeviceHandle> devicesByName;
  std::unordered_map<HAL_SimValueHandle, ValueEntry> values;
  // Empty refuses nothing; otherwise HAL_CreateSimValue returns 0 for a value of exactly this name
  // on any device.
  std::string refusedValueName;  // see standin::SetRefusedSimValueName

  // 0 once the handles run out: refusing beats reusing.
  int32_t NextHandle() {
    // Returning 0 here keeps the signed counter from being incremented past INT32_MAX; every
    // caller turns the 0 into a failed creation.
    if (lastHandle == INT32_MAX) {
      return 0;
    }
    return ++lastHandle;
  }
};

// The function-local static is initialised once, even when the first calls come from several
// threads.
Registry& TheRegistry() {
  // Never destroyed: devices in static objects are freed during exit.
  static Registry* const registry = new Registry;
  return *registry;
}

// True only for the six tags listed; any other number makes Sanitised drop the value.
bool IsKnownType(int32_t tag) {
  switch (tag) {
    case HAL_UNASSIGNED:
    case HAL_BOOLEAN:
    case HAL_DOUBLE:
    case HAL_ENUM:
    case HAL_INT:
    case HAL_LONG:
      return true;
    default:
      return false;
  }
}

// A copy of value whose tag is always one of HAL_Type's. The tag is read as
// raw bytes: a record filled by foreign code may hold any number there, and
// loading that as the enumeration would be undefined.
HAL_Value Sanitised(const HAL_Value& value) {
  static_assert(sizeof(HAL_Type) == sizeof(int32_t), "the tag is a 32-bit field");
  int32_t tag = 0;
  // Example: a tag of 99 is read as the integer 99, fails IsKnownType, and the copy stays
  // value-initialised with none of the data copied.
  std::memcpy(&tag, &value.type, sizeof tag);
  HAL_Value copy{};
  if (IsKnownType(tag)) {
    copy.data = value.data;
    copy.type = static_cast<HAL_Type>(tag);
  }
  return copy;
}

// Snapshots own copies of the names, so a callback that frees the device still gets a name pointer
// that lives through the whole call.
struct DeviceSnapshot {
  std::string name;
  HAL_SimDeviceHandle handle;
};

struct ValueSnapshot {
  std::string name;
  HAL_SimValueHandle handle;
  bool readonly;
  HAL_Value value;
};

}  // namespace

namespace standin {

void SetSimDevicesEnabled(bool enabled) {
  // Relaxed ordering suffices because the flag publishes no other data; creation re-reads the maps
  // under the mutex.
  TheRegistry().enabled.store(enabled, std::memory_order_relaxed);
}

bool SimDevicesEnabled() { return TheRegistry().enabled.load(std::memory_order_relaxed); }

void SetRefusedSimValueName(const std::string& name) {
  Registry& registry = TheRegistry();
  // Taken because HAL_CreateSimValue compares against this string while holding the lock.
  std::lock_guard<std::mutex> lock(registry.mutex);
  registry.refusedValueName = name;
}

}  // namespace standin

extern "C" {

HAL_SimDeviceHandle HAL_CreateSimDevice(const char* name) {
  Registry& registry = TheRegistry();
  // Checked before the lock is taken. Only device creation reads the flag: devices that already
  // exist, and values created on them, are unaffected by disabling.
  if (name == nullptr || !registry.enabled.load(std::memory_order_relaxed)) {
    return 0;
  }
  std::lock_guard<std::mutex> lock(registry.mutex);
  // A second device with a registered name is refused with 0 rather than given the existing
  // handle.
  if (registry.devicesByName.count(name) != 0) {
    return 0;
  }
  const HAL_SimDeviceHandle handle = registry.NextHandle();
  if (handle == 0) {
    return 0;
  }
  // Both maps are filled together, so the name index stays in step with devices.
  registry.devices.emplace(handle, DeviceEntry{name, {}});
  registry.devicesByName.emplace(name, handle);
  return handle;
}

void HAL_FreeSimDevice(HAL_SimDeviceHandle handle) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  // An unknown or already freed handle does nothing, so freeing twice has no effect.
  const auto device = registry.devices.find(handle);
  if (device == registry.devices.end()) {
    return;
  }
  for (const HAL_SimValueHandle value : device->second.values) {
    registry.values.erase(value);
  }
  // The name is read from the entry, so this erase must come before the entry itself is erased.
  registry.devicesByName.erase(device->second.name);
  registry.devices.erase(device);
}

HAL_SimValueHandle HAL_CreateSimValue(HAL_SimDeviceHandle device, const char* name,
                                      HAL_Bool readonly, const struct HAL_Value* initialValue) {
  // A null name or initial value fails before the lock is taken.
  if (name == nullptr || initialValue == nullptr) {
    return 0;
  }
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const auto owner = registry.devices.find(device);
  if (owner == registry.devices.end()) {
    return 0;
  }
  if (!registry.refusedValueName.empty() && registry.refusedValueName == name) {
    return 0;
  }
  // Value names are unique per device only; the same name on two devices is accepted. The search
  // is linear in the device's value count.
  for (const HAL_SimValueHandle existing : owner->second.values) {
    if (registry.values.at(existing).name == name) {
      return 0;
    }
  }
  const HAL_SimValueHandle handle = registry.NextHandle();
  if (handle == 0) {
    return 0;
  }
  // The same argument is 2020's readonly flag and later seasons' direction:
  // output (1, as true) is readonly to the simulator, input (0) and
  // bidirectional (2) values are not.
  const bool readonlyToSimulator = readonly != 0 && readonly != 2;
  registry.values.emplace(handle,
                          ValueEntry{name, device, readonlyToSimulator, Sanitised(*initialValue)});
  // Appending after the emplace keeps the device's list in creation order for
  // HAL_EnumerateSimValues and for HAL_GetSimValueHandle, which returns the first match.
  owner->second.values.push_back(handle);
  return handle;
}

HAL_SimValueHandle HAL_CreateSimValueEnum(HAL_SimDeviceHandle device, const char* name,
                                          HAL_Bool readonly, int32_t numOptions,
                                          const char** options, int32_t initialValue) {
  // The option names are the simulator's display matter; the stand-in keeps
  // the index, but still refuses a list it could not have read.
  if (numOptions < 0 || (numOptions > 0 && options == nullptr)) {
    return 0;
  }
  const HAL_Value value = HAL_MakeEnum(initialValue);
  // The device, name, refusal and duplicate checks all happen in HAL_CreateSimValue.
  return HAL_CreateSimValue(device, name, readonly, &value);
}

void HAL_GetSimValue(HAL_SimValueHandle handle, struct HAL_Value* value) {
  if (value == nullptr) {
    return;
  }
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const auto found = registry.values.find(handle);
  *value = found == registry.values.end() ? HAL_Value{} : found->second.value;
}

void HAL_SetSimValue(HAL_SimValueHandle handle, const struct HAL_Value* value) {
  if (value == nullptr) {
    return;
  }
  // Sanitised before locking, so the lock covers only the lookup and the store; an unknown handle
  // changes nothing.
  const HAL_Value sanitised = Sanitised(*value);
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const auto found = registry.values.find(handle);
  if (found != registry.values.end()) {
    found->second.value = sanitised;
  }
}

HAL_SimDeviceHandle HAL_GetSimDeviceHandle(const char* name) {
  if (name == nullptr) {
    return 0;
  }
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const auto found = registry.devicesByName.find(name);
  // An unknown name gives 0, the same value a failed creation gives.
  return found == registry.devicesByName.end() ? 0 : found->second;
}

const char* HAL_GetSimDeviceName(HAL_SimDeviceHandle handle) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const auto found = registry.devices.find(handle);
  // The pointer is into the registry's own string, so it stays valid until the device is freed; an
  // unknown handle gives null.
  return found == registry.devices.end() ? nullptr : found->second.name.c_str();
}

HAL_SimValueHandle HAL_GetSimValueHandle(HAL_SimDeviceHandle device, const char* name) {
  if (name == nullptr) {
    return 0;
  }
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const auto owner = registry.devices.find(device);
  if (owner == registry.devices.end()) {
    return 0;
  }
  // Returns the first value of that name in creation order; 0 when the device is unknown or has no
  // such value.
  for (const HAL_SimValueHandle value : owner->second.values) {
    if (registry.values.at(value).name == name) {
      return value;
    }
  }
  return 0;
}

HAL_Bool HAL_GetSimValueReadonly(HAL_SimValueHandle handle) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  const auto found = registry.values.find(handle);
  // An unknown handle reads as not readonly (0).
  return found != registry.values.end() && found->second.readonly ? 1 : 0;
}

// Both enumerations call back outside the lock, on a snapshot, so a callback
// may use the simulation API (read values, free devices) without deadlock.

void HAL_EnumerateSimDevices(const char* prefix, void* param, HALSIM_SimDeviceCallback callback) {
  if (callback == nullptr) {
    return;
  }
  // A null prefix becomes the empty string, which every name starts with.
  const std::string wanted = prefix == nullptr ? std::string() : std::string(prefix);
  std::vector<DeviceSnapshot> snapshot;
  {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    for (const auto& [handle, device] : registry.devices) {
      // compare clamps the length to the name, so "Gyro" matches "Gyro[0]", while a name shorter
      // than the prefix never matches.
      if (device.name.compare(0, wanted.size(), wanted) == 0) {
        snapshot.push_back({device.name, handle});
      }
    }
  }
  for (const DeviceSnapshot& device : snapshot) {
    callback(device.name.c_str(), param, device.handle);
  }
}

void HAL_EnumerateSimValues(HAL_SimDeviceHandle device, void* param,
                            HALSIM_SimValueCallback callback) {
  if (callback == nullptr) {
    return;
  }
  std::vector<ValueSnapshot> snapshot;
  {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto owner = registry.devices.find(device);
    // An unknown device calls back nothing.
    if (owner == registry.devices.end()) {
      return;
    }
    for (const HAL_SimValueHandle handle : owner->second.values) {
      const ValueEntry& value = registry.values.at(handle);
      snapshot.push_back({value.name, handle, value.readonly, value.value});
    }
  }
  for (const ValueSnapshot& value : snapshot) {
    // &value.value points into the snapshot and is valid only for the duration of the callback.
    callback(value.name.c_str(), param, value.handle, value.readonly ? 1 : 0, &value.value);
  }
}

}  // extern "C"

namespace STANDIN_HAL_NAMESPACE {

// Example: name "Encoder" with index 3 registers "Encoder[3]"; a null name leaves the handle 0
// without calling HAL_CreateSimDevice.
SimDevice::SimDevice(const char* name, int index)
    : m_handle(name == nullptr
                   ? 0
                   : HAL_CreateSimDevice(
                         (std::string(name) + '[' + std::to_string(index) + ']').c_str())) {}

// Uses the same SimDeviceKey as the matching SimDeviceSim constructor, so each finds the other;
// ("Gyro", 1, 104) becomes "Gyro[1,104]".
SimDevice::SimDevice(const char* name, int index, int channel)
    : m_handle(name == nullptr
                   ? 0
                   : HAL_CreateSimDevice(standin::detail::SimDeviceKey(name, index, channel).c_str())) {}

}  // namespace STANDIN_HAL_NAMESPACE
