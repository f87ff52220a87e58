#pragma once

// Replacing a file so that readers never see half of it, and taking turns
// with other tools on its directory. The tool writes target files this way.

#include <functional>
#include <string>
#include <string_view>

namespace zoven::tool {

/// Outcome of a file-system operation: empty when it worked, else why not.
using FileError = std::string;

/// The file that writing to path replaces: path itself, or the file a
/// symbolic link at path leads to. A link that leads nowhere is refused
/// (replacing it would silently turn the link into a file), and so is
/// anything that exists but is not a regular file.
FileError ResolveOutputPath(const std::string& path, std::string& resolved);

/// Why path names something other than a regular file: "is a FIFO, not a
/// regular file" and the like. "" when it names a regular file, or nothing,
/// or what cannot be opened (the reader that follows says why). Checked on
/// the opened file without blocking, so a FIFO with no writer does not make
/// the tool wait; on Windows a device (CON, NUL) is refused too.
FileError CheckRegularFile(const std::string& path);

/// Write contents to path (as ResolveOutputPath gave it) so that readers see
/// either the old file or the whole new one, also after a power cut: a
/// temporary file in the same directory is written and synced, renamed over
/// path, and the directory synced. On failure path is untouched and the
/// temporary removed.
FileError WriteFileAtomically(const std::string& path, std::string_view contents);

/// An exclusive lock on the directory of a target file, so that two tools
/// updating files there take turns: each re-reads the file under the lock.
/// Released on destruction, on the thread that acquired it. Advisory:
/// flock on the directory on POSIX systems, a named mutex per directory on
/// Windows (which holds among the processes of one login session).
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
#ifdef _WIN32
  void* m_mutex = nullptr;  // The mutex's HANDLE, owned while held.
#else
  int m_fd = -1;
#endif
};

}  // namespace zoven::tool
