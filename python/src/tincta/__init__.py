"""Tincta: the colour, infrared and proximity sensor at I2C address 0x52, for RobotPy.

Pure Python over RobotPy's own ``wpilib`` and ``hal``, for every season from
2020 on, on the robot and in desktop simulation. Every camelCase name has a
snake_case twin, for RobotPy 2027's style (``get_color`` is ``getColor``)::

    import wpilib
    from tincta import ColorMatch, Tincta

    sensor = Tincta(wpilib.I2C.Port.kOnboard)  # 2027: wpilib.I2C.Port.PORT_0
    matcher = ColorMatch()
    matcher.addColorMatch(wpilib.Color(0.6117, 0.2316, 0.1566), "red")  # 2027: wpiutil.Color
    match = matcher.matchColor(sensor.getColor())  # or match_color(sensor.get_color())
"""

from ._ciecolor import CIEColor
from ._naming import addSnakeCase
from ._colormatch import ColorMatch
from ._mux import I2CMux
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
    "I2CMux",
    "Target",
    "TargetFile",
    "TargetFileError",
    "Tincta",
    "TinctaReader",
    "checkTargetName",
    "loadTargetFile",
    "parseTargetFile",
]
__all__ += addSnakeCase(globals(), __all__)
