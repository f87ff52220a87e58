#include "TargetFile.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "Terminal.h"
#include "Text.h"

#ifdef _WIN32
#include <fstream>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zoven::tool {

namespace {

using nlohmann::json;

constexpr const char* kThresholdKey = "threshold";
constexpr const char* kTargetsKey = "targets";
constexpr const char* kComponentKeys[] = {"red", "green", "blue"};

// A JSON value as it appears in the file, shortened for an error line.
std::string Shown(const json& value) {
  constexpr std::size_t kMaxShown = 40;
  std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
  if (text.size() > kMaxShown) {
    text = text.substr(0, kMaxShown) + "...";
  }
  return Printable(text);
}

// A number in [0, 1], or why value is not one.
std::string CheckUnitNumber(const json& value, const std::string& what, double& out) {
  if (value.is_number()) {
    const double number = value.get<double>();
    if (std::isfinite(number) && number >= 0.0 && number <= 1.0) {
      out = number;
      return {};
    }
  }
  return what + " must be a number in [0, 1], got " + Shown(value);
}

using NameIndex = std::unordered_map<std::string, std::size_t>;

std::string ParseTarget(const json& entry, std::size_t index, NameIndex& names, Target& out) {
  const std::string where = "targets[" + std::to_string(index) + "]";
  if (!entry.is_object()) {
    return where + " must be an object with \"name\", \"red\", \"green\" and \"blue\", got " +
           Shown(entry);
  }
  for (const auto& item : entry.items()) {
    const std::string& key = item.key();
    if (key != "name" && key != "red" && key != "green" && key != "blue" && key != "spread") {
      return where + ": unknown key \"" + Printable(key) +
             "\" (expected \"name\", \"red\", \"green\", \"blue\" and \"spread\")";
    }
  }
  const auto name = entry.find("name");
  if (name == entry.end()) {
    return where + ": missing \"name\"";
  }
  if (!name->is_string()) {
    return where + ".name must be a string, got " + Shown(*name);
  }
  out.name = name->get<std::string>();
  if (std::string why = CheckTargetName(out.name); !why.empty()) {
    return where + ".name " + why;
  }
  if (const auto [at, added] = names.emplace(out.name, index); !added) {
    return where + ".name \"" + Printable(out.name) + "\" is already used by targets[" +
           std::to_string(at->second) + "]";
  }
  double* const components[] = {&out.red, &out.green, &out.blue};
  for (std::size_t c = 0; c < 3; ++c) {
    const auto value = entry.find(kComponentKeys[c]);
    if (value == entry.end()) {
      return where + ": missing \"" + kComponentKeys[c] + "\"";
    }
    if (std::string why = CheckUnitNumber(*value, where + "." + kComponentKeys[c], *components[c]);
        !why.empty()) {
      return why;
    }
  }
  if (const auto spread = entry.find("spread"); spread != entry.end()) {
    double value = 0.0;
    if (std::string why = CheckUnitNumber(*spread, where + ".spread", value); !why.empty()) {
      return why;
    }
    out.spread = value;
  }
  return {};
}

std::string ParseDocument(const json& document, TargetFile& file) {
  if (!document.is_object()) {
    return std::string("the top level must be an object with \"threshold\" and \"targets\", got ") +
           Shown(document);
  }
  for (const auto& item : document.items()) {
    if (item.key() != kThresholdKey && item.key() != kTargetsKey) {
      return "unknown key \"" + Printable(item.key()) +
             "\" (expected \"threshold\" and \"targets\")";
    }
  }
  const auto threshold = document.find(kThresholdKey);
  if (threshold == document.end()) {
    return "missing \"threshold\"";
  }
  if (std::string why = CheckUnitNumber(*threshold, "\"threshold\"", file.threshold); !why.empty()) {
    return why;
  }
  const auto targets = document.find(kTargetsKey);
  if (targets == document.end()) {
    return "missing \"targets\"";
  }
  if (!targets->is_array()) {
    return "\"targets\" must be a list, got " + Shown(*targets);
  }
  NameIndex names;
  names.reserve(targets->size());
  file.targets.reserve(targets->size());
  for (std::size_t index = 0; index < targets->size(); ++index) {
    Target target;
    if (std::string why = ParseTarget((*targets)[index], index, names, target); !why.empty()) {
      return why;
    }
    file.targets.push_back(std::move(target));
  }
  return {};
}

// nlohmann's messages start with "[json.exception.parse_error.101] ".
std::string WithoutExceptionTag(const std::string& what) {
  if (!what.empty() && what.front() == '[') {
    const std::size_t end = what.find("] ");
    if (end != std::string::npos) {
      return what.substr(end + 2);
    }
  }
  return what;
}

// How deep arrays and objects nest in bytes, read as far as the depth
// limit: the parser and everything that walks its tree recurse once per
// level, so deeper input is refused before it is parsed. Outside strings a
// bracket is structure; up to the first syntax error this agrees with the
// parser, which stops there.
bool TooDeep(std::string_view bytes) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : bytes) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) {
        return true;
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

const Target* TargetFile::Find(std::string_view name) const {
  for (const Target& target : targets) {
    if (target.name == name) {
      return &target;
    }
  }
  return nullptr;
}

bool TargetFile::AddOrReplace(const Target& target) {
  for (Target& existing : targets) {
    if (existing.name == target.name) {
      existing = target;
      return true;
    }
  }
  targets.push_back(target);
  return false;
}

std::string CheckTargetName(std::string_view name) {
  if (name.empty()) {
    return "must not be empty";
  }
  // Names are printed raw in text and CSV lines, so each must show as what
  // it is: one line, no invisible characters that make two names look alike.
  if (std::string why = CheckDisplayText(name); !why.empty()) {
    return "\"" + Printable(name) + "\" " + why;
  }
  return {};
}

TargetFileResult ParseTargetFile(std::string_view bytes) {
  TargetFileResult result;
  if (bytes.size() > kMaxFileBytes) {
    result.error = "larger than the limit of " + std::to_string(kMaxFileBytes >> 20) + " MiB";
    return result;
  }
  if (TooDeep(bytes)) {
    result.error = "nested deeper than " + std::to_string(kMaxDepth) +
                   " levels (a target file needs 3)";
    return result;
  }
  try {
    const json document = json::parse(bytes.begin(), bytes.end());
    TargetFile file;
    result.error = ParseDocument(document, file);
    if (result.error.empty()) {
      result.file = std::move(file);
    }
  } catch (const json::exception& e) {  // Syntax, and numbers beyond a double's range.
    result.error = "not valid JSON: " + Printable(WithoutExceptionTag(e.what()));
  } catch (const std::exception& e) {
    result.error = "cannot be read as a target file: " + Printable(WithoutExceptionTag(e.what()));
  }
  return result;
}

std::string SerializeTargetFile(const TargetFile& file) {
  nlohmann::ordered_json document;
  document[kThresholdKey] = file.threshold;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Target& target : file.targets) {
    // Name first, for people reading the file.
    nlohmann::ordered_json entry;
    entry["name"] = target.name;
    entry["red"] = target.red;
    entry["green"] = target.green;
    entry["blue"] = target.blue;
    if (target.spread) {
      entry["spread"] = *target.spread;
    }
    list.push_back(std::move(entry));
  }
  document[kTargetsKey] = std::move(list);
  return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

namespace {

std::string LimitText() { return std::to_string(kMaxFileBytes >> 20) + " MiB"; }

#ifndef _WIN32
std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) {
    return "is a directory";
  }
  if (S_ISFIFO(mode)) {
    return "is a FIFO, not a regular file";
  }
  if (S_ISCHR(mode) || S_ISBLK(mode)) {
    return "is a device, not a regular file";
  }
  if (S_ISSOCK(mode)) {
    return "is a socket, not a regular file";
  }
  return "is not a regular file";
}
#endif

}  // namespace

FileError ReadWholeFile(const std::string& path, std::string& bytes, bool& existed) {
  bytes.clear();
#ifdef _WIN32
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  existed = std::filesystem::exists(status);
  if (!existed) {
    return ec && ec != std::errc::no_such_file_or_directory ? ec.message() : "no such file";
  }
  if (std::filesystem::is_directory(status)) {
    return "is a directory";
  }
  if (!std::filesystem::is_regular_file(status)) {
    return "is not a regular file";
  }
  std::FILE* const stream = std::fopen(path.c_str(), "rb");
  if (stream == nullptr) {
    return ErrnoText(errno);
  }
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0 &&
         bytes.size() <= kMaxFileBytes) {
    bytes.append(buffer, got);
  }
  const bool failed = std::ferror(stream) != 0;
  std::fclose(stream);
#else
  // Non-blocking, so that opening a FIFO with no writer returns at once.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  existed = fd >= 0 || errno != ENOENT;
  if (fd < 0) {
    if (errno == ENOENT) {
      struct stat link {};
      return ::lstat(path.c_str(), &link) == 0 ? "is a symbolic link to a missing file"
                                                 : "no such file";
    }
    return ErrnoText(errno);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    return ErrnoText(error);
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return KindOf(info.st_mode);
  }
  if (static_cast<uint64_t>(info.st_size) > kMaxFileBytes) {
    ::close(fd);
    return "is " + std::to_string(info.st_size) + " bytes, more than the limit of " + LimitText();
  }
  bool failed = false;
  char buffer[65536];
  // Read one byte past the limit at most: a file that grows while it is
  // read is refused too.
  while (bytes.size() <= kMaxFileBytes) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      bytes.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      failed = true;
      break;
    }
  }
  ::close(fd);
#endif
  if (failed) {
    return "read error";
  }
  if (bytes.size() > kMaxFileBytes) {
    return "more than the limit of " + LimitText();
  }
  return {};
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
#ifndef _WIN32
  if (m_fd >= 0) {
    ::close(m_fd);
  }
#endif
}

FileError DirectoryLock::Acquire(const std::string& path, const std::function<void()>& waiting) {
#ifdef _WIN32
  (void)path;
  (void)waiting;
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
