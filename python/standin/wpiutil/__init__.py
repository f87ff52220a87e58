"""Test stand-in for RobotPy's ``wpiutil``: ``Color``, which RobotPy 2027
exports from here (``wpilib.Color`` before). Test-only: never shipped."""

import math
import sys
from typing import Any

import zoven_standin as _standin


class Color:
    """``wpilib.Color`` (to 2026) and ``wpiutil.Color`` (2027): three rounded
    and clamped components, read-only."""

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
        if not isinstance(other, _Color):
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
        # WPILib 2024 to 2027 alpha 6: the top of the 1/4096 step.
        rounded = math.ceil(value * 4096) / 4096
    else:
        rounded = (int(value * 4096) + 0.5) * (1.0 / 4096)
    return min(max(rounded, 0.0), 1.0)


# The class stays reachable whichever module offers it in the season chosen.
_Color = Color


def _applySeason(year: int) -> None:
    _standin.offer(sys.modules[__name__], "Color", _Color, year >= 2027)


_applySeason(_standin.season())
