"""Tincta: the colour, infrared and proximity sensor at I2C address 0x52, for RobotPy.

Pure Python over RobotPy's own ``wpilib`` and ``hal``, for every season from
2020 on, on the robot and in desktop simulation::

    import wpilib
    from tincta import ColorMatch, Tincta

    sensor = Tincta(wpilib.I2C.Port.kOnboard)
    matcher = ColorMatch()
    matcher.addColorMatch(wpilib.Color(0.6117, 0.2316, 0.1566), "red")
    match = matcher.matchColor(sensor.getColor())
"""

from ._ciecolor import CIEColor
from ._colormatch import ColorMatch
from ._reader import TinctaReader
from ._targets import (
    Target,
    TargetFile,
    TargetFileError,
    checkTargetName,
    loadTargetFile,
    parseTargetFile,
)
from ._tincta import Tincta

__version__ = "0.1.0"

__all__ = [
    "CIEColor",
    "ColorMatch",
    "Target",
    "TargetFile",
    "TargetFileError",
    "Tincta",
    "TinctaReader",
    "checkTargetName",
    "loadTargetFile",
    "parseTargetFile",
]
