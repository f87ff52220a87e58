"""Test stand-in for RobotPy's ``hal``: ``SimDevice`` and ``SimDouble`` with
the season's ``createDouble`` (``create_double`` from 2027). Test-only: never
shipped."""

import enum
import sys
from typing import Any

import zoven_standin as _standin


class SimValue:
    """``hal.SimValue``: a handle, true when valid."""

    def __init__(self, handle: int) -> None:
        self._handle = handle

    def __bool__(self) -> bool:
        return self._handle != 0


class SimDouble(SimValue):
    """``hal.SimDouble``."""

    def get(self) -> float:
        return _standin.simDouble(self._handle)


class SimDevice:
    """``hal.SimDevice(name, index, channel)``: true when the platform granted it.

    Freed when the object goes, as RobotPy's destructor frees it.
    """

    def __init__(self, name: str, index: int = -1, channel: int = -1) -> None:
        if not isinstance(name, str) or type(index) is not int or type(channel) is not int:
            raise TypeError("SimDevice(): incompatible constructor arguments")
        if index < 0:
            full = name
        elif channel < 0:
            full = "%s[%d]" % (name, index)
        else:
            full = "%s[%d,%d]" % (name, index, channel)
        self._handle = _standin.createSimDevice(full)

    def __bool__(self) -> bool:
        return self._handle != 0

    def __del__(self) -> None:
        if getattr(self, "_handle", 0):
            _standin.freeSimDevice(self._handle)

    def _createDouble(self, name: str, second: Any, initialValue: float) -> SimDouble:
        """createDouble: 2020 (name, readonly: bool, initialValue); 2021 to
        2026 (name, direction: int, initialValue)."""
        if _standin.season() == 2020:
            ok = type(second) is bool
        else:
            ok = type(second) is int
        if not ok or not isinstance(name, str) or not isinstance(initialValue, float):
            raise TypeError("createDouble(): incompatible function arguments")
        return SimDouble(_standin.createSimDouble(self._handle, name, second, initialValue))

    def _create_double(self, name: str, direction: Any, initial_value: float) -> SimDouble:
        """create_double, 2027: (name, direction: SimDevice.Direction, initial_value);
        the direction is wpi::hal::SimDevice::Direction, an enum class, not an int."""
        if (
            not isinstance(direction, _SystemcoreDirection)
            or not isinstance(name, str)
            or not isinstance(initial_value, float)
        ):
            raise TypeError("create_double(): incompatible function arguments")
        return SimDouble(_standin.createSimDouble(self._handle, name, direction, initial_value))


class _Direction(enum.Enum):
    """``hal.SimDevice.Direction``, 2021 to 2026."""

    kInput = 0
    kOutput = 1
    kBidir = 2

    def __int__(self) -> int:
        return self.value

    def __index__(self) -> int:
        return self.value


class _SystemcoreDirection(enum.Enum):
    """``hal.SimDevice.Direction`` from 2027; no int(), as the port."""

    INPUT = 0
    OUTPUT = 1
    BIDIR = 2


def _applySeason(year: int) -> None:
    snake = year >= _standin.SNAKE_CASE
    direction = _SystemcoreDirection if snake else _Direction
    _standin.offer(SimDevice, "Direction", direction, year >= 2021)
    _standin.offer(SimDevice, "createDouble", SimDevice._createDouble, not snake)
    _standin.offer(SimDevice, "create_double", SimDevice._create_double, snake)


_applySeason(_standin.season())
