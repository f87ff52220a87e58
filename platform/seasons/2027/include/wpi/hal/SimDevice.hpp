#pragma once

// Simulated devices for C++ (WPILib 2027: namespace wpi::hal, a scoped
// Direction).

#include <initializer_list>

#include "wpi/hal/SimDevice.h"

namespace wpi::hal {

/// A handle to one simulated value, owned by its device.
class SimValue {
 public:
  /// An invalid value.
  SimValue() = default;
  /// Wrap an existing handle.
  /*implicit*/ SimValue(HAL_SimValueHandle handle) : m_handle(handle) {}  // NOLINT

  /// True when the handle is valid (non-zero).
  explicit operator bool() const { return m_handle != HAL_INVALID_HANDLE; }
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
  HAL_SimValueHandle m_handle = HAL_INVALID_HANDLE;  ///< The value's handle; 0 when invalid.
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
    if (m_handle != HAL_INVALID_HANDLE) {
      HAL_FreeSimDevice(m_handle);
    }
  }

  SimDevice(const SimDevice&) = delete;
  SimDevice& operator=(const SimDevice&) = delete;
  /// Take over other's device; other is left without one.
  SimDevice(SimDevice&& other) noexcept : m_handle(other.m_handle) {
    other.m_handle = HAL_INVALID_HANDLE;
  }
  /// Free this object's device, then take over other's.
  SimDevice& operator=(SimDevice&& other) noexcept {
    if (this != &other) {
      if (m_handle != HAL_INVALID_HANDLE) {
        HAL_FreeSimDevice(m_handle);
      }
      m_handle = other.m_handle;
      other.m_handle = HAL_INVALID_HANDLE;
    }
    return *this;
  }

  /// Which side writes a value, from the view of user code.
  enum class Direction {
    INPUT = HAL_SIM_VALUE_INPUT,    ///< Set by the simulator.
    OUTPUT = HAL_SIM_VALUE_OUTPUT,  ///< Set by user code.
    BIDIR = HAL_SIM_VALUE_BIDIR     ///< Set by either.
  };

  /// True when the platform granted the device.
  explicit operator bool() const { return m_handle != HAL_INVALID_HANDLE; }
  /// The raw handle.
  operator HAL_SimDeviceHandle() const { return m_handle; }  // NOLINT

  /// Create a value of any type; invalid when the device is.
  SimValue CreateValue(const char* name, Direction direction,
                       const HAL_Value& initialValue) {
    return HAL_CreateSimValue(m_handle, name, static_cast<int32_t>(direction), &initialValue);
  }
  /// Create a double value; invalid when the device is.
  SimDouble CreateDouble(const char* name, Direction direction,
                         double initialValue) {
    return HAL_CreateSimValueDouble(m_handle, name, static_cast<int32_t>(direction), initialValue);
  }
  /// Create an enumerated value; invalid when the device is.
  SimEnum CreateEnum(const char* name, Direction direction,
                     std::initializer_list<const char*> options, int32_t initialValue) {
    return HAL_CreateSimValueEnum(m_handle, name, static_cast<int32_t>(direction),
                                  static_cast<int32_t>(options.size()),
                                  const_cast<const char**>(options.begin()), initialValue);
  }
  /// Create a boolean value; invalid when the device is.
  SimBoolean CreateBoolean(const char* name, Direction direction,
                           bool initialValue) {
    return HAL_CreateSimValueBoolean(m_handle, name, static_cast<int32_t>(direction), initialValue);
  }

 protected:
  HAL_SimDeviceHandle m_handle = HAL_INVALID_HANDLE;  ///< 0 when no device.
};

}  // namespace wpi::hal
