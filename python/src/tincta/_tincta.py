"""The sensor driver."""

import enum
import threading
from typing import Any, Callable, NamedTuple, Optional, Tuple, Union

import hal
import wpilib

from . import _platform
from ._naming import withSnakeCase
from ._ciecolor import CIEColor
from ._mux import I2CMux


class RawColor(NamedTuple):
    """Raw counts of the four light channels.

    0 to 1048575 from the bus (20 bits), 0 to 4294967295 from simulated values.
    """

    red: int
    green: int
    blue: int
    ir: int


class Snapshot(NamedTuple):
    """Proximity and all four light channels from one measurement."""

    color: RawColor
    proximity: int


@withSnakeCase
class StatusSnapshot(NamedTuple):
    """A snapshot with the status byte read in the same transaction."""

    status: int
    """The status byte as read, 0 to 255; 0 in simulation."""
    snapshot: Snapshot

    def resetFlag(self) -> bool:
        """True when the status shows the chip's reset flag."""
        return (self.status & Tincta.kStatusResetFlag) != 0


class _Register(enum.IntEnum):
    """The device's registers, by address.

    Multi-byte values are little-endian and a read of several bytes continues
    through consecutive registers.
    """

    kMainControl = 0x00  #: Enables and modes; written at start-up.
    kProximitySensorLED = 0x01  #: LED pulse frequency OR LED current.
    kProximitySensorPulses = 0x02  #: LED pulses per proximity measurement.
    kProximitySensorRate = 0x03  #: Proximity resolution OR measurement rate.
    kColorSensorRate = 0x04  #: Colour resolution OR measurement rate.
    kColorSensorGain = 0x05  #: Colour gain.
    kDeviceID = 0x06  #: Identity, read-only.
    kMainStatus = 0x07  #: Status bits, read-only; bit 5 is the reset flag.
    kProximityData = 0x08  #: Proximity, 11 bits over 0x08 and 0x09.
    kDataInfrared = 0x0A  #: Infrared, 20 bits over 0x0A to 0x0C; starts the colour block.
    kDataGreen = 0x0D  #: Green, 20 bits over 0x0D to 0x0F.
    kDataBlue = 0x10  #: Blue, 20 bits over 0x10 to 0x12.
    kDataRed = 0x13  #: Red, 20 bits over 0x13 to 0x15.


class _GainFactor(enum.IntEnum):
    """Gain of the colour channels."""

    k1x = 0x00
    k3x = 0x01  #: The default.
    k6x = 0x02
    k9x = 0x03
    k18x = 0x04


class _LEDPulseFrequency(enum.IntEnum):
    """Frequency of the proximity LED's pulses (bits 3-5 of the LED register)."""

    k60kHz = 0x18  #: The default.
    k70kHz = 0x20
    k80kHz = 0x28
    k90kHz = 0x30
    k100kHz = 0x38


class _LEDCurrent(enum.IntEnum):
    """Pulse current of the proximity LED (bits 0-2 of the LED register)."""

    kPulse2mA = 0x00  #: 2.5 mA.
    kPulse5mA = 0x01
    kPulse10mA = 0x02
    kPulse25mA = 0x03
    kPulse50mA = 0x04
    kPulse75mA = 0x05
    kPulse100mA = 0x06  #: The default.
    kPulse125mA = 0x07


class _ProximityResolution(enum.IntEnum):
    """Resolution of the proximity value (bits 3-4 of its rate register)."""

    k8bit = 0x00
    k9bit = 0x08
    k10bit = 0x10
    k11bit = 0x18  #: The default.


class _ProximityMeasurementRate(enum.IntEnum):
    """Time between proximity measurements (bits 0-2 of its rate register)."""

    k6ms = 0x01  #: 6.25 ms.
    k12ms = 0x02  #: 12.5 ms.
    k25ms = 0x03
    k50ms = 0x04  #: The default.
    k100ms = 0x05
    k200ms = 0x06
    k400ms = 0x07


class _ColorResolution(enum.IntEnum):
    """Resolution and integration time of the colour channels (bits 4-6).

    Counts reach 2**bits - 1; more bits take longer.
    """

    k20bit = 0x00  #: 400 ms integration.
    k19bit = 0x10  #: 200 ms integration; the default.
    k18bit = 0x20  #: 100 ms integration.
    k17bit = 0x30  #: 50 ms integration.
    k16bit = 0x40  #: 25 ms integration.
    k13bit = 0x50  #: 3.125 ms integration.


class _ColorMeasurementRate(enum.IntEnum):
    """Time between colour measurements (bits 0-2 of its rate register)."""

    k25ms = 0x00
    k50ms = 0x01
    k100ms = 0x02  #: The default.
    k200ms = 0x03
    k500ms = 0x04
    k1000ms = 0x05
    k2000ms = 0x06


# The enumerations are public as Tincta.GainFactor and so on; their names say so.
for _enumeration in (
    _Register,
    _GainFactor,
    _LEDPulseFrequency,
    _LEDCurrent,
    _ProximityResolution,
    _ProximityMeasurementRate,
    _ColorResolution,
    _ColorMeasurementRate,
):
    _enumeration.__name__ = _enumeration.__name__[1:]
    _enumeration.__qualname__ = "Tincta." + _enumeration.__name__
del _enumeration


@withSnakeCase
class Settings(NamedTuple):
    """The settings the configuration operations write."""

    gain: _GainFactor
    ledFrequency: _LEDPulseFrequency
    ledCurrent: _LEDCurrent
    ledPulses: int
    proximityResolution: _ProximityResolution
    proximityRate: _ProximityMeasurementRate
    colorResolution: _ColorResolution
    colorRate: _ColorMeasurementRate


_DEFAULTS = Settings(
    _GainFactor.k3x,
    _LEDPulseFrequency.k60kHz,
    _LEDCurrent.kPulse100mA,
    32,
    _ProximityResolution.k11bit,
    _ProximityMeasurementRate.k50ms,
    _ColorResolution.k19bit,
    _ColorMeasurementRate.k100ms,
)

# The chip's measurements, as bits: those a setting changes, which the
# background reader holds back for a chip period after the setting changed.
_COLOR_MEASUREMENT = 0x01
_PROXIMITY_MEASUREMENT = 0x02
# A restore starts both again.
_EVERY_MEASUREMENT = _COLOR_MEASUREMENT | _PROXIMITY_MEASUREMENT


class _ConfigGroup(NamedTuple):
    """One setting as the chip holds it, the whole of its description.

    Start-up, restore, the setters, the reader's batches and its retries all
    go through :data:`_CONFIG_GROUPS`.
    """

    name: str
    """What the setting is called in messages and tests."""
    register: int
    """The register written (any of the chip's)."""
    fields: Tuple[str, ...]
    """The fields of :class:`Settings` it holds."""
    encoding: Callable[[Settings], int]
    normalisation: Callable[[Settings], Settings]
    measurements: int
    """The measurements a change of it changes (_COLOR_MEASUREMENT and so on), or 0."""

    def encode(self, s: Settings) -> int:
        """The register's byte for these settings."""
        return self.encoding(s) & 0xFF

    def take(self, source: Settings, into: Settings) -> Settings:
        """into, with this group's fields from source."""
        return into._replace(**{f: getattr(source, f) for f in self.fields})

    def normalise(self, s: Settings) -> Settings:
        """s with this group's fields in the range the chip takes."""
        return self.normalisation(s)

    def same(self, a: Settings, b: Settings) -> bool:
        """True when a and b put the same byte in the register."""
        return self.encode(a) == self.encode(b)


def _unchanged(s: Settings) -> Settings:
    return s


# The settings' registers in the order start-up writes them (after main
# control), as the C++ library's table has them; a batch of settings goes
# out in this order too.
_CONFIG_GROUPS = (
    _ConfigGroup(
        "LED",
        _Register.kProximitySensorLED,
        ("ledFrequency", "ledCurrent"),
        lambda s: s.ledFrequency | s.ledCurrent,
        _unchanged,
        _PROXIMITY_MEASUREMENT,
    ),
    _ConfigGroup(
        "pulses",
        _Register.kProximitySensorPulses,
        ("ledPulses",),
        lambda s: s.ledPulses,
        lambda s: s._replace(ledPulses=max(0, min(int(s.ledPulses), 255))),
        _PROXIMITY_MEASUREMENT,
    ),
    _ConfigGroup(
        "proximity rate",
        _Register.kProximitySensorRate,
        ("proximityResolution", "proximityRate"),
        lambda s: s.proximityResolution | s.proximityRate,
        _unchanged,
        _PROXIMITY_MEASUREMENT,
    ),
    _ConfigGroup(
        "colour rate",
        _Register.kColorSensorRate,
        ("colorResolution", "colorRate"),
        lambda s: s.colorResolution | s.colorRate,
        _unchanged,
        _COLOR_MEASUREMENT,
    ),
    _ConfigGroup(
        "gain", _Register.kColorSensorGain, ("gain",), lambda s: s.gain, _unchanged,
        _COLOR_MEASUREMENT,
    ),
)  # fmt: skip
_LED_GROUP, _PULSES_GROUP, _PROXIMITY_RATE_GROUP, _COLOR_RATE_GROUP, _GAIN_GROUP = _CONFIG_GROUPS


def _normalised(s: Settings) -> Settings:
    """s with every group's fields in range."""
    for group in _CONFIG_GROUPS:
        s = group.normalise(s)
    return s


# The colour block runs infrared, green, blue, red, 3 bytes each. A snapshot's
# read starts at the proximity register, so its 2 proximity bytes come first;
# a status snapshot starts one register earlier, at the status byte.
_COLOR_BLOCK_BYTES = 12
_SNAPSHOT_BYTES = 2 + _COLOR_BLOCK_BYTES
_STATUS_SNAPSHOT_BYTES = 1 + _SNAPSHOT_BYTES
_INFRARED_OFFSET = 0
_GREEN_OFFSET = 3
_BLUE_OFFSET = 6
_RED_OFFSET = 9

_COUNT_LIMIT = 4294967296.0

# Counts to CIE XYZ, row by row (X, Y, Z); columns apply to red, green, blue.
_CMATRIX = (
    0.048112847, 0.289453437, -0.084950826,
    -0.030754752, 0.339680186, -0.071569905,
    -0.093947499, 0.072838494, 0.34024948,
)  # fmt: skip

# By colour rate code; the chip reads the field's three bits and takes the
# code left unnamed (7) as 2000 ms.
_COLOR_PERIODS = (0.025, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 2.0)
_COLOR_BITS = {0x00: 20, 0x10: 19, 0x20: 18, 0x30: 17, 0x40: 16, 0x50: 13}
_GAIN_MULTIPLIERS = {0x00: 1, 0x01: 3, 0x02: 6, 0x03: 9, 0x04: 18}


@withSnakeCase
class Tincta:
    """Driver for the colour, infrared and proximity sensor at I2C address 0x52.

    Pure Python over RobotPy's own ``wpilib.I2C``, ``hal.SimDevice`` and
    ``wpilib.Color`` (``wpiutil.Color`` from 2027). Every camelCase method has
    a snake_case twin (``getColor`` and ``get_color``). Construct one object per physical sensor. When the
    platform grants a simulated device ("ZOVEN Tincta"), readings come from
    its five simulated values and the bus is left alone; otherwise the
    constructor checks the device's identity, reports a missing or foreign
    device to the driver station, and writes the default configuration. Every
    reading is fresh: one bus transaction per call, nothing cached. It puts
    the same transfers on the bus as the C++ library.

    Nothing escapes as an exception: when ``wpilib.I2C`` raises (for example
    because the port is in use) or a transfer raises, the object behaves as if
    every transfer failed, so the constructor reports "Could not find ZOVEN
    color sensor" and readings give zeros.

    The object remembers the settings last written through the configuration
    methods, so that :meth:`reinitialize` can restore them after the chip
    resets.

    Thread safety: every method holds the object's lock, so calls from
    several threads are serialised; :meth:`isConnected` never waits. While a
    :class:`TinctaReader` polls a sensor, go through the reader and leave the
    sensor alone.
    """

    kAddress = 0x52
    """The sensor's 7-bit I2C address."""
    kExpectedDeviceID = 0xC2
    """The identity byte the device-ID register holds."""

    kSimDeviceName = "ZOVEN Tincta"
    """Name of the simulated device: "ZOVEN Tincta[port,82]" (index: the port,
    channel: kAddress); behind a multiplexer "ZOVEN Tincta[port,mux
    address,channel]", such as "ZOVEN Tincta[0,112,3]"."""
    kSimRedName = "Red"
    kSimGreenName = "Green"
    kSimBlueName = "Blue"
    kSimIRName = "IR"
    kSimProximityName = "Proximity"

    kNotFoundMessage = "Could not find ZOVEN color sensor"
    """Reported when no device answers at the address."""
    kUnknownDeviceMessage = "Unknown device found with same I2C address as ZOVEN color sensor"
    """Reported when a device with another identity answers."""

    kMainControlProximityEnable = 0x01
    kMainControlLightEnable = 0x02
    kMainControlColorMode = 0x04
    _kMainControlOn = kMainControlProximityEnable | kMainControlLightEnable | kMainControlColorMode

    kStatusProximityDataReady = 0x01
    kStatusProximityInterrupt = 0x02
    kStatusProximityLogicState = 0x04
    kStatusLightDataReady = 0x08
    kStatusLightInterrupt = 0x10
    kStatusResetFlag = 0x20

    kProximityBits = 11
    kProximityMask = (1 << kProximityBits) - 1
    kLightChannelBits = 20
    kLightChannelMask = (1 << kLightChannelBits) - 1

    Register = _Register
    GainFactor = _GainFactor
    LEDPulseFrequency = _LEDPulseFrequency
    LEDCurrent = _LEDCurrent
    ProximityResolution = _ProximityResolution
    ProximityMeasurementRate = _ProximityMeasurementRate
    ColorResolution = _ColorResolution
    ColorMeasurementRate = _ColorMeasurementRate
    RawColor = RawColor
    Snapshot = Snapshot
    StatusSnapshot = StatusSnapshot
    Settings = Settings
    kDefaultSettings = _DEFAULTS
    """The default configuration."""

    def __init__(self, port: Union["wpilib.I2C.Port", I2CMux], channel: Optional[int] = None) -> None:
        """Open the sensor on port, a ``wpilib.I2C.Port`` (kOnboard or kMXP;
        from 2027 PORT_0 or PORT_1); or, given an :class:`I2CMux` and a
        channel (0 to 7), on that channel of the multiplexer.

        In hardware mode this checks the identity, reports a missing or
        foreign device to the driver station and, when the device is ours,
        writes the default configuration. Behind a multiplexer its simulated
        device is "ZOVEN Tincta[port,mux address,channel]" (decimal), its own.

        :raises TypeError: when port is neither, or a channel comes with a port
        :raises ValueError: when channel is outside 0 to 7, before any transfer
        """
        mux: Optional[I2CMux] = None
        if isinstance(port, I2CMux):
            if channel is None:
                raise TypeError("a sensor behind a multiplexer needs its channel, 0 to 7")
            mux, channel = port, I2CMux._checkChannel(channel)
            port = mux.getPort()
        elif not isinstance(port, wpilib.I2C.Port):
            raise TypeError("port must be a wpilib.I2C.Port or an I2CMux, got %r" % (port,))
        elif channel is not None:
            raise TypeError("a channel is for a sensor behind an I2CMux, given a port")
        self._mux = mux
        self._muxChannel = channel
        self._lock = threading.RLock()
        self._connected = False
        self._settings = _DEFAULTS
        self._i2c: Optional[Any] = self._openChannel(port)
        self._simDevice: Optional[Any] = None
        self._simR: Optional[Any] = None
        self._simG: Optional[Any] = None
        self._simB: Optional[Any] = None
        self._simIR: Optional[Any] = None
        self._simProx: Optional[Any] = None

        if mux is None:
            device = hal.SimDevice(self.kSimDeviceName, _platform.portIndex(port), self.kAddress)
        else:
            device = hal.SimDevice(
                "%s[%d,%d,%d]"
                % (self.kSimDeviceName, _platform.portIndex(port), mux.getAddress(), channel)
            )
        if device:
            self._simDevice = device
            # A value the platform does not create stays None; the readings
            # then fall back as each one documents.
            self._simR = self._simValue(device, self.kSimRedName)
            self._simG = self._simValue(device, self.kSimGreenName)
            self._simB = self._simValue(device, self.kSimBlueName)
            self._simIR = self._simValue(device, self.kSimIRName)
            self._simProx = self._simValue(device, self.kSimProximityName)
            return
        if self._checkDeviceID():
            self._initializeDevice()
            # The chip powers up with its reset flag set; reading the status
            # clears it so that a later hasReset() means a reset since start-up.
            self.hasReset()

    @staticmethod
    def _openChannel(port: "wpilib.I2C.Port") -> Optional[Any]:
        # The platform's channel, or None when its constructor raises (from
        # 2022 it raises on a HAL error): the object then works as if nothing
        # answered, which the identity check reports.
        try:
            return wpilib.I2C(port, Tincta.kAddress)
        except Exception:
            return None

    @staticmethod
    def _simValue(device: Any, name: str) -> Optional[Any]:
        value = _platform.createInputDouble(device, name)
        return value if value else None

    def close(self) -> None:
        """Release the simulated device, then the channel.

        Later transfers fail and later readings are those of a sensor that
        does not answer; a second call does nothing.
        """
        with self._lock:
            self._simDevice = None
            self._simR = self._simG = self._simB = self._simIR = self._simProx = None
            self._i2c = None

    def __enter__(self) -> "Tincta":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def _checkDeviceID(self) -> bool:
        failed, data = self._read(_Register.kDeviceID, 1)
        if failed:
            _platform.reportError(self.kNotFoundMessage)
            return False
        if data[0] != self.kExpectedDeviceID:
            _platform.reportError(self.kUnknownDeviceMessage)
            return False
        return True

    def _initializeDevice(self) -> bool:
        # The start-up writes with the remembered settings (the defaults until
        # a configuration call succeeds); True when every write succeeded.
        allWritten = not self._write(_Register.kMainControl, self._kMainControlOn)
        for group in _CONFIG_GROUPS:
            allWritten &= self._commit(group, self._settings)
        return allWritten

    def reinitialize(self) -> bool:
        """Restore the sensor in place after a reset, or after it was absent.

        Checks its identity, clearing the reset flag in the same read, then
        writes the start-up configuration with the remembered settings
        (:meth:`getSettings`) in place of the defaults. Reports nothing.

        :returns: True when every transfer succeeded and the identity matched
            (on False, call again); in simulation True, with no transfer
        """
        with self._lock:
            if self._simDevice is not None:
                return True
            # Identity and status in one read: reading the status clears the
            # reset flag before the writes, so a reset during them stays visible.
            failed, idAndStatus = self._read(_Register.kDeviceID, 2)
            if failed or idAndStatus[0] != self.kExpectedDeviceID:
                return False
            return self._initializeDevice()

    def hasReset(self) -> bool:
        """True when the sensor has reset since the status was last read.

        The chip then restarts with its measurements off: call
        :meth:`reinitialize`. False when the status read failed, and always in
        simulation.
        """
        with self._lock:
            if self._simDevice is not None:
                return False
            failed, status = self._read(_Register.kMainStatus, 1)
            return not failed and (status[0] & self.kStatusResetFlag) != 0

    def isConnected(self) -> bool:
        """True when the last transfer on the bus succeeded.

        So a failure is told apart from darkness. False before any transfer
        succeeded; always True in simulation. Never waits for another thread.
        """
        return self._simDevice is not None or self._connected

    def isSimulated(self) -> bool:
        """True when the platform granted a simulated device (until :meth:`close`)."""
        return self._simDevice is not None

    def getSettings(self) -> Settings:
        """The settings last written successfully (in simulation, last set)."""
        with self._lock:
            return self._settings

    def setGain(self, gain: _GainFactor) -> None:
        """Set the gain of the colour channels."""
        gain = _GainFactor(gain)
        with self._lock:
            self._configure(self._settings._replace(gain=gain), _GAIN_GROUP)

    def configureProximitySensorLED(
        self, freq: _LEDPulseFrequency, current: _LEDCurrent, pulses: int
    ) -> None:
        """Set the proximity LED's pulse frequency, current and pulse count.

        The count is clamped to 0..255; both writes are made, the LED register
        first.
        """
        freq = _LEDPulseFrequency(freq)
        current = _LEDCurrent(current)
        pulses = int(pulses)
        with self._lock:
            wanted = self._settings._replace(
                ledFrequency=freq, ledCurrent=current, ledPulses=pulses
            )
            self._configure(wanted, _LED_GROUP, _PULSES_GROUP)

    def configureProximitySensor(
        self, res: _ProximityResolution, rate: _ProximityMeasurementRate
    ) -> None:
        """Set the proximity resolution and measurement rate."""
        res = _ProximityResolution(res)
        rate = _ProximityMeasurementRate(rate)
        with self._lock:
            wanted = self._settings._replace(proximityResolution=res, proximityRate=rate)
            self._configure(wanted, _PROXIMITY_RATE_GROUP)

    def configureColorSensor(self, res: _ColorResolution, rate: _ColorMeasurementRate) -> None:
        """Set the colour resolution and measurement rate."""
        res = _ColorResolution(res)
        rate = _ColorMeasurementRate(rate)
        with self._lock:
            wanted = self._settings._replace(colorResolution=res, colorRate=rate)
            self._configure(wanted, _COLOR_RATE_GROUP)

    def _configure(self, wanted: Settings, *groups: _ConfigGroup) -> None:
        # Write each group's register for wanted, brought into range, in the
        # order given: separate transfers, each remembered on its own, each
        # made whatever became of the one before.
        normalised = _normalised(wanted)
        for group in groups:
            self._commit(group, normalised)

    def _commit(self, group: _ConfigGroup, wanted: Settings) -> bool:
        # Write group's byte for wanted and remember the group's fields of it
        # once the chip took it, or always in simulation, where the bus has no
        # chip to take it. True when the write succeeded.
        with self._lock:
            failed = self._write(group.register, group.encode(wanted))
            if not failed or self._simDevice is not None:
                self._settings = group.take(wanted, self._settings)
            return not failed

    def getRawColor(self) -> RawColor:
        """The four raw counts; all zero when the read failed."""
        with self._lock:
            if self._simDevice is not None:
                return RawColor(
                    _simulatedCount(self._simR),
                    _simulatedCount(self._simG),
                    _simulatedCount(self._simB),
                    _simulatedCount(self._simIR),
                )
            failed, block = self._read(_Register.kDataInfrared, _COLOR_BLOCK_BYTES)
            if failed:
                return RawColor(0, 0, 0, 0)
            return _decodeColorBlock(block, 0)

    def getColor(self) -> "wpilib.Color":
        """Red, green and blue divided by their sum, as the season's Color rounds it.

        ``Color(0.0, 0.0, 0.0)`` when the sum is 0 (darkness or a failed read).
        """
        return self.toColor(self.getRawColor())

    @staticmethod
    def toColor(raw: RawColor) -> "wpilib.Color":
        """The colour :meth:`getColor` gives for these counts (from a snapshot, say)."""
        r = float(raw.red)
        g = float(raw.green)
        b = float(raw.blue)
        total = (r + g) + b
        if total == 0.0:
            # 0/0 has no colour; the darkest one keeps Color away from a NaN.
            return _platform.makeColor(0.0, 0.0, 0.0)
        return _platform.makeColor(r / total, g / total, b / total)

    def getCIEColor(self) -> CIEColor:
        """The raw counts mapped to CIE XYZ (not normalised, may be negative)."""
        return self.toCIEColor(self.getRawColor())

    @staticmethod
    def toCIEColor(raw: RawColor) -> CIEColor:
        """The CIE XYZ colour :meth:`getCIEColor` gives for these counts."""
        r = float(raw.red)
        g = float(raw.green)
        b = float(raw.blue)
        m = _CMATRIX
        return CIEColor(
            (m[0] * r + m[1] * g) + m[2] * b,
            (m[3] * r + m[4] * g) + m[5] * b,
            (m[6] * r + m[7] * g) + m[8] * b,
        )

    def getIR(self) -> float:
        """The infrared count, 0 when the read failed.

        A simulated value is passed on with its fraction (0.0 when the
        platform did not create it).
        """
        with self._lock:
            if self._simDevice is not None:
                return 0.0 if self._simIR is None else float(self._simIR.get())
            failed, raw = self._read(_Register.kDataInfrared, 3)
            return 0.0 if failed else float(_to20Bit(raw, 0))

    def getProximity(self) -> int:
        """The proximity count, 0 to 2047 from the bus; higher is closer.

        0 when the read failed. Read from the bus whenever the platform gave
        no simulated "Proximity" value.
        """
        with self._lock:
            if self._simProx is not None:
                return _simulatedCount(self._simProx)
            failed, raw = self._read(_Register.kProximityData, 2)
            return 0 if failed else _to11Bit(raw, 0)

    def getSnapshot(self) -> Optional[Snapshot]:
        """Proximity and the four light channels from one 14-byte read.

        All come from the same measurement and the bus carries one transaction
        instead of three. None when the transfer failed, so a failed read is
        told apart from darkness. In simulation the counts come from the
        simulated values, with the 2-byte proximity read of
        :meth:`getProximity` when the platform gave no "Proximity" value.
        """
        with self._lock:
            if self._simDevice is not None:
                color = self.getRawColor()
                if self._simProx is not None:
                    return Snapshot(color, _simulatedCount(self._simProx))
                failed, raw = self._read(_Register.kProximityData, 2)
                return None if failed else Snapshot(color, _to11Bit(raw, 0))
            failed, data = self._read(_Register.kProximityData, _SNAPSHOT_BYTES)
            return None if failed else _decodeSnapshot(data, 0)

    def getStatusSnapshot(self) -> Optional[StatusSnapshot]:
        """The status byte, proximity and the light channels in one 15-byte read.

        A poller learns of a reset in the same transaction that brings the
        data. Reading the status clears the chip's reset flag, so a set flag
        here is the only notice of that reset. None when the transfer failed.
        In simulation the status is 0 and the rest is :meth:`getSnapshot`'s.
        """
        with self._lock:
            if self._simDevice is not None:
                snapshot = self.getSnapshot()
                return None if snapshot is None else StatusSnapshot(0, snapshot)
            failed, data = self._read(_Register.kMainStatus, _STATUS_SNAPSHOT_BYTES)
            if failed:
                return None
            return StatusSnapshot(data[0], _decodeSnapshot(data, 1))

    def _read(self, reg: _Register, count: int) -> Tuple[bool, bytearray]:
        # One read of count bytes from reg onward: (failed, bytes). A raising
        # platform counts as a failed transfer; the bytes are then zeros.
        data = bytearray(count)
        i2c = self._i2c

        def read() -> bool:
            try:
                return bool(i2c.read(int(reg), data))
            except Exception:
                return True

        failed = self._transfer(read)
        if failed:
            data = bytearray(count)
        self._connected = not failed
        return failed, data

    def _write(self, reg: int, data: int) -> bool:
        # One write of a byte to reg; True when the transfer failed.
        i2c = self._i2c

        def write() -> bool:
            try:
                return bool(i2c.write(int(reg), int(data)))
            except Exception:
                return True

        failed = self._transfer(write)
        self._connected = not failed
        return failed

    def _transfer(self, transfer: Callable[[], bool]) -> bool:
        # One transfer on the sensor's channel (True when it failed); behind a
        # multiplexer, with the sensor's channel selected in the same step.
        if self._i2c is None:
            return True
        if self._mux is None:
            return transfer()
        return self._mux._transfer(self._muxChannel, transfer)

    @staticmethod
    def colorResolutionBits(res: _ColorResolution) -> int:
        """Bits of each colour count at res: 20 down to 13."""
        return _COLOR_BITS[int(_ColorResolution(res))]

    @staticmethod
    def maxColorCount(res: _ColorResolution) -> int:
        """The largest colour count at res: 2**bits - 1."""
        return (1 << Tincta.colorResolutionBits(res)) - 1

    @staticmethod
    def proximityResolutionBits(res: _ProximityResolution) -> int:
        """Bits of the proximity value at res: 8 to 11."""
        return 8 + (int(_ProximityResolution(res)) >> 3)

    @staticmethod
    def gainMultiplier(gain: _GainFactor) -> int:
        """The factor that gain multiplies the colour counts by: 1, 3, 6, 9 or 18."""
        return _GAIN_MULTIPLIERS[int(_GainFactor(gain))]

    @staticmethod
    def colorIntegrationTime(res: _ColorResolution) -> float:
        """Integration time of a colour measurement at res, in seconds: 0.4 at
        20 bits, half as long for each bit less."""
        return 0.4 / (1 << (Tincta.kLightChannelBits - Tincta.colorResolutionBits(res)))

    @staticmethod
    def colorMeasurementPeriod(rate: _ColorMeasurementRate) -> float:
        """Time between colour measurements at rate (or its code), in seconds:
        0.025 to 2; the chip reads the code's three bits, 7 as 2."""
        return _COLOR_PERIODS[int(rate) & 0x07]

    @staticmethod
    def proximityMeasurementPeriod(rate: _ProximityMeasurementRate) -> float:
        """Time between proximity measurements at rate (or its code), in
        seconds: 0.00625 to 0.4; the chip reads the code's three bits, 0 as
        0.00625."""
        code = int(rate) & 0x07
        return 0.00625 * (1 << max(code - 1, 0))

    @staticmethod
    def measurementPeriod(settings: Settings) -> float:
        """How often the chip completes a measurement of everything a poll
        reads at these settings, in seconds: the longer of the colour period
        (the rate, or the integration time when that is longer, since a
        measurement cannot start before the last one has integrated) and the
        proximity period. 0.2 at the defaults, as 19 bits integrate for 200 ms."""
        light = max(
            Tincta.colorMeasurementPeriod(settings.colorRate),
            Tincta.colorIntegrationTime(settings.colorResolution),
        )
        return max(light, Tincta.proximityMeasurementPeriod(settings.proximityRate))


def _decodeSnapshot(data: bytearray, offset: int) -> Snapshot:
    # Proximity and the colour block from the bytes of registers 0x08 to 0x15.
    return Snapshot(_decodeColorBlock(data, offset + 2), _to11Bit(data, offset))


def _decodeColorBlock(data: bytearray, offset: int) -> RawColor:
    return RawColor(
        _to20Bit(data, offset + _RED_OFFSET),
        _to20Bit(data, offset + _GREEN_OFFSET),
        _to20Bit(data, offset + _BLUE_OFFSET),
        _to20Bit(data, offset + _INFRARED_OFFSET),
    )


def _to11Bit(raw: bytearray, offset: int) -> int:
    # Two little-endian bytes; the top five bits of the high byte are not data.
    return (raw[offset] | (raw[offset + 1] << 8)) & Tincta.kProximityMask


def _to20Bit(raw: bytearray, offset: int) -> int:
    # Three little-endian bytes; the top four bits of the third are not data.
    return (raw[offset] | (raw[offset + 1] << 8) | (raw[offset + 2] << 16)) & Tincta.kLightChannelMask


def _simulatedCount(value: Optional[Any]) -> int:
    # A simulated value as a count: anything can arrive from a simulator, so
    # negative values and NaN give 0, values of 2**32 and more 4294967295, and
    # the rest their whole part, as the C++ library converts them. A value the
    # platform did not create reads 0.
    if value is None:
        return 0
    v = float(value.get())
    if not v >= 0.0:
        return 0
    if v >= _COUNT_LIMIT:
        return 0xFFFFFFFF
    return int(v)
