#pragma once

#include "wpi/hal/Types.h"

namespace wpi::hal {

/// Owns a HAL handle and frees it with FreeFunction (when one is given) on
/// destruction or when another handle is moved in. Move-only.
template <typename CType, void (*FreeFunction)(CType) = nullptr,
          int32_t CInvalid = HAL_INVALID_HANDLE>
class Handle {
 public:
  Handle() = default;
  /*implicit*/ Handle(CType value) : m_handle(value) {}  // NOLINT

  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  Handle(Handle&& other) : m_handle(other.m_handle) { other.m_handle = CInvalid; }
  Handle& operator=(Handle&& other) {
    if (this != &other) {
      Free();
    }
    m_handle = other.m_handle;
    other.m_handle = CInvalid;
    return *this;
  }

  ~Handle() { Free(); }

  operator CType() const { return m_handle; }  // NOLINT

 private:
  void Free() {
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

  CType m_handle = CInvalid;
};

}  // namespace wpi::hal
