"""Test stand-in for RobotPy's ``wpilib``: the few names Tincta and its
example use, with RobotPy's signatures for the season that
``zoven_standin.useSeason`` chose: camelCase to 2026, snake_case from 2027.
Test-only: never shipped."""

import enum
import os
import sys
from typing import Any

import wpiutil
import zoven_standin as _standin


class _RoboRioPort(enum.Enum):
    """``wpilib.I2C.Port`` to 2026, a pybind11 enumeration: int() takes it."""

    kOnboard = 0
    kMXP = 1

    def __int__(self) -> int:
        return self.value

    def __index__(self) -> int:
        return self.value


class _SystemcorePort(enum.Enum):
    """``wpilib.I2C.Port`` from 2027 (``wpi::I2C::Port``, an enum class).

    Without int(): whether the bindings' enumerations convert is not known
    from their definitions, so the library must not rely on it.
    """

    PORT_0 = 0
    PORT_1 = 1


class I2C:
    """``wpilib.I2C`` over the stand-in's in-process devices."""

    Port: Any = _RoboRioPort

    def __init__(self, port: Any, deviceAddress: int) -> None:
        if not isinstance(port, I2C.Port) or type(deviceAddress) is not int:
            raise TypeError("I2C(): incompatible constructor arguments")
        _standin.openChannel(port.value)
        self._port = port.value
        self._address = deviceAddress

    def _getPort(self) -> Any:
        return I2C.Port(self._port)

    def _getDeviceAddress(self) -> int:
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

    def _writeBulk(self, data: Any) -> bool:
        """Write the bytes of the buffer data with no register address; True when aborted."""
        view = memoryview(data)
        return _standin.busWriteBulk(self._port, self._address, bytes(view.cast("B")))

    def _readOnly(self, buffer: Any) -> bool:
        """Fill the writable buffer with no register address; True when aborted."""
        view = memoryview(buffer)
        if view.readonly:
            raise TypeError("readOnly(): the buffer must be writable")
        count = view.nbytes
        if count < 1:
            raise ValueError("count must be at least 1")
        failed, received = _standin.busReadOnly(self._port, self._address, count)
        view.cast("B")[:] = received
        return failed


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


def _report_error(error: str, print_trace: bool = False) -> None:
    _standin.addReport(True, str(error), bool(print_trace))


def _report_warning(error: str, print_trace: bool = False) -> None:
    _standin.addReport(False, str(error), bool(print_trace))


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
    def _putString(key: str, value: str) -> bool:
        return _standin.putDashboard(key, str(value))

    @staticmethod
    def _putNumber(key: str, value: float) -> bool:
        return _standin.putDashboard(key, float(value))

    @staticmethod
    def _putBoolean(key: str, value: bool) -> bool:
        return _standin.putDashboard(key, bool(value))


class TimedRobot:
    """``wpilib.TimedRobot``: the overridable methods, under the season's
    names; ``zoven_standin.robotPeriodic`` calls the periodic one as the
    season's RobotPy does."""

    def __init__(self, period: float = 0.02) -> None:
        self._period = period

    def _getPeriod(self) -> float:
        return self._period

    def _overridable(self) -> None:
        pass


# (camelCase to 2026, snake_case from 2027); None: no such name that season.
# RobotPy 2027 has no robotInit: WPILib 2027 dropped it for the constructor.
_ROBOT_METHODS = (
    ("robotInit", None),
    ("robotPeriodic", "robot_periodic"),
    ("disabledInit", "disabled_init"),
    ("disabledPeriodic", "disabled_periodic"),
    ("teleopInit", "teleop_init"),
    ("teleopPeriodic", "teleop_periodic"),
)


def _applySeason(year: int) -> None:
    module = sys.modules[__name__]
    offer, spelled = _standin.offer, _standin.offerSpelled
    offer(module, "Color", wpiutil._Color, year < _standin.SNAKE_CASE)
    I2C.Port = _SystemcorePort if year >= _standin.SNAKE_CASE else _RoboRioPort
    spelled(I2C, "getPort", "get_port", I2C._getPort, year)
    spelled(I2C, "getDeviceAddress", "get_device_address", I2C._getDeviceAddress, year)
    spelled(I2C, "writeBulk", "write_bulk", I2C._writeBulk, year)
    spelled(I2C, "readOnly", "read_only", I2C._readOnly, year)
    # The driver-station reports: DriverStation's static methods in 2020 and
    # 2021, module functions from 2022, renamed with their keyword in 2027.
    camel, snake = 2022 <= year < _standin.SNAKE_CASE, year >= _standin.SNAKE_CASE
    for owner, name, function, wanted in (
        (DriverStation, "reportError", staticmethod(_dsReportError), year <= 2021),
        (DriverStation, "reportWarning", staticmethod(_dsReportWarning), year <= 2021),
        (module, "reportError", _reportError, camel),
        (module, "reportWarning", _reportWarning, camel),
        (module, "report_error", _report_error, snake),
        (module, "report_warning", _report_warning, snake),
    ):
        offer(owner, name, function, wanted)
    spelled(module, "getDeployDirectory", "get_deploy_directory", _getDeployDirectory, year, 2022)
    for camel, kind in (("putString", "string"), ("putNumber", "number"), ("putBoolean", "boolean")):
        method = SmartDashboard.__dict__["_" + camel]
        spelled(SmartDashboard, camel, "put_" + kind, method, year)
    spelled(TimedRobot, "getPeriod", "get_period", TimedRobot._getPeriod, year)
    for camelName, snakeName in _ROBOT_METHODS:
        offer(TimedRobot, camelName, TimedRobot._overridable, year < _standin.SNAKE_CASE)
        if snakeName is not None:
            offer(TimedRobot, snakeName, TimedRobot._overridable, snake)


_applySeason(_standin.season())
