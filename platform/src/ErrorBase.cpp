#include <frc/ErrorBase.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace frc {

Error::Error(Code code, std::string_view message, std::string_view filename,
             std::string_view function, int lineNumber)
    : m_code(code),
      m_message(message),
      m_filename(filename),
      m_function(function),
      m_lineNumber(lineNumber) {}

void Error::Clear() { *this = Error(); }

// Out of line so that the class's vtable is only referenced inside this
// library, which a Windows DLL without data exports needs.
ErrorBase::ErrorBase() = default;
ErrorBase::~ErrorBase() = default;

Error& ErrorBase::GetError() { return m_error; }

const Error& ErrorBase::GetError() const { return m_error; }

void ErrorBase::ClearError() const { m_error.Clear(); }

void ErrorBase::SetErrnoError(const wpi::Twine& contextMessage, std::string_view filename,
                              std::string_view function, int lineNumber) const {
  const int code = errno;
  const std::string reason =
      code == 0 ? std::string("unknown error") : std::generic_category().message(code);
  m_error = Error(code == 0 ? -1 : code, contextMessage.str() + ": " + reason, filename,
                  function, lineNumber);
}

void ErrorBase::SetImaqError(int success, const wpi::Twine& contextMessage,
                             std::string_view filename, std::string_view function,
                             int lineNumber) const {
  // The vision library returns a positive value on success.
  if (success <= 0) {
    m_error = Error(success, contextMessage.str(), filename, function, lineNumber);
  }
}

void ErrorBase::SetError(Error::Code code, const wpi::Twine& contextMessage,
                         std::string_view filename, std::string_view function,
                         int lineNumber) const {
  if (code != 0) {
    m_error = Error(code, contextMessage.str(), filename, function, lineNumber);
  }
}

void ErrorBase::SetErrorRange(Error::Code code, int32_t minRange, int32_t maxRange,
                              int32_t requestedValue, const wpi::Twine& contextMessage,
                              std::string_view filename, std::string_view function,
                              int lineNumber) const {
  if (code != 0) {
    m_error = Error(code,
                    contextMessage.str() + ", minimum " + std::to_string(minRange) +
                        ", maximum " + std::to_string(maxRange) + ", requested " +
                        std::to_string(requestedValue),
                    filename, function, lineNumber);
  }
}

void ErrorBase::SetWPIError(const wpi::Twine& errorMessage, Error::Code code,
                            const wpi::Twine& contextMessage, std::string_view filename,
                            std::string_view function, int lineNumber) const {
  m_error = Error(code, errorMessage.str() + ": " + contextMessage.str(), filename, function,
                  lineNumber);
}

void ErrorBase::CloneError(const ErrorBase& rhs) const {
  if (&rhs != this) {
    m_error = rhs.m_error;
  }
}

bool ErrorBase::StatusIsFatal() const { return m_error.GetCode() < 0; }

}  // namespace frc
