"""A game-piece robot: two colour sensors, one on the onboard I2C port (at the
intake) and one on the MXP port (at the indexer), each with its own reader.

Every 20 ms each says whether a piece is there and which one, matched against
the targets that ``tincta calibrate`` wrote, deployed with the program
(deploy/targets.json beside this file). Results go to the dashboard under
"Intake/..." and "Indexer/...", and the driver station hears of each change.
"""

import wpilib

from piece_sensor import PieceSensor, driverStation
from tincta import ColorMatch, TargetFileError


class GamePieceRobot(wpilib.TimedRobot):
    def robotInit(self) -> None:
        # targets.json from the deploy directory: deploy/ beside robot.py,
        # /home/lvuser/py/deploy on the robot.
        try:
            self.matcher = ColorMatch.loadDeployedTargetFile("targets.json")
        except TargetFileError as e:
            # Pieces are still seen, just not named.
            driverStation("reportError")(str(e), False)
            self.matcher = ColorMatch()
        self.intake = PieceSensor("Intake", wpilib.I2C.Port.kOnboard)
        self.indexer = PieceSensor("Indexer", wpilib.I2C.Port.kMXP)

    def robotPeriodic(self) -> None:
        self.intake.update(self.matcher)
        self.indexer.update(self.matcher)

    def close(self) -> None:
        """Stop both readers (the simulator's tests call this; on the robot the program just ends)."""
        for sensor in (getattr(self, "intake", None), getattr(self, "indexer", None)):
            if sensor is not None:
                sensor.close()


if __name__ == "__main__":
    # RobotPy 2020-2023 start a program through its main file; from 2024 the
    # `robotpy` command finds GamePieceRobot itself.
    wpilib.run(GamePieceRobot)  # type: ignore[attr-defined]
