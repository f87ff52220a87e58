#pragma once

// The few operating-system services the tool needs beyond standard C++:
// whether a stream is a terminal, a Ctrl-C that ends loops cleanly, and
// standard output that says when it could not be written.

#include <chrono>
#include <cstdio>
#include <streambuf>
#include <string>
#include <string_view>

namespace zoven::tool {

/// True when stream is an interactive terminal.
bool IsTerminal(std::FILE* stream);

/// True when stream is an interactive terminal that understands colour.
bool IsColourTerminal(std::FILE* stream);

/// Route SIGINT (and SIGTERM) to a flag instead of ending the process, so
/// that loops finish their current line and close their output. Blocking
/// calls return early when the signal arrives.
void InstallInterruptHandler();

/// True once an interrupt has arrived.
bool Interrupted();

/// Sleep until deadline, returning early (false) when interrupted.
bool WaitUntil(std::chrono::steady_clock::time_point deadline);

/// Standard output through one buffer that keeps the first write error.
/// Lines collect in the buffer and go out when it fills, on Flush, and at
/// the end; a terminal gets each line at once. After an error nothing more
/// is written.
class OutputBuffer : public std::streambuf {
 public:
  /// Output to file descriptor fd.
  explicit OutputBuffer(int fd);
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  /// Add text; it goes out now when it completes a line on a terminal.
  void Write(std::string_view text);
  /// Send everything buffered; false when a write failed (now or before).
  bool Flush();
  /// errno of the first failed write, 0 when none failed.
  int Error() const { return m_error; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  static constexpr std::size_t kCapacity = 64 * 1024;

  int m_fd;
  bool m_interactive;
  int m_error = 0;
  std::string m_buffer;
};

/// The system's text for errno error, lower-cased to read on after a colon.
std::string ErrnoText(int error);

}  // namespace zoven::tool
