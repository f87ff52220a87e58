#include "AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Terminal.h"
#include "Text.h"

#ifdef _WIN32
#include <cstdint>
#include <cwchar>
#include <fstream>
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zoven::tool {

namespace {

#ifdef _WIN32
std::wstring WideFromUtf8(const std::string& text) {
  if (text.empty()) {
    return std::wstring();
  }
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
  if (size > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], size);
  }
  return wide;
}
#else
struct KindWords {
  mode_t format;
  const char* text;
};

constexpr KindWords kKindWords[] = {
    {S_IFDIR, "is a directory"},
    {S_IFIFO, "is a FIFO, not a regular file"},
    {S_IFCHR, "is a device, not a regular file"},
    {S_IFBLK, "is a device, not a regular file"},
    {S_IFSOCK, "is a socket, not a regular file"},
};

// What a file of this mode is, when it is not a regular file.
std::string KindOf(mode_t mode) {
  for (const KindWords& words : kKindWords) {
    if ((mode & S_IFMT) == words.format) {
      return words.text;
    }
  }
  return "is not a regular file";
}
#endif

}  // namespace

FileError CheckRegularFile(const std::string& path) {
#ifdef _WIN32
  // The path as the library's reader takes it, UTF-8.
  const std::wstring wide = WideFromUtf8(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return "is a directory";
  }
  // Devices (CON, NUL, COM1) open as files; reading CON waits for the keyboard.
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return {};
  }
  const DWORD type = GetFileType(file);
  CloseHandle(file);
  return type == FILE_TYPE_DISK ? "" : "is not a regular file";
#else
  // Non-blocking, so that opening a FIFO with no writer returns at once.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    return {};
  }
  struct stat info {};
  const bool known = ::fstat(fd, &info) == 0;
  ::close(fd);
  if (known && !S_ISREG(info.st_mode)) {
    return KindOf(info.st_mode);
  }
  return {};
#endif
}

FileError ResolveOutputPath(const std::string& path, std::string& resolved) {
  resolved = path;
  std::error_code ec;
  const auto linkStatus = std::filesystem::symlink_status(path, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    return ec.message();
  }
  if (std::filesystem::is_symlink(linkStatus)) {
    const auto target = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(target)) {
      return "is a symbolic link to a missing file; not replacing the link (give the path "
             "the link should lead to)";
    }
    // Replace the file the link leads to, not the link.
    const std::filesystem::path canonical = std::filesystem::canonical(path, ec);
    if (ec) {
      return ec.message();
    }
    resolved = canonical.string();
  }
#ifdef _WIN32
  const auto status = std::filesystem::status(resolved, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    return std::filesystem::is_directory(status) ? "is a directory" : "is not a regular file";
  }
#else
  struct stat info {};
  if (::stat(resolved.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return KindOf(info.st_mode);
  }
#endif
  const std::filesystem::path parent = std::filesystem::path(resolved).parent_path();
  if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) {
    return "no such directory " + Printable(parent.string());
  }
  return {};
}

FileError WriteFileAtomically(const std::string& path, std::string_view contents) {
  const std::filesystem::path target(path);
  const std::filesystem::path directory =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
#ifdef _WIN32
  const std::filesystem::path temporary = directory / ".tincta.tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    out.flush();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return "cannot write " + temporary.string();
    }
  }
#else
  // A short name of its own, so that any legal file name can be replaced.
  std::string pattern = (directory / ".tincta-XXXXXX").string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) {
    return "cannot create a file next to it: " + ErrnoText(errno);
  }
  const std::filesystem::path temporary = pattern;
  // Keep the permissions of the file being replaced; a new file gets the
  // usual ones, as the user's umask allows.
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0) {
    (void)::fchmod(fd, existing.st_mode & 07777);
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd, 0666 & ~mask);
  }
  std::string failure;
  std::size_t written = 0;
  while (written < contents.size() && failure.empty()) {
    const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
    if (n < 0) {
      if (errno != EINTR) {
        failure = ErrnoText(errno);
      }
    } else {
      written += static_cast<std::size_t>(n);
    }
  }
  if (failure.empty() && ::fsync(fd) != 0) {
    failure = ErrnoText(errno);
  }
  if (::close(fd) != 0 && failure.empty()) {
    failure = ErrnoText(errno);
  }
  if (!failure.empty()) {
    ::unlink(temporary.c_str());
    return "cannot write " + Printable(temporary.string()) + ": " + failure;
  }
#endif
  std::error_code ec;
  std::filesystem::rename(temporary, target, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return "cannot replace it: " + ec.message();
  }
#ifndef _WIN32
  // The rename lives in the directory; sync it too, or a power cut can undo it.
  const int dirFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0 || ::fsync(dirFd) != 0) {
    const int error = errno;
    if (dirFd >= 0) {
      ::close(dirFd);
    }
    return "replaced, but syncing its directory failed: " + ErrnoText(error);
  }
  ::close(dirFd);
#endif
  return {};
}

DirectoryLock::~DirectoryLock() {
#ifdef _WIN32
  if (m_mutex != nullptr) {
    ::ReleaseMutex(static_cast<HANDLE>(m_mutex));
    ::CloseHandle(static_cast<HANDLE>(m_mutex));
  }
#else
  if (m_fd >= 0) {
    ::close(m_fd);
  }
#endif
}

FileError DirectoryLock::Acquire(const std::string& path, const std::function<void()>& waiting) {
#ifdef _WIN32
  // Windows cannot lock a directory, and a lock file would be deployed with
  // the targets; a named mutex per directory serves every process of the
  // session instead. Its name comes from the directory's full path, folded
  // to one case as Windows compares paths.
  const std::filesystem::path target(path);
  std::error_code ec;
  std::filesystem::path directory = std::filesystem::absolute(
      target.has_parent_path() ? target.parent_path() : std::filesystem::path("."), ec);
  if (ec) {
    return "cannot find its directory to lock it: " + ec.message();
  }
  directory = directory.lexically_normal();
  uint64_t hash = 14695981039346656037ull;  // FNV-1a over the UTF-16 path.
  for (wchar_t c : directory.wstring()) {
    if (c >= L'A' && c <= L'Z') {
      c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    if (c == L'/') {
      c = L'\\';
    }
    hash = (hash ^ static_cast<uint64_t>(c)) * 1099511628211ull;
  }
  wchar_t name[64];
  std::swprintf(name, sizeof name / sizeof name[0], L"Local\\zoven-tincta-lock-%016llx",
                static_cast<unsigned long long>(hash));
  const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name);
  if (mutex == nullptr) {
    return "cannot lock its directory (error " + std::to_string(::GetLastError()) + ")";
  }
  DWORD result = ::WaitForSingleObject(mutex, 0);
  if (result == WAIT_TIMEOUT) {
    waiting();
    // In slices, so that an interrupt ends the wait.
    while ((result = ::WaitForSingleObject(mutex, 200)) == WAIT_TIMEOUT) {
      if (Interrupted()) {
        ::CloseHandle(mutex);
        return "interrupted while waiting for the lock";
      }
    }
  }
  // An abandoned mutex is ours now: its holder died, and since files are
  // replaced whole there is nothing half-written to fear.
  if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED) {
    ::CloseHandle(mutex);
    return "cannot lock its directory (error " + std::to_string(::GetLastError()) + ")";
  }
  m_mutex = mutex;
  return {};
#else
  const std::filesystem::path target(path);
  const std::filesystem::path directory =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  m_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (m_fd < 0) {
    return "cannot open its directory to lock it: " + ErrnoText(errno);
  }
  if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
    return {};
  }
  if (errno != EWOULDBLOCK) {
    return "cannot lock its directory: " + ErrnoText(errno);
  }
  waiting();
  while (::flock(m_fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      return "cannot lock its directory: " + ErrnoText(errno);
    }
    if (Interrupted()) {
      return "interrupted while waiting for the lock";
    }
  }
  return {};
#endif
}

}  // namespace zoven::tool
