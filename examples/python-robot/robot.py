"""A game-piece robot: two colour sensors, one at the intake and one at the
indexer, each with its own reader: on the roboRIO's onboard and MXP I2C ports
(2020 to 2026), on Systemcore's PORT_0 and PORT_1 (2027).

Every 20 ms each says whether a piece is there and which one, matched against
the targets that ``tincta calibrate`` wrote, deployed with the program
(deploy/targets.json beside this file). Results go to the dashboard under
"Intake/..." and "Indexer/...", and the driver station hears of each change.
"""

from typing import Any, Tuple

import wpilib

from piece_sensor import PieceSensor, driverStation
from tincta import ColorMatch, TargetFileError


def sensorPorts() -> Tuple[Any, Any]:
    """The intake's and the indexer's ports, by what the controller offers."""
    ports = wpilib.I2C.Port
    if hasattr(ports, "PORT_0"):  # Systemcore, 2027
        return ports.PORT_0, ports.PORT_1
    return ports.kOnboard, ports.kMXP


def loadTargets() -> ColorMatch:
    """targets.json from the deploy directory: deploy/ beside robot.py; on the
    robot /home/lvuser/py/deploy, from 2027 /home/systemcore/py/deploy."""
    try:
        return ColorMatch.load_deployed_target_file("targets.json")
    except TargetFileError as e:
        # Pieces are still seen, just not named.
        driverStation("report_error", "reportError")(str(e), False)
        return ColorMatch()


class GamePieceRobot(wpilib.TimedRobot):
    def __init__(self) -> None:
        # Set up in the constructor: WPILib 2027 has no robotInit, and every
        # earlier season builds the robot just before it starts it, as well.
        super().__init__()
        self.matcher = loadTargets()
        intakePort, indexerPort = sensorPorts()
        self.intake = PieceSensor("Intake", intakePort)
        self.indexer = PieceSensor("Indexer", indexerPort)

    def robot_periodic(self) -> None:
        self.intake.update(self.matcher)
        self.indexer.update(self.matcher)

    # RobotPy calls robotPeriodic up to 2026 and robot_periodic from 2027.
    robotPeriodic = robot_periodic

    def close(self) -> None:
        """Stop both readers (the simulator's tests call this; on the robot the program just ends)."""
        for sensor in (getattr(self, "intake", None), getattr(self, "indexer", None)):
            if sensor is not None:
                sensor.close()


if __name__ == "__main__":
    # RobotPy 2020-2023 start a program through its main file; from 2024 the
    # `robotpy` command finds GamePieceRobot itself (2027 has no wpilib.run).
    run = getattr(wpilib, "run", None)
    if run is not None:
        run(GamePieceRobot)
