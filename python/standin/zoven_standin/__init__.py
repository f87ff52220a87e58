"""Controls of the test stand-in for RobotPy's ``wpilib`` and ``hal``.

The stand-in modules ``wpilib`` and ``hal`` beside this package declare only
names RobotPy has, with RobotPy's signatures, for the season chosen with
:func:`useSeason`; everything a test needs beyond them lives here: in-process
I2C devices, observation of transfers, the driver-station reports, the
simulated devices and the dashboard. Test-only: never shipped.
"""

import threading
from typing import Any, Callable, Dict, List, NamedTuple, Optional, Tuple

SEASONS = (2020, 2021, 2022, 2023, 2024, 2025, 2026, 2027)
SNAKE_CASE = 2027
"""The first season whose RobotPy binds WPILib in snake_case (2027 alpha 6 on)."""

_lock = threading.RLock()
_season = 2026


def season() -> int:
    """The RobotPy season the stand-in now imitates."""
    return _season


def useSeason(year: int) -> None:
    """Give ``wpilib`` and ``hal`` the names and behaviour of that season's RobotPy."""
    global _season
    if year not in SEASONS:
        raise ValueError("no season %r" % (year,))
    _season = year
    import hal
    import wpilib
    import wpiutil

    wpiutil._applySeason(year)
    wpilib._applySeason(year)
    hal._applySeason(year)


def offer(owner: Any, name: str, value: Any, wanted: bool) -> None:
    """Give owner the attribute name when wanted, else take it away (used by
    the stand-in modules to declare each season's names only)."""
    if wanted:
        setattr(owner, name, value)
    elif name in vars(owner):
        delattr(owner, name)


def offerSpelled(owner: Any, camel: str, snake: str, value: Any, year: int, since: int = 2020) -> None:
    """value under the season's spelling: camel from since to 2026, snake from 2027."""
    offer(owner, camel, value, since <= year < SNAKE_CASE)
    offer(owner, snake, value, year >= max(since, SNAKE_CASE))


# --- What tests need of the season's names -----------------------------------


def port(index: int) -> Any:
    """The season's ``wpilib.I2C.Port`` of that index: 0 is kOnboard (2020 to
    2026) or PORT_0 (2027), 1 is kMXP or PORT_1."""
    import wpilib

    for member in wpilib.I2C.Port:
        if member.value == index:
            return member
    raise ValueError("no I2C port %r" % (index,))


def colorType() -> Any:
    """The season's colour class: ``wpilib.Color`` to 2026, ``wpiutil.Color`` from 2027."""
    import wpilib
    import wpiutil

    return wpiutil.Color if _season >= SNAKE_CASE else wpilib.Color


def Color(*args: Any, **kwargs: Any) -> Any:
    """A colour of the season's class, built from args as that class builds it."""
    return colorType()(*args, **kwargs)


def robotPeriodic(robot: Any) -> None:
    """Call robot's periodic method under the name the season's TimedRobot calls."""
    if _season >= SNAKE_CASE:
        robot.robot_periodic()
    else:
        robot.robotPeriodic()


# --- I2C ---------------------------------------------------------------------


class Transfer(NamedTuple):
    """One transfer as a channel made it."""

    port: int
    address: int
    read: bool
    register: Optional[int]  # None for a transfer that sends none (writeBulk, readOnly)
    count: int
    data: bytes  # the bytes received (reads) or the bytes sent (writes)
    failed: bool


# Has read(register, count) -> Optional[bytes] and write(register, byte) ->
# bool; a device that takes transfers with no register address (a switch)
# also has writeBulk(data) -> bool and readOnly(count) -> Optional[bytes].
Device = Any

_devices: Dict[Tuple[int, int], Device] = {}
_openFailures: Dict[int, Exception] = {}
_observers: List[Callable[[Transfer], None]] = []


def attach(port: int, address: int, device: Device) -> None:
    """Attach device at (port, address).

    device.read(register, count) returns the bytes, or None for a failed
    transfer; device.write(register, byte) returns True when it failed.
    """
    with _lock:
        _devices[(port, address)] = device


def detach(port: int, address: int) -> None:
    """Remove the device at (port, address), if any."""
    with _lock:
        _devices.pop((port, address), None)


def setOpenFailure(port: int, failure: Optional[Exception]) -> None:
    """Make every channel opened on port from now on raise failure (None: open normally)."""
    with _lock:
        if failure is None:
            _openFailures.pop(port, None)
        else:
            _openFailures[port] = failure


def addObserver(observer: Callable[[Transfer], None]) -> None:
    """Call observer after every transfer on any channel."""
    with _lock:
        _observers.append(observer)


def openChannel(port: int) -> None:
    """Raise the failure set for port, if any (used by the wpilib stand-in)."""
    with _lock:
        failure = _openFailures.get(port)
    if failure is not None:
        raise failure


def busRead(port: int, address: int, register: int, count: int) -> Tuple[bool, bytes]:
    """A read as the platform makes it: (failed, bytes); a failed read gives zeros."""
    with _lock:
        device = _devices.get((port, address))
    received = None if device is None else device.read(register & 0xFF, count)
    failed = received is None or len(received) != count
    data = bytes(count) if failed else bytes(received)
    _notify(Transfer(port, address, True, register & 0xFF, count, data, failed))
    return failed, data


def busWrite(port: int, address: int, register: int, byte: int) -> bool:
    """A one-byte write as the platform makes it; True when it failed."""
    with _lock:
        device = _devices.get((port, address))
    failed = device is None or bool(device.write(register & 0xFF, byte & 0xFF))
    _notify(Transfer(port, address, False, register & 0xFF, 1, bytes([byte & 0xFF]), failed))
    return failed


def busWriteBulk(port: int, address: int, data: bytes) -> bool:
    """A write of data with no register address; True when it failed (a
    device without such writes fails them)."""
    with _lock:
        device = _devices.get((port, address))
    writeBulk = getattr(device, "writeBulk", None)
    failed = writeBulk is None or bool(writeBulk(bytes(data)))
    _notify(Transfer(port, address, False, None, len(data), bytes(data), failed))
    return failed


def busReadOnly(port: int, address: int, count: int) -> Tuple[bool, bytes]:
    """A read with no register address: (failed, bytes); a failed read gives zeros."""
    with _lock:
        device = _devices.get((port, address))
    readOnly = getattr(device, "readOnly", None)
    received = None if readOnly is None else readOnly(count)
    failed = received is None or len(received) != count
    data = bytes(count) if failed else bytes(received)
    _notify(Transfer(port, address, True, None, count, data, failed))
    return failed, data


def _notify(transfer: Transfer) -> None:
    with _lock:
        observers = list(_observers)
    for observer in observers:
        observer(transfer)


# --- Driver station ----------------------------------------------------------


class Report(NamedTuple):
    """One driver-station report."""

    error: bool  # False for a warning
    text: str
    printTrace: bool


_reports: List[Report] = []


def addReport(error: bool, text: str, printTrace: bool) -> None:
    """Keep a report (used by the wpilib stand-in)."""
    with _lock:
        _reports.append(Report(error, text, printTrace))


def reports() -> List[Report]:
    """The reports kept, oldest first."""
    with _lock:
        return list(_reports)


def errorTexts() -> List[str]:
    """The texts of the error reports kept, oldest first."""
    return [r.text for r in reports() if r.error]


# --- Simulated devices -------------------------------------------------------


class SimValue:
    """A simulated value as a simulator sees it."""

    def __init__(self, name: str, direction: Any, value: float) -> None:
        self.name = name
        self.direction = direction  # the flag or direction it was created with
        self.value = value


class _SimDevice:
    def __init__(self, name: str) -> None:
        self.name = name
        self.values: Dict[str, int] = {}
        self.freed = False


_simEnabled = False
_refusedValueName = ""
_nextHandle = 1
_freeCount = 0
_simDevices: Dict[int, _SimDevice] = {}
_simValues: Dict[int, SimValue] = {}


def setSimulation(enabled: bool) -> None:
    """Whether simulated devices are granted; off by default, as on a robot."""
    global _simEnabled
    with _lock:
        _simEnabled = enabled


def refuseValue(name: str) -> None:
    """Create no value of that name from now on ("" refuses none)."""
    global _refusedValueName
    with _lock:
        _refusedValueName = name


def freeCount() -> int:
    """Devices freed since the last reset."""
    with _lock:
        return _freeCount


def deviceNames() -> List[str]:
    """Names of the live devices, in creation order."""
    with _lock:
        return [d.name for d in _simDevices.values() if not d.freed]


def simValues(deviceName: str) -> List[SimValue]:
    """The values of the live device of that name, in creation order."""
    with _lock:
        device = _findDevice(deviceName)
        return [] if device is None else [_simValues[h] for h in device.values.values()]


def setSimValue(deviceName: str, valueName: str, value: float) -> bool:
    """Set a value as a simulator would; False when there is no such value."""
    with _lock:
        device = _findDevice(deviceName)
        handle = None if device is None else device.values.get(valueName)
        if handle is None:
            return False
        _simValues[handle].value = value
        return True


def _findDevice(name: str) -> Optional[_SimDevice]:
    for device in _simDevices.values():
        if not device.freed and device.name == name:
            return device
    return None


def createSimDevice(name: str) -> int:
    """A new device's handle, 0 when none is granted or the name is taken (used by hal)."""
    global _nextHandle
    with _lock:
        if not _simEnabled or _findDevice(name) is not None:
            return 0
        handle = _nextHandle
        _nextHandle += 1
        _simDevices[handle] = _SimDevice(name)
        return handle


def freeSimDevice(handle: int) -> None:
    """Free a device and its values (used by hal)."""
    global _freeCount
    with _lock:
        device = _simDevices.get(handle)
        if device is None or device.freed:
            return
        device.freed = True
        _freeCount += 1
        for valueHandle in device.values.values():
            _simValues.pop(valueHandle, None)


def createSimDouble(deviceHandle: int, name: str, direction: Any, initial: float) -> int:
    """A new value's handle, 0 for a bad device, a duplicate or a refused name (used by hal)."""
    global _nextHandle
    with _lock:
        device = _simDevices.get(deviceHandle)
        if device is None or device.freed or name in device.values or name == _refusedValueName:
            return 0
        handle = _nextHandle
        _nextHandle += 1
        device.values[name] = handle
        _simValues[handle] = SimValue(name, direction, initial)
        return handle


def simDouble(handle: int) -> float:
    """The value behind handle; 0.0 for an unknown one (used by hal)."""
    with _lock:
        value = _simValues.get(handle)
        return 0.0 if value is None else float(value.value)


# --- Dashboard and deploy directory -------------------------------------------

_dashboard: Dict[str, Any] = {}
_deployDirectory: Optional[str] = None


def putDashboard(key: str, value: Any) -> bool:
    """Store a dashboard value (used by the wpilib stand-in)."""
    with _lock:
        _dashboard[key] = value
        return True


def dashboard(key: str) -> Any:
    """The value last published under key, or None."""
    with _lock:
        return _dashboard.get(key)


def setDeployDirectory(path: Optional[str]) -> None:
    """What ``wpilib.getDeployDirectory()`` gives (None: RobotPy's own rule)."""
    global _deployDirectory
    _deployDirectory = path


def deployDirectory() -> Optional[str]:
    """The deploy directory set for tests, if any."""
    return _deployDirectory


def reset() -> None:
    """Forget devices, observers, reports, simulated devices and the dashboard."""
    global _simEnabled, _refusedValueName, _freeCount, _deployDirectory
    with _lock:
        _devices.clear()
        _openFailures.clear()
        _observers.clear()
        _reports.clear()
        _simEnabled = False
        _refusedValueName = ""
        _freeCount = 0
        _simDevices.clear()
        _simValues.clear()
        _dashboard.clear()
        _deployDirectory = None
