"""Test stand-in for RobotPy's ``wpilib``: the few names Tincta and its
example use, with RobotPy's signatures for the season that
``zoven_standin.useSeason`` chose. Test-only: never shipped."""

import enum
import math
import os
import sys
from typing import Any

import zoven_standin as _standin


class Color:
    """``wpilib.Color``: three rounded and clamped components, read-only."""

    __slots__ = ("_red", "_green", "_blue")

    def __init__(self, *args: Any, **kwargs: Any) -> None:
        if kwargs:
            args = args + tuple(kwargs[k] for k in ("red", "green", "blue") if k in kwargs)
        if not args:
            args = (0.0, 0.0, 0.0)
        if len(args) != 3:
            raise TypeError("Color(): incompatible constructor arguments")
        # From 2024 RobotPy binds Color(int, int, int) too, 0-255, and
        # pybind11 picks it when all three arguments are Python ints.
        if _standin.season() >= 2024 and all(type(a) is int for a in args):
            values = [_roundAndClamp(a / 255.0) for a in args]
        else:
            for a in args:
                if not isinstance(a, (int, float)) or isinstance(a, bool):
                    raise TypeError("Color(): incompatible constructor arguments")
            values = [_roundAndClamp(float(a)) for a in args]
        self._red, self._green, self._blue = values

    @property
    def red(self) -> float:
        return self._red

    @property
    def green(self) -> float:
        return self._green

    @property
    def blue(self) -> float:
        return self._blue

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Color):
            return NotImplemented
        return (self._red, self._green, self._blue) == (other._red, other._green, other._blue)

    def __hash__(self) -> int:
        return hash((self._red, self._green, self._blue))

    def __repr__(self) -> str:
        return "Color(red=%f, green=%f, blue=%f)" % (self._red, self._green, self._blue)


def _roundAndClamp(value: float) -> float:
    if math.isnan(value) or abs(value) >= 524288.0:
        # frc::Color's integer conversion is undefined there; the library
        # must never ask for it.
        raise ValueError("frc::Color cannot round %r" % (value,))
    if _standin.season() >= 2024:
        rounded = math.ceil(value * 4096) / 4096
    else:
        rounded = (int(value * 4096) + 0.5) * (1.0 / 4096)
    return min(max(rounded, 0.0), 1.0)


class I2C:
    """``wpilib.I2C`` over the stand-in's in-process devices."""

    class Port(enum.Enum):
        kOnboard = 0
        kMXP = 1

        def __int__(self) -> int:
            return self.value

        def __index__(self) -> int:
            return self.value

    def __init__(self, port: "I2C.Port", deviceAddress: int) -> None:
        if not isinstance(port, I2C.Port) or type(deviceAddress) is not int:
            raise TypeError("I2C(): incompatible constructor arguments")
        _standin.openChannel(port.value)
        self._port = port.value
        self._address = deviceAddress

    def getPort(self) -> int:
        return self._port

    def getDeviceAddress(self) -> int:
        return self._address

    def read(self, registerAddress: int, data: Any) -> bool:
        """Fill the writable buffer data from registerAddress on; True when aborted."""
        view = memoryview(data)
        if view.readonly:
            raise TypeError("read(): the buffer must be writable")
        count = view.nbytes
        if count < 1:
            raise ValueError("count must be at least 1")
        failed, received = _standin.busRead(self._port, self._address, registerAddress, count)
        view.cast("B")[:] = received
        return failed

    def write(self, registerAddress: int, data: int) -> bool:
        """Write one byte to a register; True when aborted."""
        if type(registerAddress) is not int or type(data) is not int:
            raise TypeError("write(): incompatible function arguments")
        return _standin.busWrite(self._port, self._address, registerAddress, data)


class DriverStation:
    """``wpilib.DriverStation``; its static reports exist in 2020 and 2021 only."""


def _dsReportError(error: str, printTrace: bool) -> None:
    _standin.addReport(True, str(error), bool(printTrace))


def _dsReportWarning(error: str, printTrace: bool) -> None:
    _standin.addReport(False, str(error), bool(printTrace))


def _reportError(error: str, printTrace: bool = False) -> None:
    _standin.addReport(True, str(error), bool(printTrace))


def _reportWarning(error: str, printTrace: bool = False) -> None:
    _standin.addReport(False, str(error), bool(printTrace))


def _getDeployDirectory() -> str:
    configured = _standin.deployDirectory()
    if configured is not None:
        return configured
    main = sys.modules.get("__main__")
    base = os.path.dirname(os.path.abspath(getattr(main, "__file__", "") or "x"))
    return os.path.join(base, "deploy")


class SmartDashboard:
    """``wpilib.SmartDashboard``: what a program publishes, kept for tests."""

    @staticmethod
    def putString(key: str, value: str) -> bool:
        return _standin.putDashboard(key, str(value))

    @staticmethod
    def putNumber(key: str, value: float) -> bool:
        return _standin.putDashboard(key, float(value))

    @staticmethod
    def putBoolean(key: str, value: bool) -> bool:
        return _standin.putDashboard(key, bool(value))


class TimedRobot:
    """``wpilib.TimedRobot``: the overridable methods; tests call them in turn."""

    def __init__(self, period: float = 0.02) -> None:
        self._period = period

    def getPeriod(self) -> float:
        return self._period

    def robotInit(self) -> None:
        pass

    def robotPeriodic(self) -> None:
        pass

    def disabledInit(self) -> None:
        pass

    def disabledPeriodic(self) -> None:
        pass

    def teleopInit(self) -> None:
        pass

    def teleopPeriodic(self) -> None:
        pass


def _applySeason(year: int) -> None:
    module = sys.modules[__name__]
    for name in ("reportError", "reportWarning", "getDeployDirectory"):
        if hasattr(module, name):
            delattr(module, name)
    for name in ("reportError", "reportWarning"):
        if hasattr(DriverStation, name):
            delattr(DriverStation, name)
    if year <= 2021:
        DriverStation.reportError = staticmethod(_dsReportError)  # type: ignore[attr-defined]
        DriverStation.reportWarning = staticmethod(_dsReportWarning)  # type: ignore[attr-defined]
    else:
        module.reportError = _reportError  # type: ignore[attr-defined]
        module.reportWarning = _reportWarning  # type: ignore[attr-defined]
        module.getDeployDirectory = _getDeployDirectory  # type: ignore[attr-defined]


_applySeason(_standin.season())
