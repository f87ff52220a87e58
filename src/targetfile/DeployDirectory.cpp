#include "DeployDirectory.h"

#include <cstddef>
#include <iterator>

// Only desktop simulation asks for the working directory, as WPILib does,
// through std::filesystem::current_path. Its symbols need GLIBCXX_3.4.26,
// which the roboRIO runtime of 2020 to 2022 (GCC 7, 3.4.24) lacks, so a
// robot controller's build never compiles it: its folder is fixed. Desktop
// libraries are built with Debian 12's runtime (they need 3.4.29 already),
// and the Windows DLL carries its runtime.
#if !TINCTA_FIXED_DEPLOY_FOLDER
#include <filesystem>
#include <system_error>
#endif

namespace zoven::detail {

namespace {

struct DeployRule {
  DeployPlatform platform;
  const char* fixedFolder;  // Null: under the working directory.
  char separator;
};

// In the order of DeployPlatform, which indexes it.
constexpr DeployRule kDeployRules[] = {
    {DeployPlatform::kSystemcore, "/home/systemcore/deploy", '/'},
    {DeployPlatform::kRoboRio, "/home/lvuser/deploy", '/'},
    {DeployPlatform::kSimulation, nullptr, '/'},
    {DeployPlatform::kWindowsSimulation, nullptr, '\\'},
};

constexpr bool InPlatformOrder() {
  for (std::size_t i = 0; i < std::size(kDeployRules); ++i) {
    if (static_cast<std::size_t>(kDeployRules[i].platform) != i) {
      return false;
    }
  }
  return true;
}
static_assert(InPlatformOrder());

constexpr const DeployRule& RuleFor(DeployPlatform platform) {
  return kDeployRules[static_cast<std::size_t>(platform)];
}

static_assert((RuleFor(kThisPlatform).fixedFolder != nullptr) == TINCTA_FIXED_DEPLOY_FOLDER,
              "a build asks for the working directory exactly when its folder is not fixed");

bool EndsInSeparator(const std::string& directory, char separator) {
  // Windows takes '/' as well as its own.
  return !directory.empty() && (directory.back() == separator || directory.back() == '/');
}

#if !TINCTA_FIXED_DEPLOY_FOLDER
// The working directory as UTF-8; "" when it has gone (the error_code form
// reports that instead of throwing).
std::string WorkingDirectory() {
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  if (error) {
    return {};
  }
#ifdef _WIN32
  const auto text = here.u8string();  // std::string up to C++17, std::u8string from C++20.
  return std::string(text.begin(), text.end());
#else
  return here.string();
#endif
}
#endif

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
#if TINCTA_FIXED_DEPLOY_FOLDER
  return DeployDirectoryOn(kThisPlatform, {});
#else
  return DeployDirectoryOn(kThisPlatform, WorkingDirectory());
#endif
}

std::string DeployedFile(const std::string& fileName) {
  return DeployDirectory() + RuleFor(kThisPlatform).separator + fileName;
}

}  // namespace zoven::detail
