"""Test stand-in for RobotPy's ``hal``: ``SimDevice`` and ``SimDouble`` with
the season's ``createDouble``. Test-only: never shipped."""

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

    def createDouble(self, name: str, second: Any, initialValue: float) -> SimDouble:
        """2020: (name, readonly: bool, initialValue); 2021 on: (name, direction: int, initialValue)."""
        if _standin.season() == 2020:
            ok = type(second) is bool
        else:
            ok = type(second) is int
        if not ok or not isinstance(name, str) or not isinstance(initialValue, float):
            raise TypeError("createDouble(): incompatible function arguments")
        return SimDouble(_standin.createSimDouble(self._handle, name, second, initialValue))


class _Direction(enum.Enum):
    kInput = 0
    kOutput = 1
    kBidir = 2

    def __int__(self) -> int:
        return self.value

    def __index__(self) -> int:
        return self.value


def _applySeason(year: int) -> None:
    if hasattr(SimDevice, "Direction"):
        delattr(SimDevice, "Direction")
    if year >= 2021:
        SimDevice.Direction = _Direction  # type: ignore[attr-defined]


_applySeason(_standin.season())
