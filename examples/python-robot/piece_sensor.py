"""One colour sensor's view of the game pieces passing it."""

from typing import Callable

import wpilib

from tincta import ColorMatch, Tincta, TinctaReader


def driverStation(kind: str) -> Callable[[str, bool], None]:
    """wpilib.reportError or reportWarning from 2022; before that they are
    wpilib.DriverStation's."""
    return getattr(wpilib, kind, None) or getattr(wpilib.DriverStation, kind)


class PieceSensor:
    """Whether a piece is there, from the proximity with hysteresis, and which
    piece, from its colour matched against the deployed targets.

    Its own reader polls the sensor on a thread of its own, so the robot loop
    never waits on the bus.
    """

    # Proximity counts (0 to 2047, higher is closer) at which a piece counts
    # as arrived and as gone. The gap keeps a piece that wobbles at the edge
    # of the range from flickering in and out.
    kArrivedAbove = 500
    kGoneBelow = 300

    def __init__(self, name: str, port: "wpilib.I2C.Port") -> None:
        """A sensor called name (the dashboard's key prefix) on port."""
        self.name = name
        self.reader = TinctaReader(port)
        # A short integration and a fast rate: a new colour every 25 ms. The
        # reader keeps these settings across the sensor's resets.
        self.reader.setGain(Tincta.GainFactor.k6x)
        self.reader.configureColorSensor(
            Tincta.ColorResolution.k16bit, Tincta.ColorMeasurementRate.k25ms
        )
        self.present = False
        # "waiting" (before the first reading), "none", a target's name,
        # "unknown" (a piece no target matches) or "no sensor".
        self.piece = "waiting"

    def update(self, matcher: ColorMatch) -> None:
        """Look at the latest reading, publish it, and tell the driver station of a change."""
        reading = self.reader.getReading()
        confidence = 0.0
        if reading.polls == 0:
            piece = "waiting"
        elif not reading.connected or not reading.hasMeasurement():
            piece = "no sensor"
            self.present = False
        else:
            if self.present:
                self.present = reading.proximity >= self.kGoneBelow
            else:
                self.present = reading.proximity > self.kArrivedAbove
            if not self.present:
                piece = "none"
            else:
                match = matcher.matchColor(reading.color)
                piece = match.name if match is not None else "unknown"
                confidence = match.confidence if match is not None else 0.0

        dashboard = wpilib.SmartDashboard
        dashboard.putBoolean(self.name + "/Piece present", self.present)
        dashboard.putString(self.name + "/Piece", piece)
        dashboard.putNumber(self.name + "/Confidence", confidence)
        dashboard.putNumber(self.name + "/Proximity", reading.proximity)
        dashboard.putBoolean(self.name + "/Connected", reading.connected)
        if piece != self.piece:
            self.piece = piece
            driverStation("reportWarning")(self.name + ": " + piece, False)

    def close(self) -> None:
        """Stop the reader and release the sensor."""
        self.reader.close()
