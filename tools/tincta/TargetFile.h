#pragma once

// The target file: the colours a team wants named, and the confidence a
// match needs. JSON of the form
//   {"threshold": T, "targets": [{"name": "...", "red": r, "green": g, "blue": b}, ...]}
// with T and every component a number in [0, 1] and names unique.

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

/// A parsed file, or why the bytes are not one.
struct TargetFileResult {
  std::optional<TargetFile> file;
  std::string error;  ///< One line, empty when file holds a value.
};

/// Parse and validate the bytes of a target file. Never throws: any input
/// yields either a file or one line saying what is wrong with it.
TargetFileResult ParseTargetFile(std::string_view bytes);

/// The file's JSON text, indented, ending in a newline. Numbers are written
/// so that they read back to the same doubles.
std::string SerializeTargetFile(const TargetFile& file);

/// Why name cannot name a target ("" when it can).
std::string CheckTargetName(std::string_view name);

/// Outcome of a file-system operation: empty when it worked, else why not.
using FileError = std::string;

/// Read the whole file at path into bytes. existed is false when there is no
/// such file (and then the result is an error too).
FileError ReadWholeFile(const std::string& path, std::string& bytes, bool& existed);

/// Write contents to path so that readers see either the old file or the
/// whole new one: a temporary file next to it is written, flushed and then
/// renamed over path. On failure path is untouched and the temporary removed.
FileError WriteFileAtomically(const std::string& path, std::string_view contents);

}  // namespace zoven::tool
