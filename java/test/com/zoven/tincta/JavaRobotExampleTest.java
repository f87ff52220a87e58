package com.zoven.tincta;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import com.zoven.standin.Bus;
import com.zoven.standin.Dashboard;
import com.zoven.standin.Reports;
import frc.robot.PieceSensor;
import frc.robot.MuxRobot;
import frc.robot.Robot;
import frc.robot.SeasonRobot;
import java.time.Duration;
import java.util.Arrays;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.Timeout;

// The Java game-piece example on two chip models: pieces seen by proximity
// with hysteresis and named from the deployed targets (the test runs from the
// example's folder, as a GradleRIO simulation does). Each step lets the
// chip measure again, as a real one keeps doing, until the sensor's reader has
// published a measurement taken after the change, so the reading the robot
// takes holds it.
class JavaRobotExampleTest extends SensorTestBase {
  private static final Duration kCap = Duration.ofSeconds(30);  // not a wait

  private static final long[] kRed = {9000, 3400, 2300, 1800};
  private static final long[] kGreen = {300, 8000, 3500, 1500};
  private static final long[] kYellow = {2100, 6800, 900, 2000};

  // A reader ignores data-ready bits for a chip period after its settings
  // change, so the model measures again at every poll until one counts.
  private static void loop(SeasonRobot robot, PieceSensor sensor, ChipModel chip,
      long[] counts) {
    TinctaReader reader = sensor.getReader();
    final long sequence = reader.getReading().sequence;
    do {
      chip.setRawCounts(counts[0], counts[1], counts[2], counts[3]);
      assertTrue(reader.waitForPolls(reader.getReading().polls + 2, kCap));
    } while (reader.getReading().sequence == sequence);
    robot.robotPeriodic();
  }

  private static void loopAfterPolls(Robot robot, PieceSensor sensor) {
    TinctaReader reader = sensor.getReader();
    assertTrue(reader.waitForPolls(reader.getReading().polls + 2, kCap));
    robot.robotPeriodic();
  }

  @Test
  @Timeout(120)  // a cap for a reader that never polls, not a wait
  void namesPiecesOnBothSensorsWithHysteresis() throws InterruptedException {
    Dashboard.clear();
    ChipModel indexerChip = new ChipModel();
    // The example's ports are the season's own names for ports 0 and 1.
    assertEquals(kPort, Robot.kIntakePort);
    assertEquals(Ports.kPort1, Robot.kIndexerPort);
    Bus.attach(Robot.kIndexerPort.value, Tincta.kAddress, indexerChip);
    chip.setProximity(100);  // red counts
    indexerChip.setProximity(800);  // green counts
    try (Robot robot = new Robot()) {
      assertEquals(Arrays.asList(), Reports.errorTexts(), "the deployed targets load");
      PieceSensor intake = robot.getIntake();
      loop(robot, robot.getIndexer(), indexerChip, kGreen);
      assertEquals("green", Dashboard.get("Indexer/Piece"));

      int[][] steps = {
        {100, 0}, {PieceSensor.kArrivedAbove, 0}, {PieceSensor.kArrivedAbove + 1, 1},
        {400, 1}, {PieceSensor.kGoneBelow, 1}, {PieceSensor.kGoneBelow - 1, 0}, {400, 0},
        {900, 1},
      };
      for (int[] step : steps) {
        chip.setProximity(step[0]);
        loop(robot, intake, chip, kRed);
        boolean present = step[1] == 1;
        assertEquals(present, intake.isPiecePresent(), "proximity " + step[0]);
        assertEquals(present ? "red" : "none", Dashboard.get("Intake/Piece"),
            "proximity " + step[0]);
        assertEquals(present, Dashboard.get("Intake/Piece present"));
      }

      indexerChip.setAbsent(true);
      loopAfterPolls(robot, robot.getIndexer());
      assertEquals("no sensor", Dashboard.get("Indexer/Piece"));
      assertEquals(false, Dashboard.get("Indexer/Connected"));
      assertEquals("red", Dashboard.get("Intake/Piece"), "the intake goes on alone");
    }
  }

  // The three-sensor variant: each sensor behind the multiplexer names its own
  // piece, and a power glitch of the multiplexer changes none of them.
  @Test
  @Timeout(120)  // a cap for a reader that never polls, not a wait
  void namesPiecesOnThreeSensorsBehindAMultiplexer() {
    Dashboard.clear();
    assertEquals(kPort, MuxRobot.kMuxPort);
    SwitchModel sw = new SwitchModel(MuxRobot.kMuxPort.value);
    long[][] counts = {kRed, kGreen, kYellow};
    String[] pieces = {"red", "green", "yellow"};
    ChipModel[] chips = new ChipModel[3];
    for (int i = 0; i < chips.length; i++) {
      chips[i] = new ChipModel();
      chips[i].setProximity(800);
      sw.attach(MuxRobot.kChannels[i], chips[i]);
    }
    try (MuxRobot robot = new MuxRobot()) {
      assertEquals(Arrays.asList(), Reports.errorTexts(), "three sensors found, targets loaded");
      for (int round = 0; round < 2; round++) {
        for (int i = 0; i < chips.length; i++) {
          chips[i].setProximity(800);
          loop(robot, robot.getSensor(MuxRobot.kNames[i]), chips[i], counts[i]);
        }
        for (int i = 0; i < chips.length; i++) {
          assertEquals(pieces[i], Dashboard.get(MuxRobot.kNames[i] + "/Piece"), "round " + round);
          assertEquals(true, Dashboard.get(MuxRobot.kNames[i] + "/Connected"));
        }
        sw.powerGlitch();
      }
      assertEquals(0, sw.conflicts());
    }
  }
}
