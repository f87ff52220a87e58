// The reports of frc/Errors.h from 2022, and of wpi/system/Errors.hpp from
// 2027. Built into wpilibc for those seasons only; the guard lets a build
// that compiles every source of the stand-in (the kernel probe) take this
// file in any season.

#if __has_include(<wpi/system/Errors.hpp>)
#include <wpi/system/Errors.hpp>
#define STANDIN_ERRORS_NAMESPACE wpi
#elif __has_include(<frc/Errors.h>)
#include <frc/Errors.h>
#define STANDIN_ERRORS_NAMESPACE frc
#endif

#if defined(STANDIN_ERRORS_NAMESPACE)

#include <string>

#include "PlatformNames.h"

namespace STANDIN_ERRORS_NAMESPACE {

const char* GetErrorMessage(int32_t* code) {
  if (code == nullptr) {
    return "Unknown error status";
  }
  switch (*code) {
    case err::AssertionFailure:
      return "Assertion failed";
    case err::Error:
      return "Error";
    case warn::Warning:
      return "Warning";
    default:
      // The platform asks the HAL to name its own codes; the stand-in's HAL
      // has none to name.
      return "Unknown error status";
  }
}

void ReportErrorV(int32_t status, const char*, int, const char* funcName,
                  fmt::string_view format, fmt::format_args args) {
  if (status == 0) {
    return;
  }
  std::string text = GetErrorMessage(&status);
  text += ": ";
  text += fmt::vformat(format, args);
  // Where it happened goes with the report; the stand-in has no call stack
  // to give.
  HAL_SendError(status < 0 ? 1 : 0, status, 0, text.c_str(), funcName != nullptr ? funcName : "",
                "", 1);
}

}  // namespace STANDIN_ERRORS_NAMESPACE

#endif
