"""The few RobotPy names the library uses, bridged across seasons.

RobotPy's API moved between seasons in these places that matter here:

- the driver-station report is ``wpilib.DriverStation.reportError(error,
  printTrace)`` in 2020 and 2021, the module-level
  ``wpilib.reportError(error, printTrace=False)`` from 2022, and
  ``wpilib.report_error(error, print_trace=False)`` from 2027;
- ``hal.SimDevice.createDouble`` takes ``(name, readonly, initialValue)`` in
  2020 and ``(name, direction, initialValue)`` from 2021, when
  ``hal.SimDevice.Direction`` appeared; from 2027 it is ``create_double``
  and the direction is ``Direction.INPUT``, an enumeration and not an int;
- the colour class is ``wpilib.Color`` to 2026 and ``wpiutil.Color`` from
  2027; it also binds ``Color(int, int, int)`` (0-255) from 2024, which wins
  over ``Color(float, float, float)`` when all three arguments are Python
  ints, so every colour is built from floats;
- the deploy directory is ``wpilib.getDeployDirectory()`` from 2022 and
  ``wpilib.get_deploy_directory()`` from 2027;
- I2C ports are ``wpilib.I2C.Port.kOnboard``/``kMXP`` to 2026 and
  ``PORT_0``/``PORT_1`` from 2027;
- a write with no register address is ``wpilib.I2C.writeBulk(data)`` to
  2026 and ``write_bulk(data)`` from 2027.

Each helper looks the name up when it is called, so one wheel serves every
season.
"""

import os
import sys
from typing import Any, Optional, Tuple

import hal
import wpilib


def _first(owner: Any, *names: str) -> Any:
    # The first of names that owner binds in this season, or None.
    for name in names:
        found = getattr(owner, name, None)
        if found is not None:
            return found
    return None


def colorType() -> Any:
    """The season's colour class: ``wpilib.Color`` to 2026, ``wpiutil.Color`` from 2027."""
    found = getattr(wpilib, "Color", None)
    if found is None:
        import wpiutil

        found = wpiutil.Color
    return found


def isColor(value: Any) -> bool:
    """True when value is of the season's colour class."""
    return isinstance(value, colorType())


def component(value: float) -> float:
    """A colour component as the library hands it to the colour class.

    Clamped into [-1, 2], a NaN becoming -1, so that the platform's rounding
    never meets a NaN or an integer overflow; the colour class then clamps the
    result into [0, 1].
    """
    value = float(value)
    if not value >= -1.0:  # below the span, or NaN
        return -1.0
    return 2.0 if value > 2.0 else value


def makeColor(red: float, green: float, blue: float) -> Any:
    """The season's colour from three components, always as floats."""
    return colorType()(component(red), component(green), component(blue))


def portIndex(port: Any) -> int:
    """The index of a ``wpilib.I2C.Port``: 0 for kOnboard or PORT_0.

    ``.value``, which pybind11's enumerations and Python's ``enum.Enum``
    both have, where int() takes only the former.
    """
    return int(port.value)


def writeBulk(i2c: Any, data: bytes) -> bool:
    """Write data on the channel i2c with no register address; True when aborted."""
    return bool(_first(i2c, "write_bulk", "writeBulk")(data))


def reportError(text: str) -> None:
    """Send an error to the driver station, without a stack trace."""
    _report(("report_error", "reportError"), text)


def reportWarning(text: str) -> None:
    """Send a warning to the driver station, without a stack trace."""
    _report(("report_warning", "reportWarning"), text)


def _report(names: Tuple[str, str], text: str) -> None:
    report = _first(wpilib, *names)  # 2022 on
    if report is None:
        report = getattr(wpilib.DriverStation, names[1])  # 2020 and 2021
    report(text, False)


def createInputDouble(device: Any, name: str) -> Any:
    """A double value on device that a simulator sets, starting at 0.0."""
    create = getattr(device, "create_double", None)
    if create is not None:  # 2027 on
        return create(name, hal.SimDevice.Direction.INPUT, 0.0)
    direction = getattr(hal.SimDevice, "Direction", None)
    if direction is None:
        # 2020: the flag is "readonly"; False lets the simulator write it.
        return device.createDouble(name, False, 0.0)
    return device.createDouble(name, int(direction.kInput), 0.0)


def deployDirectory() -> str:
    """The robot program's deploy directory.

    RobotPy's own from 2022 (``deploy`` beside the main file; on the robot
    ``/home/lvuser/py/deploy``, from 2027 ``/home/systemcore/py/deploy``);
    before that RobotPy has no such call, and this follows the rule it
    adopted, with the roboRIO's ``/home/lvuser/py``.
    """
    get = _first(wpilib, "get_deploy_directory", "getDeployDirectory")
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
