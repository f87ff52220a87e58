#pragma once

// Runs the built tincta program as a child process and collects what it did.

#include <optional>
#include <string>
#include <vector>

namespace zoven::tool::testing {

struct ToolRun {
  int exitCode = -1;  ///< The exit status; -1 when killed by a signal.
  std::string out;
  std::string err;
};

/// Run tincta with args. With interruptAfterMs, send it SIGINT after that
/// many milliseconds, as Ctrl-C would.
ToolRun RunTool(const std::vector<std::string>& args,
                std::optional<int> interruptAfterMs = std::nullopt);

/// The lines of text, without their line ends; a last line without one is
/// kept and flagged through complete.
std::vector<std::string> Lines(const std::string& text, bool* complete = nullptr);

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
