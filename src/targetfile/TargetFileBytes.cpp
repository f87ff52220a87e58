#include "TargetFileBytes.h"

#include <cerrno>
#include <cstdint>
#include <fstream>
#include <system_error>

#include "TargetFileFormat.h"

namespace zoven::detail {

namespace {

namespace fs = std::filesystem;

std::string LimitText() { return std::to_string(kMaxTargetFileBytes >> 20) + " MiB"; }

// The words for the errors a read can meet; the system's own texts vary
// between platforms and locales.
struct ErrorWords {
  std::errc error;
  const char* text;
};

constexpr ErrorWords kErrorWords[] = {
    {std::errc::permission_denied, "permission denied"},
    {std::errc::no_such_file_or_directory, "no such file"},
    {std::errc::not_a_directory, "a part of the path is not a directory"},
    {std::errc::filename_too_long, "the path is too long"},
    {std::errc::too_many_symbolic_link_levels, "too many symbolic links"},
    {std::errc::is_a_directory, "is a directory"},
    {std::errc::io_error, "input/output error"},
    {std::errc::not_enough_memory, "out of memory"},
    {std::errc::too_many_files_open, "too many open files"},
    {std::errc::too_many_files_open_in_system, "too many open files"},
};

std::string ErrorText(const std::error_code& error) {
  for (const ErrorWords& words : kErrorWords) {
    if (error == words.error) {
      return words.text;
    }
  }
  return "error " + std::to_string(error.value());
}

struct KindWords {
  fs::file_type type;
  const char* text;
};

constexpr KindWords kKindWords[] = {
    {fs::file_type::directory, "is a directory"},
    {fs::file_type::fifo, "is a FIFO, not a regular file"},
    {fs::file_type::character, "is a device, not a regular file"},
    {fs::file_type::block, "is a device, not a regular file"},
    {fs::file_type::socket, "is a socket, not a regular file"},
};

}  // namespace

std::string KindOf(fs::file_type type) {
  for (const KindWords& words : kKindWords) {
    if (type == words.type) {
      return words.text;
    }
  }
  return "is not a regular file";
}

fs::path PathFromUtf8(const std::string& path) {
#ifdef _WIN32
  // Windows names files in UTF-16; a narrow path would go through the
  // ANSI code page instead.
#if defined(__cpp_char8_t)
  return fs::path(std::u8string(path.begin(), path.end()));
#else
  return fs::u8path(path);
#endif
#else
  return fs::path(path);  // Bytes as they are: POSIX names need not be UTF-8.
#endif
}

std::string Utf8(const fs::path& path) {
#ifdef _WIN32
  const auto text = path.u8string();
  return std::string(text.begin(), text.end());
#else
  return path.string();
#endif
}

std::string ReadTargetFileBytes(const std::string& path, std::string& bytes, bool& existed) {
  bytes.clear();
  existed = false;
  const fs::path file = PathFromUtf8(path);
  std::error_code error;
  const fs::file_status status = fs::status(file, error);
  if (status.type() == fs::file_type::not_found) {
    if (error == std::errc::not_a_directory) {
      existed = true;
      return ErrorText(error);
    }
    std::error_code ignored;
    return fs::is_symlink(fs::symlink_status(file, ignored)) ? "is a symbolic link to a missing file"
                                                             : "no such file";
  }
  existed = true;
  if (error) {
    return ErrorText(error);
  }
  // Refused before opening: opening a FIFO would wait for a writer.
  if (status.type() != fs::file_type::regular) {
    return KindOf(status.type());
  }
  const std::uintmax_t size = fs::file_size(file, error);
  if (error) {
    return ErrorText(error);
  }
  if (size > kMaxTargetFileBytes) {
    return "is " + std::to_string(size) + " bytes, more than the limit of " + LimitText();
  }
  errno = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    // The stream keeps no reason; the C library's errno, where it set one, is it.
    const int why = errno;
    return why != 0 ? ErrorText(std::error_code(why, std::generic_category())) : "cannot be opened";
  }
  // One byte past the limit at most: a file that grows while it is read is
  // refused too.
  char buffer[65536];
  while (bytes.size() <= kMaxTargetFileBytes && in) {
    in.read(buffer, sizeof buffer);
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) {
    return "read error";
  }
  if (bytes.size() > kMaxTargetFileBytes) {
    return "more than the limit of " + LimitText();
  }
  return {};
}

}  // namespace zoven::detail
