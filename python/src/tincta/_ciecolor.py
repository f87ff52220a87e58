"""A colour as CIE XYZ tristimulus values."""

import math
from typing import NamedTuple

import wpilib

from . import _platform
from ._naming import withSnakeCase

# XYZ to linear sRGB for the D65 white point, row by row (red, green, blue).
_XYZ_TO_RGB = (
    3.2404542, -1.5371385, -0.4985314,
    -0.969266, 1.8760108, 0.041556,
    0.0556434, -0.2040259, 1.0572252,
)  # fmt: skip


@withSnakeCase
class CIEColor(NamedTuple):
    """A colour as CIE XYZ tristimulus values, as the sensor measures them.

    :meth:`toRGB` takes 100 as full scale for each of X, Y and Z, but the
    sensor's :meth:`Tincta.getCIEColor` gives counts mapped through a matrix:
    hundreds to hundreds of thousands, so ``getCIEColor().toRGB()`` alone is
    near white for every colour. Scale first: :meth:`relativeTo` given a
    reading of a white surface under the same light, or
    :meth:`scaledToFullScale` without one. An immutable value.
    """

    X: float
    Y: float
    Z: float

    def getX(self) -> float:
        """CIE X."""
        return self.X

    def getY(self) -> float:
        """CIE Y, the luminance."""
        return self.Y

    def getZ(self) -> float:
        """CIE Z."""
        return self.Z

    def relativeTo(self, white: "CIEColor") -> "CIEColor":
        """These values times 100 / white's Y, so that white has Y = 100.

        Unchanged when white's Y is not positive (a dark or failed reading is
        no reference).
        """
        return self._scaled(100.0 / white.Y) if white.Y > 0.0 else self

    def scaledToFullScale(self) -> "CIEColor":
        """These values scaled down so that the largest is 100, when it is above 100."""
        xy = self.X if self.X > self.Y else self.Y
        largest = xy if xy > self.Z else self.Z
        return self._scaled(100.0 / largest) if largest > 100.0 else self

    def _scaled(self, factor: float) -> "CIEColor":
        return CIEColor(self.X * factor, self.Y * factor, self.Z * factor)

    def toRGB(self) -> "wpilib.Color":
        """The sRGB colour (D65 white point) for these values.

        X, Y and Z are scaled by 1/100 and clamped to [0, 1], converted to
        linear sRGB, companded, then rounded and clipped by the season's Color.
        A NaN in X, Y or Z makes every component 0.0, as in the C++ library.
        """
        x = _clampUnit(self.X / 100.0)
        y = _clampUnit(self.Y / 100.0)
        z = _clampUnit(self.Z / 100.0)
        m = _XYZ_TO_RGB
        # Python never fuses a multiply and an add: each product is rounded
        # before the sums, as the C++ library computes them.
        r = (m[0] * x + m[1] * y) + m[2] * z
        g = (m[3] * x + m[4] * y) + m[5] * z
        b = (m[6] * x + m[7] * y) + m[8] * z
        return _platform.makeColor(compand(r), compand(g), compand(b))


def compand(v: float) -> float:
    """The sRGB transfer function: linear below the knee, a 1/2.4 power above it."""
    if v > 0.0031308:
        return 1.055 * math.pow(v, 0.4166666666666667) - 0.055
    return 12.92 * v


def _clampUnit(v: float) -> float:
    # Clamp to [0, 1]; a NaN passes unchanged.
    if v > 1.0:
        return 1.0
    if v < 0.0:
        return 0.0
    return v
