package edu.wpi.first.wpilibj;

import java.io.File;

/**
 * Test stand-in for wpilibj's file-system locations, present in every
 * season: the folder a program starts in, the robot user's home, and the
 * folder GradleRIO's deploy fills.
 */
public final class Filesystem {
  private Filesystem() {}

  /** The working directory the program was started in. */
  public static File getLaunchDirectory() {
    return new File(System.getProperty("user.dir")).getAbsoluteFile();
  }

  /** /home/lvuser on the robot, else the launch directory. */
  public static File getOperatingDirectory() {
    return RobotBase.isReal() ? new File("/home/lvuser") : getLaunchDirectory();
  }

  /** Where deployed files are: the operating directory's deploy, or src/main/deploy in simulation. */
  public static File getDeployDirectory() {
    return RobotBase.isReal()
        ? new File(getOperatingDirectory(), "deploy")
        : new File(getOperatingDirectory(),
            "src" + File.separator + "main" + File.separator + "deploy");
  }
}
