"""The game-piece robot with three sensors, which one I2C port reaches through
a multiplexer (an I2C switch at 0x70): the intake's on its channel 0, the
indexer's on channel 1 and the shooter's on channel 2 (docs/wiring.md shows
the wiring). The multiplexer is on the roboRIO's onboard port (2020 to 2026)
or Systemcore's PORT_0 (2027).

Each sensor has its own reader, as in robot.py; the multiplexer keeps every
transfer on its own sensor's channel, whichever reader's thread makes it.
Results go to the dashboard under "Intake/...", "Indexer/..." and
"Shooter/...". To run it rather than the two-sensor robot, give robot.py
this class in place of GamePieceRobot.
"""

import wpilib

from piece_sensor import PieceSensor
from robot import loadTargets, sensorPorts
from tincta import I2CMux, Tincta

SENSORS = (("Intake", 0), ("Indexer", 1), ("Shooter", 2))
"""The sensors' names and their channels on the multiplexer."""


class MuxGamePieceRobot(wpilib.TimedRobot):
    def __init__(self) -> None:
        super().__init__()
        self.matcher = loadTargets()
        muxPort, _ = sensorPorts()
        self.mux = I2CMux(muxPort)  # at 0x70, its address pins low
        self.sensors = [PieceSensor(name, Tincta(self.mux, channel)) for name, channel in SENSORS]

    def robot_periodic(self) -> None:
        for sensor in self.sensors:
            sensor.update(self.matcher)

    # RobotPy calls robotPeriodic up to 2026 and robot_periodic from 2027.
    robotPeriodic = robot_periodic

    def close(self) -> None:
        """Stop the readers and release the sensors (the simulator's tests call this)."""
        for sensor in getattr(self, "sensors", ()):
            sensor.close()
        self.mux.close()
