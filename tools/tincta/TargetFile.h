#pragma once

// The target file as the tool reads and writes it: the colours a team wants
// named, and the confidence a match needs. Its format, data model and keys
// are the library's (TargetFileFormat.h), which robot programs load it with.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "AtomicFile.h"
#include "TargetFileFormat.h"

namespace zoven::tool {

// The library's data model of the file, which this tool writes and robot
// programs load.
using Target = detail::Target;
using TargetFile = detail::TargetFile;

/// Largest target file read, in bytes (some 180 000 targets).
constexpr std::size_t kMaxFileBytes = detail::kMaxTargetFileBytes;
/// Deepest nesting of arrays and objects accepted; a target file needs 3.
constexpr int kMaxDepth = detail::kMaxTargetFileDepth;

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
/// without blocking (CheckRegularFile, then the library's reader).
FileError ReadWholeFile(const std::string& path, std::string& bytes, bool& existed);

}  // namespace zoven::tool
