#pragma once

// The target file: the colours a team wants named, and the confidence a
// match needs. JSON of the form
//   {"threshold": T, "targets": [{"name": "...", "red": r, "green": g, "blue": b,
//                                  "spread": s}, ...]}
// with T, every component and the optional spread a number in [0, 1], and
// names unique, valid UTF-8 and free of control and formatting characters.
// Files are bounded: at most kMaxFileBytes, nested at most kMaxDepth deep.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AtomicFile.h"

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
// Reading is the library's (robot programs load these files too); these
// restate its limits for the tool's messages and tests.

/// A parsed file, or why the bytes are not one.
struct TargetFileResult {
  std::optional<TargetFile> file;
  std::string error;  ///< One line, empty when file holds a value.
};

/// Parse and validate the bytes of a target file, through the library's own
/// reader, which robot programs load the file with. Never throws: any input
/// yields either a file or one line saying what is wrong with it. Time and
/// stack are bounded by the size and the depth limit.
TargetFileResult ParseTargetFile(std::string_view bytes);

/// The file's JSON text, indented, ending in a newline. Numbers are written
/// so that they read back to the same doubles.
std::string SerializeTargetFile(const TargetFile& file);

/// Why name cannot name a target ("" when it can).
std::string CheckTargetName(std::string_view name);

/// Read the whole file at path into bytes. existed is false when there is no
/// such file (and then the result is an error too). Only a regular file of
/// at most kMaxFileBytes is read; a FIFO, device or directory is refused
/// without blocking.
FileError ReadWholeFile(const std::string& path, std::string& bytes, bool& existed);

}  // namespace zoven::tool
