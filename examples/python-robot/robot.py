"""A game-piece robot: is a piece in the intake, and which one?

"Piece present" comes from the sensor's proximity, with hysteresis so that a
piece at the edge of the range does not flicker in and out. "Which piece"
comes from its colour, matched against the targets in deploy/targets.json
(written by the tincta tool's calibrate command and copied to the robot with
the program). A TinctaReader polls the sensor on a thread of its own, so
robotPeriodic never waits on the I2C bus, and restores the sensor after a
brown-out. The state goes to the dashboard every loop, and to the driver
station whenever it changes.
"""

from typing import Callable, Optional

import wpilib

from tincta import ColorMatch, TargetFileError, Tincta, TinctaReader

# Proximity counts (0-2047, higher is closer): a piece arrives above kEnter
# and leaves below kLeave.
kEnter = 600
kLeave = 400


def driverStation(kind: str) -> Callable[[str, bool], None]:
    """wpilib.reportError or reportWarning from 2022; before that they are
    wpilib.DriverStation's."""
    return getattr(wpilib, kind, None) or getattr(wpilib.DriverStation, kind)


class GamePieceRobot(wpilib.TimedRobot):
    def robotInit(self) -> None:
        self.reader = TinctaReader(wpilib.I2C.Port.kOnboard)
        # Short integration and a faster rate: a new colour every 25 ms.
        self.reader.setGain(Tincta.GainFactor.k6x)
        self.reader.configureColorSensor(
            Tincta.ColorResolution.k16bit, Tincta.ColorMeasurementRate.k25ms
        )
        try:
            self.matcher = ColorMatch.loadDeployedTargetFile("targets.json")
        except TargetFileError as e:
            # Without targets every piece is "unknown"; presence still works.
            driverStation("reportError")(str(e), False)
            self.matcher = ColorMatch()
        self.present = False
        self.piece = "none"
        self.reported: Optional[str] = None

    def robotPeriodic(self) -> None:
        reading = self.reader.getReading()
        fresh = reading.connected and reading.hasMeasurement()
        if not fresh:
            self.present = False
        elif self.present and reading.proximity < kLeave:
            self.present = False
        elif not self.present and reading.proximity > kEnter:
            self.present = True

        confidence = 0.0
        if not reading.connected:
            self.piece = "no sensor"
        elif not self.present:
            self.piece = "none"
        else:
            match = self.matcher.matchColor(reading.color)
            self.piece = match.name if match is not None else "unknown"
            confidence = match.confidence if match is not None else 0.0

        wpilib.SmartDashboard.putBoolean("Piece present", self.present)
        wpilib.SmartDashboard.putString("Piece", self.piece)
        wpilib.SmartDashboard.putNumber("Piece confidence", confidence)
        wpilib.SmartDashboard.putNumber("Proximity", reading.proximity)
        wpilib.SmartDashboard.putBoolean("Colour sensor connected", reading.connected)
        wpilib.SmartDashboard.putNumber("Colour sensor resets", self.reader.getResetCount())

        if self.piece != self.reported:
            driverStation("reportWarning")("Game piece: " + self.piece, False)
            self.reported = self.piece


if __name__ == "__main__":
    # RobotPy 2020-2023 start a program through its main file; from 2024 the
    # `robotpy` command finds GamePieceRobot itself.
    wpilib.run(GamePieceRobot)  # type: ignore[attr-defined]
