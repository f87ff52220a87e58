#pragma once

// Reading the target file that the tincta tool's calibrate writes:
//   {"threshold": T, "targets": [{"name": "...", "red": r, "green": g, "blue": b,
//                                  "spread": s}, ...]}
// T, every component and the optional spread are numbers in [0, 1]; names are
// unique, non-empty, valid UTF-8 and free of control and formatting
// characters. Files are bounded: at most kMaxTargetFileBytes, nested at most
// kMaxTargetFileDepth deep. The library's loader and the tool both read
// through here, so a file one accepts the other accepts too.
//
// Internal to the library (not exported); the tool compiles this source too.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>


namespace zoven::detail {

/// Largest target file read, in bytes (some 180 000 targets).
constexpr std::size_t kMaxTargetFileBytes = 16u << 20;
/// Deepest nesting of arrays and objects accepted; a target file needs 3.
constexpr int kMaxTargetFileDepth = 32;

/// One target as the file gives it.
struct TargetEntry {
  std::string name;
  double red = 0.0;
  double green = 0.0;
  double blue = 0.0;
  bool hasSpread = false;
  double spread = 0.0;
};

/// A whole target file.
struct TargetFileContents {
  double threshold = 0.95;
  std::vector<TargetEntry> targets;
};

/// Parse and validate the bytes of a target file into out. Returns "" on
/// success, else one printable line naming the field (out is then
/// unspecified). Never throws but std::bad_alloc; stack and time are bounded
/// by the depth and size limits.
std::string ParseTargetFile(std::string_view bytes, TargetFileContents& out);

/// Why name cannot name a target ("" when it can).
std::string CheckTargetName(std::string_view name);

/// Why text cannot be shown as one line of a terminal or a CSV field (""
/// when it can): valid UTF-8 (shortest forms, no surrogates) without control
/// characters (C0, DEL, C1), line or paragraph separators or invisible
/// format characters (bidi controls, zero-width characters, soft hyphen,
/// byte-order mark and the like).
std::string CheckDisplayText(std::string_view text);

/// text with every byte outside printable ASCII shown as \xNN.
std::string Printable(std::string_view text);

/// Read the whole regular file at path into bytes. Returns "" on success,
/// else why not; existed is false when there is no such file. A FIFO, device
/// or directory is refused without blocking, and so is a file larger than
/// kMaxTargetFileBytes.
std::string ReadTargetFileBytes(const std::string& path, std::string& bytes, bool& existed);

#ifndef _WIN32
/// What a file of this mode is, when it is not a regular file ("is a FIFO,
/// not a regular file"), for errors about paths that must name one.
std::string KindOf(unsigned long mode);
#endif

/// The robot program's deploy folder, as WPILib's
/// frc::filesystem::GetDeployDirectory names it: /home/lvuser/deploy on the
/// robot controller, else src/main/deploy under the working directory.
std::string DeployDirectory();

}  // namespace zoven::detail
