#pragma once

// Runs the built tincta program as a child process and collects what it did.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace zoven::tool::testing {

struct ToolRun {
  int exitCode = -1;  ///< The exit status; -1 when killed by a signal.
  int signal = 0;     ///< The signal that ended it, 0 when it exited.
  std::string out;
  std::string err;
};

/// A running tincta, its stdout and stderr on pipes (not terminals, as in a
/// script). Waits are on what the program writes, never on the clock.
class ToolProcess {
 public:
  struct Options {
    std::string stdoutPath;      ///< Standard output to this file instead of a pipe.
    bool ignoreSigpipe = false;  ///< Start with SIGPIPE ignored, as some shells and services do.
  };
  explicit ToolProcess(const std::vector<std::string>& args) : ToolProcess(args, Options{}) {}
  ToolProcess(const std::vector<std::string>& args, const Options& options);
  ~ToolProcess();
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;

  /// Read its output until stdout (or stderr) holds text; false when the
  /// program closed that stream first.
  bool WaitForOut(const std::string& text);
  bool WaitForErr(const std::string& text);
  /// Read its output until stdout holds count complete lines.
  bool WaitForOutLines(std::size_t count);
  /// Send it a signal.
  void Signal(int signal);
  /// Stop reading its standard output, as `head` does once it has its lines.
  void CloseOut();
  /// Read everything it writes, wait for it to end, and say what it did.
  ToolRun Finish();

 private:
  bool WaitFor(const int& fd, const std::function<bool()>& done);
  bool ReadSome();  // One poll round over the open pipes; false when both are closed.

  pid_t m_pid = -1;
  int m_outFd = -1;
  int m_errFd = -1;
  ToolRun m_run;
};

/// Run tincta with args to its end.
ToolRun RunTool(const std::vector<std::string>& args);

/// The lines of text, without their line ends; a last line without one is
/// kept and flagged through complete.
std::vector<std::string> Lines(const std::string& text, bool* complete = nullptr);

/// A message as one line again: the tool breaks long ones at spaces to fit
/// the terminal.
std::string Unwrapped(const std::string& text);

/// The lines of text that are wider than 80 columns (characters).
std::vector<std::string> WiderThan80(const std::string& text);

/// The bytes of the file at path, or nullopt when there is none.
std::optional<std::string> FileBytes(const std::string& path);

/// A fresh directory, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

}  // namespace zoven::tool::testing
