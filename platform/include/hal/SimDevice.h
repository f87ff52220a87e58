#pragma once

#include <stdint.h>

#ifdef __cplusplus
#include <initializer_list>
#endif

#if __has_include(<standin/Season.h>)
#include <standin/Season.h>
#endif

#include "hal/Types.h"
#include "hal/Value.h"

// 2020 passes a readonly flag when a value is created; from 2021 the same
// int32_t argument is a direction (input to user code, output from it, or
// both), and 0 means writable by the simulator in either form.
// The macros below spell each season's parameter; they are undefined again
// at the end of this header, so the reference leaves them out.
/// @cond
#if defined(STANDIN_WPILIB_SEASON) && STANDIN_WPILIB_SEASON >= 2021
#define STANDIN_SIM_DIRECTION direction
#define STANDIN_SIM_DIRECTION_ARGUMENT int32_t direction
#define STANDIN_SIM_DIRECTION_ARGUMENT_CXX int32_t direction
#else
#define STANDIN_SIM_DIRECTION readonly
#define STANDIN_SIM_DIRECTION_ARGUMENT HAL_Bool readonly
#define STANDIN_SIM_DIRECTION_ARGUMENT_CXX bool readonly
#endif
/// @endcond

// Simulated devices: a device is a named set of named values that a driver
// creates and a simulator reads and sets. Devices are granted only where the
// platform simulates (see standin::SetSimDevicesEnabled); elsewhere every
// create call returns 0 and a driver falls back to its hardware.

#ifdef __cplusplus
extern "C" {
#endif

#if defined(STANDIN_WPILIB_SEASON) && STANDIN_WPILIB_SEASON >= 2021
/// Which side writes a value, from the view of user code.
HAL_ENUM(HAL_SimValueDirection){
    HAL_SimValueInput = 0,  ///< Set by the simulator, read by user code.
    HAL_SimValueOutput,     ///< Set by user code, read by the simulator.
    HAL_SimValueBidir       ///< Set by either.
};
#endif

/// Create a simulated device named name. Returns 0 when the platform does not
/// simulate devices or when a device of that name already exists.
HAL_SimDeviceHandle HAL_CreateSimDevice(const char* name);

/// Free a simulated device and all its values. Their handles are never reused.
void HAL_FreeSimDevice(HAL_SimDeviceHandle handle);

/// Create a value named name on device; the readonly flag (from 2021 the
/// direction: an output value is readonly) is kept for simulators to read.
/// Returns 0 for an invalid device, a duplicate name or a null argument.
HAL_SimValueHandle HAL_CreateSimValue(HAL_SimDeviceHandle device, const char* name,
                                      STANDIN_SIM_DIRECTION_ARGUMENT,
                                      const struct HAL_Value* initialValue);

/// Create an enumerated value with numOptions option names; the stand-in
/// keeps the index only.
HAL_SimValueHandle HAL_CreateSimValueEnum(HAL_SimDeviceHandle device, const char* name,
                                          STANDIN_SIM_DIRECTION_ARGUMENT, int32_t numOptions,
                                          const char** options, int32_t initialValue);

/// Read a value; an invalid or freed handle reads as HAL_UNASSIGNED.
void HAL_GetSimValue(HAL_SimValueHandle handle, struct HAL_Value* value);

/// Set a value; ignored for an invalid or freed handle.
void HAL_SetSimValue(HAL_SimValueHandle handle, const struct HAL_Value* value);

/// Create a double value.
inline HAL_SimValueHandle HAL_CreateSimValueDouble(HAL_SimDeviceHandle device, const char* name,
                                                   STANDIN_SIM_DIRECTION_ARGUMENT,
                                                   double initialValue) {
  struct HAL_Value v = HAL_MakeDouble(initialValue);
  return HAL_CreateSimValue(device, name, STANDIN_SIM_DIRECTION, &v);
}

/// Create a boolean value.
inline HAL_SimValueHandle HAL_CreateSimValueBoolean(HAL_SimDeviceHandle device, const char* name,
                                                    STANDIN_SIM_DIRECTION_ARGUMENT,
                                                    HAL_Bool initialValue) {
  struct HAL_Value v = HAL_MakeBoolean(initialValue);
  return HAL_CreateSimValue(device, name, STANDIN_SIM_DIRECTION, &v);
}

/// A value as a double; 0.0 when it holds another type or is invalid.
inline double HAL_GetSimValueDouble(HAL_SimValueHandle handle) {
  struct HAL_Value v;
  HAL_GetSimValue(handle, &v);
  return v.type == HAL_DOUBLE ? v.data.v_double : 0.0;
}

/// A value as an enumeration index; 0 when it holds another type or is invalid.
inline int32_t HAL_GetSimValueEnum(HAL_SimValueHandle handle) {
  struct HAL_Value v;
  HAL_GetSimValue(handle, &v);
  return v.type == HAL_ENUM ? v.data.v_enum : 0;
}

/// A value as a boolean; false when it holds another type or is invalid.
inline HAL_Bool HAL_GetSimValueBoolean(HAL_SimValueHandle handle) {
  struct HAL_Value v;
  HAL_GetSimValue(handle, &v);
  return v.type == HAL_BOOLEAN ? v.data.v_boolean : 0;
}

/// Set a value to a double.
inline void HAL_SetSimValueDouble(HAL_SimValueHandle handle, double value) {
  struct HAL_Value v = HAL_MakeDouble(value);
  HAL_SetSimValue(handle, &v);
}

/// Set a value to an enumeration index.
inline void HAL_SetSimValueEnum(HAL_SimValueHandle handle, int32_t value) {
  struct HAL_Value v = HAL_MakeEnum(value);
  HAL_SetSimValue(handle, &v);
}

/// Set a value to a boolean.
inline void HAL_SetSimValueBoolean(HAL_SimValueHandle handle, HAL_Bool value) {
  struct HAL_Value v = HAL_MakeBoolean(value);
  HAL_SetSimValue(handle, &v);
}

// The simulator's side, the stand-in's own: find devices and values by name
// and walk them.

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

#ifdef __cplusplus
}  // extern "C"
#endif

#ifdef __cplusplus
namespace hal {

/// A handle to one simulated value, owned by its device.
class SimValue {
 public:
  /// An invalid value.
  SimValue() = default;
  /// Wrap an existing handle.
  /*implicit*/ SimValue(HAL_SimValueHandle handle) : m_handle(handle) {}  // NOLINT

  /// True when the handle is valid (non-zero).
  explicit operator bool() const { return m_handle != HAL_kInvalidHandle; }
  /// The raw handle.
  operator HAL_SimValueHandle() const { return m_handle; }  // NOLINT

  /// The value with its type tag.
  HAL_Value GetValue() const {
    HAL_Value value;
    HAL_GetSimValue(m_handle, &value);
    return value;
  }
  /// Set the value and its type tag.
  void SetValue(const HAL_Value& value) { HAL_SetSimValue(m_handle, &value); }

 protected:
  HAL_SimValueHandle m_handle = HAL_kInvalidHandle;  ///< The value's handle; 0 when invalid.
};

/// A simulated value holding a double.
class SimDouble : public SimValue {
 public:
  /// An invalid value.
  SimDouble() = default;
  /// Wrap an existing handle.
  /*implicit*/ SimDouble(HAL_SimValueHandle handle) : SimValue(handle) {}  // NOLINT

  /// The double held, or 0.0 when the value holds another type or is invalid.
  double Get() const { return HAL_GetSimValueDouble(m_handle); }
  /// Set the value to a double.
  void Set(double value) { HAL_SetSimValueDouble(m_handle, value); }
};

/// A simulated value holding an enumeration index.
class SimEnum : public SimValue {
 public:
  /// An invalid value.
  SimEnum() = default;
  /// Wrap an existing handle.
  /*implicit*/ SimEnum(HAL_SimValueHandle handle) : SimValue(handle) {}  // NOLINT

  /// The index held, or 0.
  int32_t Get() const { return HAL_GetSimValueEnum(m_handle); }
  /// Set the index.
  void Set(int32_t value) { HAL_SetSimValueEnum(m_handle, value); }
};

/// A simulated value holding a boolean.
class SimBoolean : public SimValue {
 public:
  /// An invalid value.
  SimBoolean() = default;
  /// Wrap an existing handle.
  /*implicit*/ SimBoolean(HAL_SimValueHandle handle) : SimValue(handle) {}  // NOLINT

  /// The boolean held, or false.
  bool Get() const { return HAL_GetSimValueBoolean(m_handle) != 0; }
  /// Set the boolean.
  void Set(bool value) { HAL_SetSimValueBoolean(m_handle, value ? 1 : 0); }
};

/// A simulated device, owned by the object: freed (with its values) when the
/// object is destroyed. Move-only.
class SimDevice {
 public:
  /// No device.
  SimDevice() = default;

  /// Ask the platform for a device named name.
  explicit SimDevice(const char* name) : m_handle(HAL_CreateSimDevice(name)) {}

  /// Ask the platform for a device named "name[index]".
  SimDevice(const char* name, int index);

  /// Ask the platform for a device named "name[index,channel]". The object
  /// is invalid when the platform grants none.
  SimDevice(const char* name, int index, int channel);

  /// Take ownership of an existing device handle.
  /*implicit*/ SimDevice(HAL_SimDeviceHandle handle) : m_handle(handle) {}  // NOLINT

  ~SimDevice() {
    if (m_handle != HAL_kInvalidHandle) {
      HAL_FreeSimDevice(m_handle);
    }
  }

  SimDevice(const SimDevice&) = delete;
  SimDevice& operator=(const SimDevice&) = delete;
  /// Take over other's device; other is left without one.
  SimDevice(SimDevice&& other) noexcept : m_handle(other.m_handle) {
    other.m_handle = HAL_kInvalidHandle;
  }
  /// Free this object's device, then take over other's.
  SimDevice& operator=(SimDevice&& other) noexcept {
    if (this != &other) {
      if (m_handle != HAL_kInvalidHandle) {
        HAL_FreeSimDevice(m_handle);
      }
      m_handle = other.m_handle;
      other.m_handle = HAL_kInvalidHandle;
    }
    return *this;
  }

#if defined(STANDIN_WPILIB_SEASON) && STANDIN_WPILIB_SEASON >= 2021
  /// Which side writes a value, from the view of user code.
  enum Direction {
    kInput = HAL_SimValueInput,    ///< Set by the simulator.
    kOutput = HAL_SimValueOutput,  ///< Set by user code.
    kBidir = HAL_SimValueBidir     ///< Set by either.
  };
#endif

  /// True when the platform granted the device.
  explicit operator bool() const { return m_handle != HAL_kInvalidHandle; }
  /// The raw handle.
  operator HAL_SimDeviceHandle() const { return m_handle; }  // NOLINT

  /// Create a value of any type; invalid when the device is.
  SimValue CreateValue(const char* name, STANDIN_SIM_DIRECTION_ARGUMENT_CXX,
                       const HAL_Value& initialValue) {
    return HAL_CreateSimValue(m_handle, name, STANDIN_SIM_DIRECTION, &initialValue);
  }
  /// Create a double value; invalid when the device is.
  SimDouble CreateDouble(const char* name, STANDIN_SIM_DIRECTION_ARGUMENT_CXX,
                         double initialValue) {
    return HAL_CreateSimValueDouble(m_handle, name, STANDIN_SIM_DIRECTION, initialValue);
  }
  /// Create an enumerated value; invalid when the device is.
  SimEnum CreateEnum(const char* name, STANDIN_SIM_DIRECTION_ARGUMENT_CXX,
                     std::initializer_list<const char*> options, int32_t initialValue) {
    return HAL_CreateSimValueEnum(m_handle, name, STANDIN_SIM_DIRECTION,
                                  static_cast<int32_t>(options.size()),
                                  const_cast<const char**>(options.begin()), initialValue);
  }
  /// Create a boolean value; invalid when the device is.
  SimBoolean CreateBoolean(const char* name, STANDIN_SIM_DIRECTION_ARGUMENT_CXX,
                           bool initialValue) {
    return HAL_CreateSimValueBoolean(m_handle, name, STANDIN_SIM_DIRECTION, initialValue);
  }

 protected:
  HAL_SimDeviceHandle m_handle = HAL_kInvalidHandle;  ///< 0 when no device.
};

}  // namespace hal
#endif  // __cplusplus

#undef STANDIN_SIM_DIRECTION
#undef STANDIN_SIM_DIRECTION_ARGUMENT
#undef STANDIN_SIM_DIRECTION_ARGUMENT_CXX
