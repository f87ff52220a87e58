package com.zoven.tincta;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.zoven.standin.Bus;
import com.zoven.standin.Dashboard;
import com.zoven.standin.Reports;
import edu.wpi.first.wpilibj.I2C;
import frc.robot.PieceSensor;
import frc.robot.Robot;
import java.time.Duration;
import java.util.Arrays;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;

// The Java game-piece example on two chip models: pieces seen by proximity
// with hysteresis and named from the deployed targets (the test runs from the
// example's folder, as a GradleRIO simulation does). Each step lets the
// sensor's reader finish two polls after the chip changed, so the reading the
// robot takes holds the change.
class JavaRobotExampleTest extends SensorTestBase {
  private static final Duration kCap = Duration.ofSeconds(30);  // not a wait

  private static void loop(Robot robot, PieceSensor sensor) throws InterruptedException {
    TinctaReader reader = sensor.getReader();
    assertTrue(reader.waitForPolls(reader.getReading().polls + 2, kCap));
    robot.robotPeriodic();
  }

  @Test
  @Timeout(120)  // a cap for a reader that never polls, not a wait
  void namesPiecesOnBothSensorsWithHysteresis() throws InterruptedException {
    Dashboard.clear();
    ChipModel indexerChip = new ChipModel();
    Bus.attach(I2C.Port.kMXP.value, Tincta.kAddress, indexerChip);
    chip.setRawCounts(9000, 3400, 2300, 1800);  // red
    chip.setProximity(100);
    indexerChip.setRawCounts(300, 8000, 3500, 1500);  // green
    indexerChip.setProximity(800);
    try (Robot robot = new Robot()) {
      robot.robotInit();
      assertEquals(Arrays.asList(), Reports.errorTexts(), "the deployed targets load");
      PieceSensor intake = robot.getIntake();
      loop(robot, robot.getIndexer());
      assertEquals("green", Dashboard.get("Indexer/Piece"));

      int[][] steps = {
        {100, 0}, {PieceSensor.kArrivedAbove, 0}, {PieceSensor.kArrivedAbove + 1, 1},
        {400, 1}, {PieceSensor.kGoneBelow, 1}, {PieceSensor.kGoneBelow - 1, 0}, {400, 0},
        {900, 1},
      };
      for (int[] step : steps) {
        chip.setProximity(step[0]);
        loop(robot, intake);
        boolean present = step[1] == 1;
        assertEquals(present, intake.isPiecePresent(), "proximity " + step[0]);
        assertEquals(present ? "red" : "none", Dashboard.get("Intake/Piece"),
            "proximity " + step[0]);
        assertEquals(present, Dashboard.get("Intake/Piece present"));
      }

      indexerChip.setAbsent(true);
      loop(robot, robot.getIndexer());
      assertEquals("no sensor", Dashboard.get("Indexer/Piece"));
      assertEquals(false, Dashboard.get("Indexer/Connected"));
      assertEquals("red", Dashboard.get("Intake/Piece"), "the intake goes on alone");
    }
  }
}
