#include "DeployDirectory.h"

#include <filesystem>
#include <system_error>

#include "TargetFileBytes.h"

namespace zoven::detail {

namespace {

struct DeployRule {
  DeployPlatform platform;
  const char* fixedFolder;  // Null: under the working directory.
  char separator;
};

constexpr DeployRule kDeployRules[] = {
    {DeployPlatform::kSystemcore, "/home/systemcore/deploy", '/'},
    {DeployPlatform::kRoboRio, "/home/lvuser/deploy", '/'},
    {DeployPlatform::kSimulation, nullptr, '/'},
    {DeployPlatform::kWindowsSimulation, nullptr, '\\'},
};

const DeployRule& RuleFor(DeployPlatform platform) {
  for (const DeployRule& rule : kDeployRules) {
    if (rule.platform == platform) {
      return rule;
    }
  }
  return kDeployRules[2];
}

bool EndsInSeparator(const std::string& directory, char separator) {
  // Windows takes '/' as well as its own.
  return !directory.empty() && (directory.back() == separator || directory.back() == '/');
}

}  // namespace

std::string DeployDirectoryOn(DeployPlatform platform, const std::string& workingDirectory) {
  const DeployRule& rule = RuleFor(platform);
  if (rule.fixedFolder != nullptr) {
    return rule.fixedFolder;
  }
  std::string directory = workingDirectory.empty() ? "." : workingDirectory;
  if (!EndsInSeparator(directory, rule.separator)) {
    directory += rule.separator;  // A root already ends in one.
  }
  const char s = rule.separator;
  return directory + "src" + s + "main" + s + "deploy";
}

std::string DeployDirectory() {
  if (RuleFor(kThisPlatform).fixedFolder != nullptr) {
    return DeployDirectoryOn(kThisPlatform, {});
  }
  // The error_code form: a working directory that has gone gives an error,
  // not an exception.
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  return DeployDirectoryOn(kThisPlatform, error ? std::string() : Utf8(here));
}

std::string DeployedFile(const std::string& fileName) {
  return DeployDirectory() + RuleFor(kThisPlatform).separator + fileName;
}

}  // namespace zoven::detail
