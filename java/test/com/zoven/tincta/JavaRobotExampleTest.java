package com.zoven.tincta;

import static org.junit.jupiter.api.Assertions.assertEquals;

import com.zoven.standin.Dashboard;
import frc.robot.Robot;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;

// The Java robot example names what it sees and recovers from a reset. Its
// reader polls on a thread of its own; the test follows the chip's log. A
// poll's reading is published before the next poll starts, so once two polls
// are logged the first one's reading is there.
class JavaRobotExampleTest extends SensorTestBase {
  static final String kPoll = "read 07 15:";

  @Test
  @Timeout(120)  // a cap for a reader that never polls, not a wait
  void namesColoursAndRecoversFromAReset() throws InterruptedException {
    Dashboard.clear();
    chip.setRawCounts(9000, 3400, 2300, 1800);
    chip.setProximity(321);
    try (Robot robot = new Robot()) {
      robot.robotInit();
      int next = chip.awaitTransfers("write 04: 40", 0, 1);  // the example's colour rate
      next = chip.awaitTransfers(kPoll, next, 2);
      robot.robotPeriodic();
      assertEquals("red", Dashboard.get("Color"));
      assertEquals(321.0, Dashboard.get("Proximity"));
      assertEquals(true, Dashboard.get("Sensor connected"));

      // A brown-out: the chip's measurements stop until the reader restores it.
      int resetAt = chip.transferCount();
      chip.powerOnReset();
      chip.setRawCounts(300, 8000, 3500, 1500);
      next = chip.awaitTransfers("write 05: 02", resetAt, 1);  // the example's gain, again
      chip.awaitTransfers(kPoll, next, 2);
      robot.robotPeriodic();
      assertEquals("green", Dashboard.get("Color"));
      assertEquals(0x40, chip.register(0x04), "its 16-bit, 25 ms colour rate is back");

      chip.setAbsent(true);
      chip.awaitTransfers(kPoll, chip.transferCount(), 2);
      robot.robotPeriodic();
      assertEquals(false, Dashboard.get("Sensor connected"));
      assertEquals("green", Dashboard.get("Color"), "the last good measurement");
    }
  }
}
