#pragma once

// The robot program's deploy folder, as WPILib's
// frc::filesystem::GetDeployDirectory names it.

#include <string>

namespace zoven::detail {

/// Where a program runs, as far as the deploy folder goes.
enum class DeployPlatform {
  kSystemcore,         ///< The 2027 robot controller.
  kRoboRio,            ///< The robot controller up to 2026 (32-bit ARM Linux).
  kSimulation,         ///< A desktop with '/' paths.
  kWindowsSimulation,  ///< A desktop with '\' paths.
};

// A build for a robot controller, whose deploy folder is fixed: it never
// asks for the working directory.
#if defined(__FIRST_SYSTEMCORE__) || defined(__FRC_ROBORIO__) || \
    (defined(__linux__) && defined(__arm__))
#define TINCTA_FIXED_DEPLOY_FOLDER 1
#else
#define TINCTA_FIXED_DEPLOY_FOLDER 0
#endif

/// The platform this library was built for.
constexpr DeployPlatform kThisPlatform =
#if defined(__FIRST_SYSTEMCORE__)
    // Defined by Systemcore's toolchain, as WPILib's build defines it.
    DeployPlatform::kSystemcore;
#elif TINCTA_FIXED_DEPLOY_FOLDER
    DeployPlatform::kRoboRio;
#elif defined(_WIN32)
    DeployPlatform::kWindowsSimulation;
#else
    DeployPlatform::kSimulation;
#endif

/// The deploy folder on platform: the robot controller's fixed folder, where
/// deploy copies files; in simulation src/main/deploy under
/// workingDirectory (the project's folder when GradleRIO starts the
/// simulation), or under "." when that is empty (the working directory has
/// gone; relative names still resolve).
std::string DeployDirectoryOn(DeployPlatform platform, const std::string& workingDirectory);

/// DeployDirectoryOn this platform, in this process's working directory.
std::string DeployDirectory();

/// The path of fileName in DeployDirectory.
std::string DeployedFile(const std::string& fileName);

}  // namespace zoven::detail
