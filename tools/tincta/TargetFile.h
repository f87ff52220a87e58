#pragma once

// The target file: the colours a team wants named, and the confidence a
// match needs. JSON of the form
//   {"threshold": T, "targets": [{"name": "...", "red": r, "green": g, "blue": b,
//                                  "spread": s}, ...]}
// with T, every component and the optional spread a number in [0, 1], and
// names unique, valid UTF-8 and free of control and formatting characters.
// Files are bounded: at most kMaxFileBytes, nested at most kMaxDepth deep.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zoven::tool {

/// One named target colour, components as frc::Color holds them.
struct Target {
  std::string name;
  double red = 0.0;
  double green = 0.0;
  double blue = 0.0;
  /// How far calibration samples lay from the colour, in the matcher's
  /// distance; none for a target written by hand.
  std::optional<double> spread = std::nullopt;
};

/// The contents of a target file.
struct TargetFile {
  /// ColorMatch's own default, used for a file that calibrate creates.
  static constexpr double kDefaultThreshold = 0.95;

  double threshold = kDefaultThreshold;
  std::vector<Target> targets;

  /// The target called name, or null.
  const Target* Find(std::string_view name) const;
  /// Replace the target of the same name in place, or append it.
  /// Returns true when an existing target was replaced.
  bool AddOrReplace(const Target& target);
};

/// Largest target file read, in bytes (some 180 000 targets).
constexpr std::size_t kMaxFileBytes = 16u << 20;
/// Deepest nesting of arrays and objects accepted; a target file needs 3.
constexpr int kMaxDepth = 32;

/// A parsed file, or why the bytes are not one.
struct TargetFileResult {
  std::optional<TargetFile> file;
  std::string error;  ///< One line, empty when file holds a value.
};

/// Parse and validate the bytes of a target file. Never throws: any input
/// yields either a file or one line saying what is wrong with it. Time and
/// stack are bounded by the size and the depth limit.
TargetFileResult ParseTargetFile(std::string_view bytes);

/// The file's JSON text, indented, ending in a newline. Numbers are written
/// so that they read back to the same doubles.
std::string SerializeTargetFile(const TargetFile& file);

/// Why name cannot name a target ("" when it can).
std::string CheckTargetName(std::string_view name);

/// Outcome of a file-system operation: empty when it worked, else why not.
using FileError = std::string;

/// Read the whole file at path into bytes. existed is false when there is no
/// such file (and then the result is an error too). Only a regular file of
/// at most kMaxFileBytes is read; a FIFO, device or directory is refused
/// without blocking.
FileError ReadWholeFile(const std::string& path, std::string& bytes, bool& existed);

/// The file that writing to path replaces: path itself, or the file a
/// symbolic link at path leads to. A link that leads nowhere is refused
/// (replacing it would silently turn the link into a file), and so is
/// anything that exists but is not a regular file.
FileError ResolveOutputPath(const std::string& path, std::string& resolved);

/// Write contents to path (as ResolveOutputPath gave it) so that readers see
/// either the old file or the whole new one, also after a power cut: a
/// temporary file in the same directory is written and synced, renamed over
/// path, and the directory synced. On failure path is untouched and the
/// temporary removed.
FileError WriteFileAtomically(const std::string& path, std::string_view contents);

/// An exclusive lock on the directory of a target file, so that two tools
/// updating files there take turns: each re-reads the file under the lock.
/// Released on destruction. (Advisory, through flock; none on Windows.)
class DirectoryLock {
 public:
  DirectoryLock() = default;
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  /// Lock the directory that holds path. When another holds it, call
  /// waiting once and wait; a signal ends the wait with an error.
  FileError Acquire(const std::string& path, const std::function<void()>& waiting);

 private:
  int m_fd = -1;
};

}  // namespace zoven::tool
