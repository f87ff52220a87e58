#pragma once

#include <stdint.h>

#include <string>

#include <wpi/StringRef.h>
#include <wpi/Twine.h>

namespace frc {

class ErrorBase;

/// An error recorded by an object derived from ErrorBase: a code, a message,
/// where it was raised, by which object and when.
class Error {
 public:
  /// An error number; 0 means no error.
  using Code = int;

  Error() = default;
  /// An error with a code, message, source location and originating object.
  Error(Code code, const wpi::Twine& contextMessage, wpi::StringRef filename,
        wpi::StringRef function, int lineNumber, const ErrorBase* originatingObject);

  /// Orders errors by code.
  bool operator<(const Error& rhs) const;

  /// The error code; 0 means no error.
  Code GetCode() const;
  /// The message given when the error was set.
  std::string GetMessage() const;
  /// The source file that set the error.
  std::string GetFilename() const;
  /// The function that set the error.
  std::string GetFunction() const;
  /// The line that set the error.
  int GetLineNumber() const;
  /// The object that raised the error, if any.
  const ErrorBase* GetOriginatingObject() const;
  /// When the error was set, in seconds of the platform's clock.
  double GetTimestamp() const;
  /// Forget the error.
  void Clear();
  /// Replace the error.
  void Set(Code code, const wpi::Twine& contextMessage, wpi::StringRef filename,
           wpi::StringRef function, int lineNumber, const ErrorBase* originatingObject);

 private:
  Code m_code = 0;
  std::string m_message;
  std::string m_filename;
  std::string m_function;
  int m_lineNumber = 0;
  const ErrorBase* m_originatingObject = nullptr;
  double m_timestamp = 0.0;
};

}  // namespace frc
