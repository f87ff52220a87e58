// The robot program's deploy folder on every platform, whichever this build
// runs on: the rule is a pure function of the platform and the working
// directory.

#include <string>

#include <gtest/gtest.h>

#include "DeployDirectory.h"

namespace zoven::detail {
namespace {

TEST(DeployDirectoryTest, EachPlatformHasItsFolder) {
  using P = DeployPlatform;
  const struct {
    const char* name;
    DeployPlatform platform;
    std::string workingDirectory;
    std::string folder;
  } cases[] = {
      // The robot controllers: a fixed folder, wherever the program started.
      {"Systemcore", P::kSystemcore, "/home/systemcore", "/home/systemcore/deploy"},
      {"Systemcore, no working directory", P::kSystemcore, "", "/home/systemcore/deploy"},
      {"roboRIO", P::kRoboRio, "/", "/home/lvuser/deploy"},
      {"roboRIO, no working directory", P::kRoboRio, "", "/home/lvuser/deploy"},
      // Simulation: the project's src/main/deploy under the working directory.
      {"simulation", P::kSimulation, "/home/me/robot", "/home/me/robot/src/main/deploy"},
      {"simulation at the root", P::kSimulation, "/", "/src/main/deploy"},
      {"simulation, directory gone", P::kSimulation, "", "./src/main/deploy"},
      {"Windows", P::kWindowsSimulation, "C:\\robot", "C:\\robot\\src\\main\\deploy"},
      {"Windows at a drive's root", P::kWindowsSimulation, "C:\\", "C:\\src\\main\\deploy"},
      {"Windows, '/' at the end", P::kWindowsSimulation, "C:/robot/", "C:/robot/src\\main\\deploy"},
      {"Windows, directory gone", P::kWindowsSimulation, "", ".\\src\\main\\deploy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DeployDirectoryOn(c.platform, c.workingDirectory), c.folder);
  }
}

TEST(DeployDirectoryTest, ThisBuildUsesItsPlatformsRule) {
#if defined(__FIRST_SYSTEMCORE__)
  EXPECT_EQ(kThisPlatform, DeployPlatform::kSystemcore);
#elif defined(__arm__) && defined(__linux__)
  EXPECT_EQ(kThisPlatform, DeployPlatform::kRoboRio);
#elif defined(_WIN32)
  EXPECT_EQ(kThisPlatform, DeployPlatform::kWindowsSimulation);
#else
  EXPECT_EQ(kThisPlatform, DeployPlatform::kSimulation);
#endif
  const std::string folder = DeployDirectory();
  EXPECT_EQ(DeployedFile("targets.json"),
            folder + (kThisPlatform == DeployPlatform::kWindowsSimulation ? "\\" : "/") +
                "targets.json");
}

}  // namespace
}  // namespace zoven::detail
