#include "TargetFile.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "Text.h"

#ifdef _WIN32
#include <fstream>
#else
#include <fcntl.h>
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

std::string ParseTarget(const json& entry, std::size_t index, const TargetFile& file, Target& out) {
  const std::string where = "targets[" + std::to_string(index) + "]";
  if (!entry.is_object()) {
    return where + " must be an object with \"name\", \"red\", \"green\" and \"blue\", got " +
           Shown(entry);
  }
  for (const auto& item : entry.items()) {
    const std::string& key = item.key();
    if (key != "name" && key != "red" && key != "green" && key != "blue") {
      return where + ": unknown key \"" + Printable(key) +
             "\" (expected \"name\", \"red\", \"green\" and \"blue\")";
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
  for (std::size_t other = 0; other < file.targets.size(); ++other) {
    if (file.targets[other].name == out.name) {
      return where + ".name \"" + Printable(out.name) + "\" is already used by targets[" +
             std::to_string(other) + "]";
    }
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
  for (std::size_t index = 0; index < targets->size(); ++index) {
    Target target;
    if (std::string why = ParseTarget((*targets)[index], index, file, target); !why.empty()) {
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

// The system's text, lower-cased to read on after "file: " like our own.
std::string ErrnoText(int error) {
  std::string text = std::generic_category().message(error);
  if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
      std::islower(static_cast<unsigned char>(text[1]))) {
    text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  }
  return text;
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
  for (const char c : name) {
    // A control character would break the one-line text and CSV output.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      return "\"" + Printable(name) + "\" must not contain control characters";
    }
  }
  return {};
}

TargetFileResult ParseTargetFile(std::string_view bytes) {
  TargetFileResult result;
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
    list.push_back(std::move(entry));
  }
  document[kTargetsKey] = std::move(list);
  return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

FileError ReadWholeFile(const std::string& path, std::string& bytes, bool& existed) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  existed = std::filesystem::exists(status);
  if (!existed) {
    return ec && ec != std::errc::no_such_file_or_directory ? ec.message() : "no such file";
  }
  if (std::filesystem::is_directory(status)) {
    return "is a directory";
  }
  std::FILE* const stream = std::fopen(path.c_str(), "rb");
  if (stream == nullptr) {
    return ErrnoText(errno);
  }
  bytes.clear();
  char buffer[4096];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) {
    bytes.append(buffer, got);
  }
  const bool failed = std::ferror(stream) != 0;
  std::fclose(stream);
  return failed ? FileError("read error") : FileError();
}

FileError WriteFileAtomically(const std::string& path, std::string_view contents) {
  std::filesystem::path target(path);
  std::error_code linkError;
  if (std::filesystem::is_symlink(target, linkError)) {
    // Replace the file the link points at, not the link.
    const std::filesystem::path resolved = std::filesystem::canonical(target, linkError);
    if (!linkError) {
      target = resolved;
    }
  }
  const std::filesystem::path directory =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  const std::string base = target.filename().string();
#ifdef _WIN32
  const std::filesystem::path temporary = directory / ("." + base + ".tmp");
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
  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = directory / ("." + base + ".tmp" + std::to_string(getpid()) + "-" +
                             std::to_string(attempt));
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno != EEXIST) {
      return "cannot create a file next to it: " + ErrnoText(errno);
    }
  }
  if (fd < 0) {
    return "cannot create a file next to it: too many stale temporary files";
  }
  // Keep the permissions of the file being replaced.
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0) {
    (void)::fchmod(fd, existing.st_mode & 07777);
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
    return "cannot write " + temporary.string() + ": " + failure;
  }
#endif
  std::error_code ec;
  std::filesystem::rename(temporary, target, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return "cannot replace it: " + ec.message();
  }
  return {};
}

}  // namespace zoven::tool
