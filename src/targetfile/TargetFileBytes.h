#pragma once

// Reading a target file's bytes through the standard library alone, the same
// way on every platform.

#include <string>

namespace zoven::detail {

/// Read the whole file at path (UTF-8, as robot programs and the tool pass
/// it) into bytes. Returns "" on success, else why not; existed is false
/// when there is no such file. At most one byte past kMaxTargetFileBytes is
/// read, so a file larger than the limit, or one that grows past it, or an
/// endless device, is refused.
///
/// The standard library cannot tell a FIFO from a file before it opens it,
/// and opening a FIFO waits for a writer: a FIFO is read as a stream, until
/// its writer closes it or the limit is passed. A device is read as a file.
/// Callers that must not wait check the path first (the tool does).
std::string ReadTargetFileBytes(const std::string& path, std::string& bytes, bool& existed);

}  // namespace zoven::detail
