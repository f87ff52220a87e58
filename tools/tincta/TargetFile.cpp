#include "TargetFile.h"

#include <filesystem>
#include <new>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "TargetFileBytes.h"

namespace zoven::tool {

namespace {

using Keys = detail::TargetFileKeys;

}  // namespace

std::string CheckTargetName(std::string_view name) { return detail::CheckTargetName(name); }

TargetFileResult ParseTargetFile(std::string_view bytes) {
  // The library's reader, which robot programs load the same files through,
  // so that a file the tool accepts loads on the robot too.
  TargetFileResult result;
  try {
    TargetFile file;
    result.error = detail::ParseTargetFile(bytes, file);
    if (result.error.empty()) {
      result.file = std::move(file);
    }
  } catch (const std::bad_alloc&) {
    result.file.reset();
    result.error = "too large to hold in memory";
  }
  return result;
}

std::string SerializeTargetFile(const TargetFile& file) {
  nlohmann::ordered_json document;
  document[Keys::kThreshold] = file.threshold;
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const Target& target : file.targets) {
    // Name first, for people reading the file.
    nlohmann::ordered_json entry;
    entry[Keys::kName] = target.name;
    entry[Keys::kRed] = target.red;
    entry[Keys::kGreen] = target.green;
    entry[Keys::kBlue] = target.blue;
    if (target.spread) {
      entry[Keys::kSpread] = *target.spread;
    }
    list.push_back(std::move(entry));
  }
  document[Keys::kTargets] = std::move(list);
  return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

FileError ReadWholeFile(const std::string& path, std::string& bytes, bool& existed) {
  bytes.clear();
  existed = true;
  // The tool's own check first, which no file can make wait: the library's
  // reader has only the standard library, which opens a FIFO by waiting for
  // a writer and reads a device as a file.
  if (FileError error = CheckRegularFile(path); !error.empty()) {
    return error;
  }
  FileError error = detail::ReadTargetFileBytes(path, bytes, existed);
  std::error_code ignored;
  if (!existed && std::filesystem::is_symlink(std::filesystem::symlink_status(path, ignored))) {
    error = "is a symbolic link to a missing file";
  }
  return error;
}

}  // namespace zoven::tool
