#pragma once

// The HAL's handle and boolean types, as WPILib 2027 spells them (the
// invalid handle is HAL_INVALID_HANDLE, no longer HAL_kInvalidHandle).

#include <stdint.h>

#define HAL_INVALID_HANDLE 0

typedef int32_t HAL_Handle;
typedef HAL_Handle HAL_SimDeviceHandle;
typedef HAL_Handle HAL_SimValueHandle;
typedef int32_t HAL_Bool;
typedef int32_t HAL_Status;

#ifdef __cplusplus
#define HAL_ENUM_WITH_UNDERLYING_TYPE(name, type) enum name : type
#else
#define HAL_ENUM_WITH_UNDERLYING_TYPE(name, type) \
  typedef type name;                              \
  enum name
#endif
/// An enumeration with a 32-bit underlying type, in C and C++ alike.
#define HAL_ENUM(name) HAL_ENUM_WITH_UNDERLYING_TYPE(name, int32_t)
