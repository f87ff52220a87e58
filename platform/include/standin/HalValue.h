#pragma once

// HAL_Value, its type tags and its makers, the same in every season; hal/Value.h (from 2027 wpi/hal/Value.h) is this.

#if __has_include(<wpi/hal/Types.h>)
#include <wpi/hal/Types.h>
#else
#include <hal/Types.h>
#endif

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
    int32_t v_enum;
    int32_t v_int;
    int64_t v_long;
    double v_double;
  } data;              ///< The payload; the member named by type is set.
  enum HAL_Type type;  ///< Which payload member holds the value.
};

#ifdef __cplusplus
extern "C" {
#endif

/// A HAL_Value holding a boolean.
inline struct HAL_Value HAL_MakeBoolean(HAL_Bool v) {
  struct HAL_Value value;
  value.type = HAL_BOOLEAN;
  value.data.v_boolean = v;
  return value;
}

/// A HAL_Value holding an enumeration index.
inline struct HAL_Value HAL_MakeEnum(int v) {
  struct HAL_Value value;
  value.type = HAL_ENUM;
  value.data.v_enum = v;
  return value;
}

/// A HAL_Value holding a 32-bit integer.
inline struct HAL_Value HAL_MakeInt(int v) {
  struct HAL_Value value;
  value.type = HAL_INT;
  value.data.v_int = v;
  return value;
}

/// A HAL_Value holding a 64-bit integer.
inline struct HAL_Value HAL_MakeLong(int64_t v) {
  struct HAL_Value value;
  value.type = HAL_LONG;
  value.data.v_long = v;
  return value;
}

/// A HAL_Value holding a double.
inline struct HAL_Value HAL_MakeDouble(double v) {
  struct HAL_Value value;
  value.type = HAL_DOUBLE;
  value.data.v_double = v;
  return value;
}

#ifdef __cplusplus
}  // extern "C"
#endif
