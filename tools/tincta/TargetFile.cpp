#include "TargetFile.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "TargetFileReader.h"

namespace zoven::tool {

namespace {

constexpr const char* kThresholdKey = "threshold";
constexpr const char* kTargetsKey = "targets";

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

std::string CheckTargetName(std::string_view name) { return detail::CheckTargetName(name); }

TargetFileResult ParseTargetFile(std::string_view bytes) {
  // The library's reader, which robot programs load the same files through,
  // so that a file the tool accepts loads on the robot too.
  TargetFileResult result;
  try {
    detail::TargetFileContents contents;
    result.error = detail::ParseTargetFile(bytes, contents);
    if (!result.error.empty()) {
      return result;
    }
    TargetFile file;
    file.threshold = contents.threshold;
    file.targets.reserve(contents.targets.size());
    for (detail::TargetEntry& entry : contents.targets) {
      Target target;
      target.name = std::move(entry.name);
      target.red = entry.red;
      target.green = entry.green;
      target.blue = entry.blue;
      if (entry.hasSpread) {
        target.spread = entry.spread;
      }
      file.targets.push_back(std::move(target));
    }
    result.file = std::move(file);
  } catch (const std::bad_alloc&) {
    result.file.reset();
    result.error = "too large to hold in memory";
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

FileError ReadWholeFile(const std::string& path, std::string& bytes, bool& existed) {
  return detail::ReadTargetFileBytes(path, bytes, existed);
}

}  // namespace zoven::tool
