#pragma once

// The target file that the tincta tool's calibrate writes and robot programs
// load:
//   {"threshold": T, "targets": [{"name": "...", "red": r, "green": g, "blue": b,
//                                  "spread": s}, ...]}
// T, every component and the optional spread are numbers in [0, 1]; names are
// unique, non-empty, valid UTF-8 and free of control and formatting
// characters. Files are bounded: at most kMaxTargetFileBytes, nested at most
// kMaxTargetFileDepth deep. The library's loader and the tool both read
// through here, and the tool writes this model with these keys, so a file
// one accepts the other accepts too.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zoven::detail {

/// Largest target file read, in bytes (some 180 000 targets).
constexpr std::size_t kMaxTargetFileBytes = 16u << 20;
/// Deepest nesting of arrays and objects accepted; a target file needs 3.
constexpr int kMaxTargetFileDepth = 32;

/// The file's keys, for its reader and its writer alike.
struct TargetFileKeys {
  static constexpr const char* kThreshold = "threshold";
  static constexpr const char* kTargets = "targets";
  static constexpr const char* kName = "name";
  static constexpr const char* kRed = "red";
  static constexpr const char* kGreen = "green";
  static constexpr const char* kBlue = "blue";
  static constexpr const char* kSpread = "spread";
};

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

/// Parse and validate the bytes of a target file into out. Returns "" on
/// success, else one printable line naming the field (out is then
/// unspecified). A leading UTF-8 byte-order mark is ignored. Never throws
/// but std::bad_alloc; stack and time are bounded by the depth and size
/// limits.
std::string ParseTargetFile(std::string_view bytes, TargetFile& out);

/// Why name cannot name a target ("" when it can).
std::string CheckTargetName(std::string_view name);

}  // namespace zoven::detail
