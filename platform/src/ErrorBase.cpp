/*
 * Keeps the error state of WPILib objects and a process-wide error list. Each ErrorBase holds one
 * Error, overwritten by the Set calls, each of which stamps the seconds since the first timestamp
 * taken. Global errors go into a mutex-guarded deque that holds at most 100 and drops the oldest
 * first. GetGlobalError returns the newest, or a default Error when the list is empty.
 */
#include <frc/ErrorBase.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>

namespace frc {
namespace {

// Seconds since the first error of the process, as a steady clock.
double Now() {
  // A function-local static is set once, at the first call, so the first timestamp ever taken is
  // 0.0.
  static const auto start = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The process-wide errors, oldest first, at most this many.
constexpr std::size_t kMaxGlobalErrors = 100;

struct GlobalErrors {
  std::mutex mutex;
  std::deque<Error> errors;
};

GlobalErrors& Globals() {
  // Never destroyed: objects in static storage may set errors during exit.
  static GlobalErrors* const globals = new GlobalErrors;
  return *globals;
}

void AddGlobal(Error error) {
  GlobalErrors& globals = Globals();
  std::lock_guard<std::mutex> lock(globals.mutex);
  // Checked before the push so the deque never grows past kMaxGlobalErrors: the 101st error evicts
  // the first.
  if (globals.errors.size() == kMaxGlobalErrors) {
    globals.errors.pop_front();
  }
  globals.errors.push_back(std::move(error));
}

}  // namespace

Error::Error(Code code, const wpi::Twine& contextMessage, wpi::StringRef filename,
             wpi::StringRef function, int lineNumber, const ErrorBase* originatingObject) {
  Set(code, contextMessage, filename, function, lineNumber, originatingObject);
}

// Orders by code alone, so two errors with equal codes compare equivalent whatever their messages.
bool Error::operator<(const Error& rhs) const { return m_code < rhs.m_code; }

Error::Code Error::GetCode() const { return m_code; }
std::string Error::GetMessage() const { return m_message; }
std::string Error::GetFilename() const { return m_filename; }
std::string Error::GetFunction() const { return m_function; }
int Error::GetLineNumber() const { return m_lineNumber; }
const ErrorBase* Error::GetOriginatingObject() const { return m_originatingObject; }
double Error::GetTimestamp() const { return m_timestamp; }

void Error::Clear() { *this = Error(); }

void Error::Set(Code code, const wpi::Twine& contextMessage, wpi::StringRef filename,
                wpi::StringRef function, int lineNumber, const ErrorBase* originatingObject) {
  m_code = code;
  m_message = contextMessage.str();
  m_filename = filename.str();
  m_function = function.str();
  m_lineNumber = lineNumber;
  m_originatingObject = originatingObject;
  m_timestamp = Now();
}

ErrorBase::ErrorBase() = default;

Error& ErrorBase::GetError() { return m_error; }

const Error& ErrorBase::GetError() const { return m_error; }

// m_error can be written from const methods, as every setter here does.
void ErrorBase::ClearError() const { m_error.Clear(); }

void ErrorBase::SetErrnoError(const wpi::Twine& contextMessage, wpi::StringRef filename,
                              wpi::StringRef function, int lineNumber) const {
  // errno is copied first, since building the message could change it. With errno 0, the stored
  // code is -1 and the message is the context, ": ", then "unknown error".
  const int code = errno;
  const std::string reason =
      code == 0 ? std::string("unknown error") : std::generic_category().message(code);
  m_error.Set(code == 0 ? -1 : code, contextMessage.str() + ": " + reason, filename, function,
              lineNumber, this);
}

void ErrorBase::SetImaqError(int success, const wpi::Twine& contextMessage,
                             wpi::StringRef filename, wpi::StringRef function,
                             int lineNumber) const {
  // The vision library returns a positive value on success.
  if (success <= 0) {
    m_error.Set(success, contextMessage, filename, function, lineNumber, this);
  }
}

void ErrorBase::SetError(Error::Code code, const wpi::Twine& contextMessage,
                         wpi::StringRef filename, wpi::StringRef function,
                         int lineNumber) const {
  // A zero code is not an error, so the previous error stays in place.
  if (code != 0) {
    m_error.Set(code, contextMessage, filename, function, lineNumber, this);
  }
}

void ErrorBase::SetErrorRange(Error::Code code, int32_t minRange, int32_t maxRange,
                              int32_t requestedValue, const wpi::Twine& contextMessage,
                              wpi::StringRef filename, wpi::StringRef function,
                              int lineNumber) const {
  if (code != 0) {
    // With context "Bad channel", range 0..7 and 9 requested, the message reads "Bad channel,
    // minimum 0, maximum 7, requested 9".
    m_error.Set(code,
                contextMessage.str() + ", minimum " + std::to_string(minRange) + ", maximum " +
                    std::to_string(maxRange) + ", requested " + std::to_string(requestedValue),
                filename, function, lineNumber, this);
  }
}

void ErrorBase::SetWPIError(const wpi::Twine& errorMessage, Error::Code code,
                            const wpi::Twine& contextMessage, wpi::StringRef filename,
                            wpi::StringRef function, int lineNumber) const {
  // Unlike SetError, this stores even a zero code.
  m_error.Set(code, errorMessage.str() + ": " + contextMessage.str(), filename, function,
              lineNumber, this);
}

void ErrorBase::CloneError(const ErrorBase& rhs) const {
  // A copy takes rhs's originating-object pointer as well, so it still names rhs.
  if (&rhs != this) {
    m_error = rhs.m_error;
  }
}

// Only negative codes are fatal; zero and positive codes are not.
bool ErrorBase::StatusIsFatal() const { return m_error.GetCode() < 0; }

void ErrorBase::SetGlobalError(Error::Code code, const wpi::Twine& contextMessage,
                               wpi::StringRef filename, wpi::StringRef function,
                               int lineNumber) {
  if (code != 0) {
    AddGlobal(Error(code, contextMessage, filename, function, lineNumber, nullptr));
  }
}

void ErrorBase::SetGlobalWPIError(const wpi::Twine& errorMessage,
                                  const wpi::Twine& contextMessage, wpi::StringRef filename,
                                  wpi::StringRef function, int lineNumber) {
  // The code is always -1 here; there is no code parameter.
  AddGlobal(Error(-1, errorMessage.str() + ": " + contextMessage.str(), filename, function,
                  lineNumber, nullptr));
}

Error ErrorBase::GetGlobalError() {
  GlobalErrors& globals = Globals();
  std::lock_guard<std::mutex> lock(globals.mutex);
  // Returns a copy taken under the lock, so later errors do not change it.
  return globals.errors.empty() ? Error() : globals.errors.back();
}

std::vector<Error> ErrorBase::GetGlobalErrors() {
  GlobalErrors& globals = Globals();
  std::lock_guard<std::mutex> lock(globals.mutex);
  // Copies oldest first, so the returned vector does not change with later errors.
  return {globals.errors.begin(), globals.errors.end()};
}

void ErrorBase::ClearGlobalErrors() {
  GlobalErrors& globals = Globals();
  std::lock_guard<std::mutex> lock(globals.mutex);
  globals.errors.clear();
}

}  // namespace frc
