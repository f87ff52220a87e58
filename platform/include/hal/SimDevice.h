#pragma once

#include <cstdint>

/// Handle of a simulated device; 0 means none.
typedef int32_t HAL_SimDeviceHandle;
/// Handle of a value of a simulated device; 0 means none.
typedef int32_t HAL_SimValueHandle;
/// The platform's boolean.
typedef int32_t HAL_Bool;

/// Type tags of a HAL_Value.
enum HAL_Type {
  HAL_UNASSIGNED = 0,  ///< No value.
  HAL_BOOLEAN = 0x01,  ///< data.v_boolean is set.
  HAL_DOUBLE = 0x02,   ///< data.v_double is set.
  HAL_ENUM = 0x04,     ///< data.v_enum is set.
  HAL_INT = 0x08,      ///< data.v_int is set.
  HAL_LONG = 0x10,     ///< data.v_long is set.
};

/// A tagged simulated value: 8 bytes of payload, then the 32-bit type tag.
struct HAL_Value {
  union {
    HAL_Bool v_boolean;
    double v_double;
    int32_t v_enum;
    int32_t v_int;
    int64_t v_long;
  } data;               ///< The payload; the member named by type is set.
  enum HAL_Type type;   ///< Which payload member holds the value.
};

static_assert(sizeof(HAL_Value) == 16, "HAL_Value is 8 bytes of payload and an 8-aligned tag");

/// A HAL_Value holding a double.
inline HAL_Value HAL_MakeDouble(double value) {
  HAL_Value result{};
  result.type = HAL_DOUBLE;
  result.data.v_double = value;
  return result;
}

extern "C" {

/// Create a simulated device named name. Returns 0 when the platform does not
/// simulate devices (the default; see standin::SetSimDevicesEnabled) or when a
/// device of that name already exists.
HAL_SimDeviceHandle HAL_CreateSimDevice(const char* name);

/// Free a simulated device and all its values. Their handles are never reused.
void HAL_FreeSimDevice(HAL_SimDeviceHandle handle);

/// Create a value named name on device; readonly is kept for simulators to
/// read. Returns 0 for an invalid device, a duplicate name or a null argument.
HAL_SimValueHandle HAL_CreateSimValue(HAL_SimDeviceHandle device, const char* name,
                                      HAL_Bool readonly, const struct HAL_Value* initialValue);

/// Read a value; an invalid or freed handle reads as HAL_UNASSIGNED.
void HAL_GetSimValue(HAL_SimValueHandle handle, struct HAL_Value* value);

/// Set a value; ignored for an invalid or freed handle.
void HAL_SetSimValue(HAL_SimValueHandle handle, const struct HAL_Value* value);

/// The handle of the live device named name, or 0.
HAL_SimDeviceHandle HAL_GetSimDeviceHandle(const char* name);

/// The name of a live device, or null. Valid until the device is freed.
const char* HAL_GetSimDeviceName(HAL_SimDeviceHandle handle);

/// The handle of the value named name on a live device, or 0.
HAL_SimValueHandle HAL_GetSimValueHandle(HAL_SimDeviceHandle device, const char* name);

/// The readonly flag a value was created with; false for an invalid handle.
HAL_Bool HAL_GetSimValueReadonly(HAL_SimValueHandle handle);

/// Called once per device by HAL_EnumerateSimDevices.
typedef void (*HALSIM_SimDeviceCallback)(const char* name, void* param,
                                          HAL_SimDeviceHandle handle);
/// Called once per value by HAL_EnumerateSimValues.
typedef void (*HALSIM_SimValueCallback)(const char* name, void* param,
                                         HAL_SimValueHandle handle, HAL_Bool readonly,
                                         const struct HAL_Value* value);

/// Call callback for every live device whose name starts with prefix, in creation order.
void HAL_EnumerateSimDevices(const char* prefix, void* param, HALSIM_SimDeviceCallback callback);
/// Call callback for every value of device, in creation order.
void HAL_EnumerateSimValues(HAL_SimDeviceHandle device, void* param,
                            HALSIM_SimValueCallback callback);

}  // extern "C"

namespace hal {

/// A handle to one simulated value, shared with its device (which owns it).
class SimValue {
 public:
  /// An invalid value.
  SimValue() = default;
  /// Wrap an existing handle.
  /*implicit*/ SimValue(HAL_SimValueHandle handle) : m_handle(handle) {}  // NOLINT

  /// True when the handle is valid (non-zero).
  explicit operator bool() const { return m_handle != 0; }
  /// The raw handle.
  operator HAL_SimValueHandle() const { return m_handle; }  // NOLINT

  /// The value with its type tag.
  HAL_Value GetValue() const {
    HAL_Value value{};
    HAL_GetSimValue(m_handle, &value);
    return value;
  }
  /// Set the value and its type tag.
  void SetValue(const HAL_Value& value) { HAL_SetSimValue(m_handle, &value); }

 protected:
  HAL_SimValueHandle m_handle = 0;  ///< The value's handle; 0 when invalid.
};

/// A simulated value holding a double.
class SimDouble : public SimValue {
 public:
  /// An invalid value.
  SimDouble() = default;
  /// Wrap an existing handle.
  explicit SimDouble(HAL_SimValueHandle handle) : SimValue(handle) {}

  /// The double held, or 0.0 when the value holds another type or is invalid.
  double Get() const {
    HAL_Value value{};
    HAL_GetSimValue(m_handle, &value);
    return value.type == HAL_DOUBLE ? value.data.v_double : 0.0;
  }
  /// Set the value to a double.
  void Set(double value) {
    const HAL_Value tagged = HAL_MakeDouble(value);
    HAL_SetSimValue(m_handle, &tagged);
  }
};

/// A simulated device, owned by the object: freed (with its values) when the
/// object is destroyed. Move-only.
class SimDevice {
 public:
  /// No device.
  SimDevice() = default;

  /// Ask the platform for a device named "name[index,channel]". The object
  /// is invalid when the platform grants none.
  SimDevice(const char* name, int index, int channel);

  /// Ask the platform for a device named name.
  explicit SimDevice(const char* name) : m_handle(HAL_CreateSimDevice(name)) {}

  ~SimDevice() {
    if (m_handle != 0) {
      HAL_FreeSimDevice(m_handle);
    }
  }

  SimDevice(const SimDevice&) = delete;
  SimDevice& operator=(const SimDevice&) = delete;
  /// Take over other's device; other is left without one.
  SimDevice(SimDevice&& other) noexcept : m_handle(other.m_handle) { other.m_handle = 0; }
  /// Free this object's device, then take over other's.
  SimDevice& operator=(SimDevice&& other) noexcept {
    if (this != &other) {
      if (m_handle != 0) {
        HAL_FreeSimDevice(m_handle);
      }
      m_handle = other.m_handle;
      other.m_handle = 0;
    }
    return *this;
  }

  /// True when the platform granted the device.
  explicit operator bool() const { return m_handle != 0; }
  /// The raw handle.
  operator HAL_SimDeviceHandle() const { return m_handle; }  // NOLINT

  /// Create a double value on the device; invalid when the device is.
  SimDouble CreateDouble(const char* name, bool readonly, double initialValue) {
    const HAL_Value value = HAL_MakeDouble(initialValue);
    return SimDouble(HAL_CreateSimValue(m_handle, name, readonly ? 1 : 0, &value));
  }

 private:
  HAL_SimDeviceHandle m_handle = 0;
};

}  // namespace hal
