#pragma once

#include <stdint.h>

#include <vector>

#include <wpi/StringRef.h>
#include <wpi/Twine.h>

#include "frc/Error.h"

namespace frc {

/// Base of objects that keep an error state of their own.
///
/// The virtual functions, their order and the data member are the platform's
/// binary interface: a class derived from this one in a library gets its
/// table of virtual functions from the platform's library.
class ErrorBase {
 public:
  ErrorBase();
  virtual ~ErrorBase() = default;

  /// Copies the error, as the platform's does.
  ErrorBase(const ErrorBase&) = default;
  /// Copies the error, as the platform's does.
  ErrorBase& operator=(const ErrorBase&) = default;
  /// Moves the error.
  ErrorBase(ErrorBase&&) = default;
  /// Moves the error.
  ErrorBase& operator=(ErrorBase&&) = default;

  /// The object's current error.
  virtual Error& GetError();
  /// The object's current error.
  virtual const Error& GetError() const;
  /// Forget the object's error.
  virtual void ClearError() const;
  /// Record an error from errno with a context message.
  virtual void SetErrnoError(const wpi::Twine& contextMessage, wpi::StringRef filename,
                             wpi::StringRef function, int lineNumber) const;
  /// Record an error from the vision library (a result of 0 or less).
  virtual void SetImaqError(int success, const wpi::Twine& contextMessage,
                            wpi::StringRef filename, wpi::StringRef function,
                            int lineNumber) const;
  /// Record an error code with a context message; code 0 records nothing.
  virtual void SetError(Error::Code code, const wpi::Twine& contextMessage,
                        wpi::StringRef filename, wpi::StringRef function,
                        int lineNumber) const;
  /// Record a value that fell outside [minRange, maxRange].
  virtual void SetErrorRange(Error::Code code, int32_t minRange, int32_t maxRange,
                             int32_t requestedValue, const wpi::Twine& contextMessage,
                             wpi::StringRef filename, wpi::StringRef function,
                             int lineNumber) const;
  /// Record one of the platform's own errors by message.
  virtual void SetWPIError(const wpi::Twine& errorMessage, Error::Code code,
                           const wpi::Twine& contextMessage, wpi::StringRef filename,
                           wpi::StringRef function, int lineNumber) const;
  /// Copy another object's error into this one.
  virtual void CloneError(const ErrorBase& rhs) const;
  /// True when the recorded error is fatal (a negative code).
  virtual bool StatusIsFatal() const;

  /// Record an error in the process-wide list.
  static void SetGlobalError(Error::Code code, const wpi::Twine& contextMessage,
                             wpi::StringRef filename, wpi::StringRef function, int lineNumber);
  /// Record one of the platform's own errors in the process-wide list.
  static void SetGlobalWPIError(const wpi::Twine& errorMessage, const wpi::Twine& contextMessage,
                                wpi::StringRef filename, wpi::StringRef function,
                                int lineNumber);
  /// The most recent process-wide error.
  static Error GetGlobalError();
  /// Every process-wide error still kept, oldest first.
  static std::vector<Error> GetGlobalErrors();
  /// Forget the process-wide errors.
  void ClearGlobalErrors();

 protected:
  // Error-setting is logically const in the platform's design, so it is mutable.
  mutable Error m_error;  ///< The object's current error.
};

}  // namespace frc
