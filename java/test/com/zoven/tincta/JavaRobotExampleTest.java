package com.zoven.tincta;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.zoven.standin.Dashboard;
import frc.robot.Robot;
import org.junit.jupiter.api.Test;

// The Java robot example names what it sees and recovers from a reset.
class JavaRobotExampleTest extends SensorTestBase {
  @Test
  void namesColoursAndRecoversFromAReset() {
    Dashboard.clear();
    try (Robot robot = new Robot()) {
      robot.robotInit();
      chip.setRawCounts(9000, 3400, 2300, 1800);
      chip.setProximity(321);
      robot.robotPeriodic();
      assertEquals("red", Dashboard.get("Color"));
      assertEquals(321.0, Dashboard.get("Proximity"));
      assertEquals(true, Dashboard.get("Sensor connected"));

      // A brown-out: the chip's measurements stop until the robot restores it.
      chip.powerOnReset();
      chip.setRawCounts(300, 8000, 3500, 1500);
      robot.robotPeriodic();
      assertEquals("green", Dashboard.get("Color"));
      assertEquals(0x02, chip.register(0x05), "the example's gain (6x) is written again");
      assertEquals(0x40, chip.register(0x04), "and its 16-bit, 25 ms colour rate");

      chip.setAbsent(true);
      robot.robotPeriodic();
      assertEquals("unknown", Dashboard.get("Color"));
      assertEquals(false, Dashboard.get("Sensor connected"));
    }
  }
}
