#pragma once

// Reading a target file's bytes through the standard library, on every
// platform the same way.

#include <filesystem>
#include <string>

namespace zoven::detail {

/// What a file of this type is, when it is not a regular file ("is a FIFO,
/// not a regular file"), for errors about paths that must name one.
std::string KindOf(std::filesystem::file_type type);

/// path, given as UTF-8 (as robot programs and the tool pass it), as the
/// platform names files.
std::filesystem::path PathFromUtf8(const std::string& path);

/// path as UTF-8.
std::string Utf8(const std::filesystem::path& path);

/// Read the whole regular file at path into bytes. Returns "" on success,
/// else why not; existed is false when there is no such file. A FIFO,
/// device or directory is refused before it is opened, and so is a file
/// larger than kMaxTargetFileBytes; one that grows past it while it is read
/// is refused too.
std::string ReadTargetFileBytes(const std::string& path, std::string& bytes, bool& existed);

}  // namespace zoven::detail
