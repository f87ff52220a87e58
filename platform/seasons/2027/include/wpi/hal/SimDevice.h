#pragma once

#include <stdint.h>

#include "wpi/hal/Types.h"
#include "wpi/hal/Value.h"

// Simulated devices: a device is a named set of named values that a driver
// creates and a simulator reads and sets. Devices are granted only where the
// platform simulates (see standin::SetSimDevicesEnabled); elsewhere every
// create call returns 0 and a driver falls back to its hardware.

#ifdef __cplusplus
extern "C" {
#endif

/// Which side writes a value, from the view of user code.
HAL_ENUM(HAL_SimValueDirection){
    HAL_SIM_VALUE_INPUT = 0,  ///< Set by the simulator, read by user code.
    HAL_SIM_VALUE_OUTPUT,     ///< Set by user code, read by the simulator.
    HAL_SIM_VALUE_BIDIR       ///< Set by either.
};

/// Create a simulated device named name. Returns 0 when the platform does not
/// simulate devices or when a device of that name already exists.
HAL_SimDeviceHandle HAL_CreateSimDevice(const char* name);

/// Free a simulated device and all its values. Their handles are never reused.
void HAL_FreeSimDevice(HAL_SimDeviceHandle handle);

/// Create a value named name on device; the direction (an output value is
/// readonly) is kept for simulators to read.
/// Returns 0 for an invalid device, a duplicate name or a null argument.
HAL_SimValueHandle HAL_CreateSimValue(HAL_SimDeviceHandle device, const char* name,
                                      int32_t direction,
                                      const struct HAL_Value* initialValue);

/// Create an enumerated value with numOptions option names; the stand-in
/// keeps the index only.
HAL_SimValueHandle HAL_CreateSimValueEnum(HAL_SimDeviceHandle device, const char* name,
                                          int32_t direction, int32_t numOptions,
                                          const char** options, int32_t initialValue);

/// Read a value; an invalid or freed handle reads as HAL_UNASSIGNED.
void HAL_GetSimValue(HAL_SimValueHandle handle, struct HAL_Value* value);

/// Set a value; ignored for an invalid or freed handle.
void HAL_SetSimValue(HAL_SimValueHandle handle, const struct HAL_Value* value);

/// Create a double value.
inline HAL_SimValueHandle HAL_CreateSimValueDouble(HAL_SimDeviceHandle device, const char* name,
                                                   int32_t direction,
                                                   double initialValue) {
  struct HAL_Value v = HAL_MakeDouble(initialValue);
  return HAL_CreateSimValue(device, name, direction, &v);
}

/// Create a boolean value.
inline HAL_SimValueHandle HAL_CreateSimValueBoolean(HAL_SimDeviceHandle device, const char* name,
                                                    int32_t direction,
                                                    HAL_Bool initialValue) {
  struct HAL_Value v = HAL_MakeBoolean(initialValue);
  return HAL_CreateSimValue(device, name, direction, &v);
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
