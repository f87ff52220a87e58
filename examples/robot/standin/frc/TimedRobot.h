#pragma once

// For building the example inside this repository only: the part of
// WPILib's frc::TimedRobot that the example uses, in its shape (public
// virtual hooks that the robot loop calls every period). A GradleRIO project
// has the real header and never sees this folder.

#include <chrono>

namespace frc {

class TimedRobot {
 public:
  static constexpr std::chrono::milliseconds kDefaultPeriod{20};

  TimedRobot() = default;
  virtual ~TimedRobot() = default;
  TimedRobot(const TimedRobot&) = delete;
  TimedRobot& operator=(const TimedRobot&) = delete;

  virtual void RobotInit() {}
  virtual void RobotPeriodic() {}
};

}  // namespace frc
