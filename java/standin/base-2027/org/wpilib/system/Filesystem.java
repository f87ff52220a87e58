package org.wpilib.system;

import java.io.File;
import org.wpilib.framework.RobotBase;

/**
 * Test stand-in for WPILib 2027's file-system locations: the folder a
 * program starts in, the robot user's home (Systemcore's /home/systemcore),
 * and the folder the deploy fills.
 */
public final class Filesystem {
  private Filesystem() {}

  /** The working directory the program was started in. */
  public static File getLaunchDirectory() {
    return new File(System.getProperty("user.dir")).getAbsoluteFile();
  }

  /** /home/systemcore on the robot, else the launch directory. */
  public static File getOperatingDirectory() {
    return RobotBase.isSimulation() ? getLaunchDirectory() : new File("/home/systemcore");
  }

  /** Where deployed files are: the operating directory's deploy, or src/main/deploy in simulation. */
  public static File getDeployDirectory() {
    return RobotBase.isSimulation()
        ? new File(getOperatingDirectory(),
            "src" + File.separator + "main" + File.separator + "deploy")
        : new File(getOperatingDirectory(), "deploy");
  }
}
