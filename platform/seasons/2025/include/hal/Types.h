#pragma once

#include <stdint.h>

/// The invalid value of every handle.
#define HAL_kInvalidHandle 0

/// A handle to a platform resource; 0 is invalid.
typedef int32_t HAL_Handle;
/// Handle of a simulated device.
typedef HAL_Handle HAL_SimDeviceHandle;
/// Handle of a value of a simulated device.
typedef HAL_Handle HAL_SimValueHandle;
/// The platform's boolean, 32 bits wide in every structure and call.
typedef int32_t HAL_Bool;

#ifdef __cplusplus
/// An enumeration stored as a 32-bit integer, as the platform's C calls pass it.
#define HAL_ENUM(name) enum name : int32_t
#else
#define HAL_ENUM(name) \
  typedef int32_t name; \
  enum name
#endif

#ifdef __cplusplus
namespace hal {

/// A move-only holder of a C handle: moving leaves CInvalid behind. From the
/// 2025 season it frees its handle through FreeFunction, when one is given.
template <typename CType, void (*FreeFunction)(CType) = nullptr,
          int32_t CInvalid = HAL_kInvalidHandle>
class Handle {
 public:
  Handle() = default;
  /*implicit*/ Handle(CType value) : m_handle(value) {}  // NOLINT

  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  Handle(Handle&& other) : m_handle(other.m_handle) { other.m_handle = CInvalid; }
  Handle& operator=(Handle&& other) {
    m_handle = other.m_handle;
    other.m_handle = CInvalid;
    return *this;
  }

  ~Handle() {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Waddress"  // FreeFunction may be the null default
#endif
    if constexpr (FreeFunction != nullptr) {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
      if (m_handle != CInvalid) {
        FreeFunction(m_handle);
      }
    }
  }

  /// The raw handle.
  operator CType() const { return m_handle; }  // NOLINT

 private:
  CType m_handle = CInvalid;
};

}  // namespace hal
#endif
