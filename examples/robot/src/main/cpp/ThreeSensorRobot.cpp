/*
 * Three piece sensors share one target matcher; each is configured once in the constructor and
 * updated every loop, left, center, then right.
 */
#include "ThreeSensorRobot.h"

#include <string>
#include <utility>

ThreeSensorRobot::ThreeSensorRobot(std::string deployDirectory)
    : m_matcher(LoadDeployedTargets(deployDirectory)) {
  m_left.Configure();
  m_center.Configure();
  m_right.Configure();
}

void ThreeSensorRobot::RobotPeriodic() {
  m_left.Update(m_matcher);
  m_center.Update(m_matcher);
  m_right.Update(m_matcher);
}
