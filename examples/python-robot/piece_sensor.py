"""One colour sensor's view of the game pieces passing it."""

from typing import Any, Callable, Union

import wpilib

from tincta import ColorMatch, Tincta, TinctaReader


def either(owner: Any, *names: str) -> Callable[..., Any]:
    """The first of names that owner has: RobotPy 2027 binds WPILib in
    snake_case (report_warning, put_number), earlier seasons in camelCase."""
    for name in names:
        found = getattr(owner, name, None)
        if found is not None:
            return found
    raise AttributeError("%r has none of %s" % (owner, ", ".join(names)))


def driverStation(snake: str, camel: str) -> Callable[[str, bool], None]:
    """A driver-station report: wpilib.report_warning (snake) from 2027,
    wpilib.reportWarning (camel) from 2022, wpilib.DriverStation's before."""
    found = getattr(wpilib, snake, None) or getattr(wpilib, camel, None)
    return found or getattr(wpilib.DriverStation, camel)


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

    def __init__(self, name: str, sensor: "Union[wpilib.I2C.Port, Tincta]") -> None:
        """A sensor called name (the dashboard's key prefix): on a port, or a
        Tincta already built (one behind a multiplexer, say), which this then
        owns and closes."""
        self.name = name
        self.reader = TinctaReader(sensor)
        self._sensor = sensor if isinstance(sensor, Tincta) else None
        # A short integration and a fast rate: a new colour every 25 ms. The
        # reader keeps these settings across the sensor's resets.
        self.reader.set_gain(Tincta.GainFactor.k6x)
        self.reader.configure_color_sensor(
            Tincta.ColorResolution.k16bit, Tincta.ColorMeasurementRate.k25ms
        )
        self.present = False
        # "waiting" (before the first reading), "none", a target's name,
        # "unknown" (a piece no target matches) or "no sensor".
        self.piece = "waiting"
        dashboard = wpilib.SmartDashboard
        self._putBoolean = either(dashboard, "put_boolean", "putBoolean")
        self._putString = either(dashboard, "put_string", "putString")
        self._putNumber = either(dashboard, "put_number", "putNumber")
        self._warn = driverStation("report_warning", "reportWarning")

    def update(self, matcher: ColorMatch) -> None:
        """Look at the latest reading, publish it, and tell the driver station of a change."""
        reading = self.reader.get_reading()
        confidence = 0.0
        if reading.polls == 0:
            piece = "waiting"
        elif not reading.connected or not reading.has_measurement():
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
                match = matcher.match_color(reading.color)
                piece = match.name if match is not None else "unknown"
                confidence = match.confidence if match is not None else 0.0

        self._putBoolean(self.name + "/Piece present", self.present)
        self._putString(self.name + "/Piece", piece)
        self._putNumber(self.name + "/Confidence", confidence)
        self._putNumber(self.name + "/Proximity", reading.proximity)
        self._putBoolean(self.name + "/Connected", reading.connected)
        if piece != self.piece:
            self.piece = piece
            self._warn(self.name + ": " + piece, False)

    def close(self) -> None:
        """Stop the reader and release the sensor."""
        self.reader.close()
        if self._sensor is not None:
            self._sensor.close()
