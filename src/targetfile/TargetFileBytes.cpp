#include "TargetFileBytes.h"

#include <cerrno>
#include <cstddef>
#include <fstream>
#include <ios>

#include "TargetFileFormat.h"

#ifdef _WIN32
#include <string_view>

#include "DisplayText.h"
#endif

namespace zoven::detail {

namespace {

std::string LimitText() { return std::to_string(kMaxTargetFileBytes >> 20) + " MiB"; }

// The words for the errors opening or reading can meet (errno, which the C
// library beneath the stream sets); the system's own texts vary between
// platforms and locales.
struct ErrorWords {
  int error;
  const char* text;
};

constexpr ErrorWords kErrorWords[] = {
    {EACCES, "permission denied"},
    {ENOENT, "no such file"},
    {ENOTDIR, "a part of the path is not a directory"},
    {ENAMETOOLONG, "the path is too long"},
    {ELOOP, "too many symbolic links"},
    {EISDIR, "is a directory"},
    {EIO, "input/output error"},
    {ENOMEM, "out of memory"},
    {EMFILE, "too many open files"},
    {ENFILE, "too many open files"},
};

// error as words.
std::string ErrorText(int error) {
  for (const ErrorWords& words : kErrorWords) {
    if (error == words.error) {
      return words.text;
    }
  }
  return "error " + std::to_string(error);
}

// Why a read failed: a directory, which some systems open, or else a fault
// of the medium.
std::string ReadErrorText(int error) {
  return error == EISDIR ? ErrorText(error) : "read error";
}

#ifdef _WIN32
// Windows names files in UTF-16; a narrow name would go through the ANSI
// code page instead. Bytes that are not UTF-8 become U+FFFD.
std::wstring Utf16(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const Utf8Char c = DecodeUtf8(text, i);
    const uint32_t code = c.length == 0 ? 0xFFFDu : c.code;
    i += c.length == 0 ? 1 : c.length;
    if (code < 0x10000) {
      wide += static_cast<wchar_t>(code);
    } else {
      wide += static_cast<wchar_t>(0xD800 + ((code - 0x10000) >> 10));
      wide += static_cast<wchar_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    }
  }
  return wide;
}
#endif

void OpenBinary(std::ifstream& in, const std::string& path) {
#ifdef _WIN32
  in.open(Utf16(path).c_str(), std::ios::binary);
#else
  in.open(path, std::ios::binary);  // Bytes as they are: POSIX names need not be UTF-8.
#endif
}

// The file's size, or -1 when it cannot be told without reading it (a pipe
// cannot seek); the stream is left at the start.
std::streamoff SizeOf(std::ifstream& in) {
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.fail() ? -1 : static_cast<std::streamoff>(in.tellg());
  in.clear();
  if (size >= 0) {
    in.seekg(0, std::ios::beg);
  }
  return size;
}

}  // namespace

std::string ReadTargetFileBytes(const std::string& path, std::string& bytes, bool& existed) {
  bytes.clear();
  existed = true;
  errno = 0;
  std::ifstream in;
  OpenBinary(in, path);
  if (!in.is_open()) {
    const int why = errno;
    existed = why != ENOENT;
    // The stream keeps no reason; the C library's errno, where it set one, is it.
    return why != 0 ? ErrorText(why) : "cannot be opened";
  }
  const std::streamoff size = SizeOf(in);
  // One byte first: a directory opens, and may report any size, on some
  // systems, and fails only when read.
  errno = 0;
  in.peek();
  if (in.bad()) {
    return ReadErrorText(errno);
  }
  if (size > static_cast<std::streamoff>(kMaxTargetFileBytes)) {
    return "is " + std::to_string(size) + " bytes, more than the limit of " + LimitText();
  }
  // One byte past the limit at most: a file that grows while it is read,
  // or never ends, is refused too.
  char buffer[65536];
  while (bytes.size() <= kMaxTargetFileBytes && in) {
    errno = 0;
    in.read(buffer, sizeof buffer);
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) {
    return ReadErrorText(errno);
  }
  if (bytes.size() > kMaxTargetFileBytes) {
    return "more than the limit of " + LimitText();
  }
  return {};
}

}  // namespace zoven::detail
