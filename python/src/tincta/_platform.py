"""The few RobotPy names the library uses, bridged across seasons.

RobotPy's API moved between seasons in three places that matter here:

- the driver-station report is ``wpilib.DriverStation.reportError(error,
  printTrace)`` in 2020 and 2021, and the module-level
  ``wpilib.reportError(error, printTrace=False)`` from 2022;
- ``hal.SimDevice.createDouble`` takes ``(name, readonly, initialValue)`` in
  2020 and ``(name, direction, initialValue)`` from 2021, when
  ``hal.SimDevice.Direction`` appeared;
- ``wpilib.Color`` also binds ``Color(int, int, int)`` (0-255) from 2024,
  which wins over ``Color(float, float, float)`` when all three arguments are
  Python ints, so every colour is built from floats.

Each helper looks the name up when it is called, so one wheel serves every
season.
"""

import os
import sys
from typing import Any, Optional

import hal
import wpilib


def component(value: float) -> float:
    """A colour component as the library hands it to ``wpilib.Color``.

    Clamped into [-1, 2], a NaN becoming -1, so that the platform's rounding
    never meets a NaN or an integer overflow; ``wpilib.Color`` then clamps the
    result into [0, 1].
    """
    value = float(value)
    if not value >= -1.0:  # below the span, or NaN
        return -1.0
    return 2.0 if value > 2.0 else value


def makeColor(red: float, green: float, blue: float) -> "wpilib.Color":
    """``wpilib.Color`` from three components, always as floats."""
    return wpilib.Color(component(red), component(green), component(blue))


def reportError(text: str) -> None:
    """Send an error to the driver station, without a stack trace."""
    _report("reportError", text)


def reportWarning(text: str) -> None:
    """Send a warning to the driver station, without a stack trace."""
    _report("reportWarning", text)


def _report(name: str, text: str) -> None:
    report = getattr(wpilib, name, None)  # 2022 on
    if report is None:
        report = getattr(wpilib.DriverStation, name)  # 2020 and 2021
    report(text, False)


def createInputDouble(device: Any, name: str) -> Any:
    """A double value on device that a simulator sets, starting at 0.0."""
    direction = getattr(hal.SimDevice, "Direction", None)
    if direction is None:
        # 2020: the flag is "readonly"; False lets the simulator write it.
        return device.createDouble(name, False, 0.0)
    return device.createDouble(name, int(direction.kInput), 0.0)


def deployDirectory() -> str:
    """The robot program's deploy directory.

    ``wpilib.getDeployDirectory()`` from 2022; before that RobotPy has no such
    call, and this follows the rule it adopted: the folder ``deploy`` beside
    the program's main file (on the robot ``/home/lvuser/py/deploy``).
    """
    get = getattr(wpilib, "getDeployDirectory", None)
    if get is not None:
        return str(get())
    main = sys.modules.get("__main__")
    mainFile: Optional[str] = getattr(main, "__file__", None)
    if mainFile:
        base = os.path.dirname(os.path.abspath(mainFile))
    elif os.path.isdir("/home/lvuser/py"):
        base = "/home/lvuser/py"
    else:
        base = os.getcwd()
    return os.path.join(base, "deploy")

