#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <wpi/Twine.h>

namespace frc {

/// An error recorded by an object derived from ErrorBase: a code, a message
/// and where it was raised.
class Error {
 public:
  /// An error number; 0 means no error.
  using Code = int32_t;

  Error() = default;
  /// An error with a code, message and source location.
  Error(Code code, std::string_view message, std::string_view filename,
        std::string_view function, int lineNumber);

  /// The error code; 0 means no error.
  Code GetCode() const { return m_code; }
  /// The message given when the error was set.
  const std::string& GetMessage() const { return m_message; }
  /// The source file that set the error.
  const std::string& GetFilename() const { return m_filename; }
  /// The function that set the error.
  const std::string& GetFunction() const { return m_function; }
  /// The line that set the error.
  int GetLineNumber() const { return m_lineNumber; }
  /// Forget the error.
  void Clear();

 private:
  Code m_code = 0;
  std::string m_message;
  std::string m_filename;
  std::string m_function;
  int m_lineNumber = 0;
};

/// Base of objects that keep an error state of their own.
class ErrorBase {
 public:
  ErrorBase();
  virtual ~ErrorBase();
  ErrorBase(const ErrorBase&) = delete;
  ErrorBase& operator=(const ErrorBase&) = delete;

  /// The object's current error.
  virtual Error& GetError();
  /// The object's current error.
  virtual const Error& GetError() const;
  /// Forget the object's error.
  virtual void ClearError() const;
  /// Record an error from errno with a context message.
  virtual void SetErrnoError(const wpi::Twine& contextMessage, std::string_view filename,
                             std::string_view function, int lineNumber) const;
  /// Record an error from the vision library.
  virtual void SetImaqError(int success, const wpi::Twine& contextMessage,
                            std::string_view filename, std::string_view function,
                            int lineNumber) const;
  /// Record an error code with a context message.
  virtual void SetError(Error::Code code, const wpi::Twine& contextMessage,
                        std::string_view filename, std::string_view function,
                        int lineNumber) const;
  /// Record a value that fell outside [minRange, maxRange].
  virtual void SetErrorRange(Error::Code code, int32_t minRange, int32_t maxRange,
                             int32_t requestedValue, const wpi::Twine& contextMessage,
                             std::string_view filename, std::string_view function,
                             int lineNumber) const;
  /// Record one of the platform's own errors by message.
  virtual void SetWPIError(const wpi::Twine& errorMessage, Error::Code code,
                           const wpi::Twine& contextMessage, std::string_view filename,
                           std::string_view function, int lineNumber) const;
  /// Copy another object's error into this one.
  virtual void CloneError(const ErrorBase& rhs) const;
  /// True when the recorded error is fatal.
  virtual bool StatusIsFatal() const;

 protected:
  // Error-setting is logically const in the platform's design, so it is mutable.
  mutable Error m_error;  ///< The object's current error.
};

}  // namespace frc
