"""Reading a sensor on a thread of its own."""

import math
import threading
import time
from typing import Any, NamedTuple, Optional, Union

import wpilib

from . import _platform
from ._naming import withSnakeCase
from . import _tincta as _chip
from ._tincta import (
    _COLOR_MEASUREMENT,
    _CONFIG_GROUPS,
    _EVERY_MEASUREMENT,
    _PROXIMITY_MEASUREMENT,
    Settings,
    Snapshot,
    Tincta,
    _ConfigGroup,
    _normalised,
)

_RESET_WARNING = "ZOVEN color sensor has reset; restoring its settings"
_NO_SENSOR_ERROR = "TinctaReader was given no ZOVEN color sensor"

@withSnakeCase
class Reading(NamedTuple):
    """The latest measurement, as robot code sees it."""

    raw: "Tincta.RawColor"
    """Red, green, blue and infrared counts; all zero before the first measurement."""
    color: "wpilib.Color"
    """The counts normalised as :meth:`Tincta.getColor` gives them."""
    proximity: int
    """Proximity count, higher is closer: the chip's latest, maybe newer than the colour."""
    measuredAt: float
    """When the measurement was read, in ``time.monotonic()`` seconds; 0 before the first."""
    sequence: int
    """Successful polls so far: 0 before the first measurement, one more with each."""
    polls: int
    """Polls made so far, successful or not."""
    isNew: bool
    """True when this measurement is newer than the one the previous getReading returned."""
    connected: bool
    """True when the latest poll succeeded; else the measurement is the last good one."""

    def hasMeasurement(self) -> bool:
        """True once there is a measurement."""
        return self.sequence != 0

    def age(self) -> float:
        """How old the measurement is now, in seconds; infinite before the first."""
        if not self.hasMeasurement():
            return math.inf
        return time.monotonic() - self.measuredAt


class _Pending:
    # Settings asked for and not yet written successfully: a bit per
    # configuration group (by its place in _CONFIG_GROUPS), and the values.
    __slots__ = ("groups", "values")

    def __init__(self, values: Settings, groups: int = 0) -> None:
        self.groups = groups
        self.values = values

    def copy(self) -> "_Pending":
        return _Pending(self.values, self.groups)


class _Outcome:
    # What one poll brought.
    __slots__ = (
        "connected", "reset", "measured", "proximityMeasured", "proximityTrusted", "restarted",
        "snapshot", "when",
    )  # fmt: skip

    def __init__(self) -> None:
        self.connected = False  # the transaction succeeded
        self.reset = False  # its status showed a reset
        self.measured = False  # it brought a new colour measurement
        self.proximityMeasured = False  # it brought a new proximity measurement
        self.proximityTrusted = False  # its proximity was measured under the settings in force
        self.restarted = False  # the chip's measurements started again (restored)
        self.snapshot = Snapshot(Tincta.RawColor(0, 0, 0, 0), 0)  # what it read
        self.when = 0.0


@withSnakeCase
class TinctaReader:
    """Reads a sensor on a thread of its own.

    A robot loop then takes the latest measurement without waiting on the bus.
    The reader polls once per chip measurement: the chip completes a colour
    measurement once per the longer of its colour measurement rate and its
    integration time (200 ms with the default 19 bits) and a proximity
    measurement once per proximity rate, and the reader polls at the longer of
    the two (:meth:`periodFor`), or at a period set with :meth:`setPeriod`.
    Each poll is one transaction, which brings the status with the data: the
    status's data-ready bits say whether the chip has completed a measurement
    since the last poll, and only a new colour measurement is published as new
    (with the proximity the chip then holds). When the status shows that the sensor has
    reset, the reader reports it once to the driver station (as a warning)
    and restores the sensor (:meth:`Tincta.reinitialize`) with the settings
    last set, trying again at every poll until that succeeds. Settings changed
    through the reader are written on its thread; one that fails is tried
    again at the next poll. After a restore, or a change of a setting that
    changes a measurement (gain and the colour resolution and rate: colour;
    the proximity resolution and rate and the LED: proximity; a restore:
    both), nothing of that measurement is published until a chip period has
    passed, so that no measurement taken before it is published as new.

    Thread safety: every method may be called from any thread at any time.
    :meth:`getReading` and :meth:`isConnected` never touch the bus. While a
    reader uses a sensor, leave the sensor itself alone. :meth:`close` stops
    the thread after the transfer in flight, if any, has ended. The thread is
    a daemon, so a reader never keeps a program alive.
    """

    kMinimumPeriod = 0.001
    """Shortest period (seconds) :meth:`setPeriod` accepts; shorter ones are raised to it."""

    Reading = Reading

    def __init__(self, sensor: Union["wpilib.I2C.Port", Tincta, None]) -> None:
        """Read sensor: a :class:`Tincta` that stays the caller's (close it
        after the reader), or a ``wpilib.I2C.Port`` on which the reader builds
        one of its own and closes it in :meth:`close`."""
        owned = isinstance(sensor, wpilib.I2C.Port)
        if owned:
            sensor = Tincta(sensor)  # type: ignore[arg-type]
        elif sensor is not None and not isinstance(sensor, Tincta):
            raise TypeError("sensor must be a Tincta or a wpilib.I2C.Port, got %r" % (sensor,))
        self._sensor: Optional[Tincta] = sensor  # type: ignore[assignment]
        self._owned = owned
        self._cond = threading.Condition(threading.Lock())
        self._latest = Reading(
            Tincta.RawColor(0, 0, 0, 0), _platform.makeColor(0.0, 0.0, 0.0), 0, 0.0, 0, 0,
            False, False,
        )  # fmt: skip
        self._seenSequence = 0
        self._resets = 0
        self._stopping = False
        self._closed = False
        self._settingsChanged = False
        settings = Tincta.kDefaultSettings if sensor is None else sensor.getSettings()
        self._pending = _Pending(settings)
        self._fixedPeriod = 0.0  # 0: the rates decide
        self._ratePeriod = self.periodFor(settings)
        self._period = self._ratePeriod
        self._healing = False  # the thread's own: a reset seen, not yet restored
        self._anchor: Optional[float] = None  # the next poll is due a period after it
        # Per measurement (by its bit, _COLOR_MEASUREMENT and so on): its
        # data-ready bits count from then on, a chip period after it last
        # started again under new settings.
        self._trustFrom = {_COLOR_MEASUREMENT: -math.inf, _PROXIMITY_MEASUREMENT: -math.inf}
        if sensor is None:
            _platform.reportError(_NO_SENSOR_ERROR)
        self._thread = threading.Thread(target=self._run, name="Tincta reader", daemon=True)
        self._thread.start()

    def close(self) -> None:
        """Stop the thread, waiting for the transfer in flight to end.

        Then close the sensor if the reader built it. A second call does nothing.
        """
        with self._cond:
            self._stopping = True
            self._cond.notify_all()
        if threading.current_thread() is not self._thread:
            self._thread.join()
        with self._cond:
            closing = self._owned and not self._closed
            self._closed = True
        if closing and self._sensor is not None:
            self._sensor.close()

    def __enter__(self) -> "TinctaReader":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def getReading(self) -> Reading:
        """The latest measurement; marks it seen, so that isNew is True once per measurement.

        Constant time, no bus traffic.
        """
        with self._cond:
            latest = self._latest
            isNew = latest.sequence > self._seenSequence
            self._seenSequence = latest.sequence
            return latest._replace(isNew=isNew)

    def isConnected(self) -> bool:
        """True when the latest poll succeeded. Constant time, no bus traffic."""
        with self._cond:
            return self._latest.connected

    def waitForPolls(self, count: int, timeout: float) -> bool:
        """Wait until count polls have ended in all, or until timeout seconds pass.

        False on timeout or when the reader is stopping. For tools and tests;
        a robot loop should not wait.
        """
        deadline = time.monotonic() + timeout
        with self._cond:
            while not self._stopping and self._latest.polls < count:
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                self._cond.wait(left)
            return not self._stopping

    def setPeriod(self, period: Optional[float]) -> None:
        """Poll every period seconds (at least :attr:`kMinimumPeriod`).

        Zero, less or None returns to the period derived from the measurement
        rates. Takes effect from the next poll on.
        """
        with self._cond:
            if period is None or not period > 0:
                self._fixedPeriod = 0.0
            else:
                self._fixedPeriod = max(float(period), self.kMinimumPeriod)
            self._period = self._fixedPeriod if self._fixedPeriod else self._ratePeriod
            self._cond.notify_all()

    def getPeriod(self) -> float:
        """The period between polls now in use, in seconds."""
        with self._cond:
            return self._period

    def getResetCount(self) -> int:
        """Resets seen since the reader started."""
        with self._cond:
            return self._resets

    def setGain(self, gain: "Tincta.GainFactor") -> None:
        """Set the colour gain, on the reader's thread."""
        gain = Tincta.GainFactor(gain)
        self._ask({"gain": gain}, _chip._GAIN_GROUP)

    def configureColorSensor(
        self, res: "Tincta.ColorResolution", rate: "Tincta.ColorMeasurementRate"
    ) -> None:
        """Set the colour resolution and measurement rate, on the reader's thread."""
        res = Tincta.ColorResolution(res)
        rate = Tincta.ColorMeasurementRate(rate)
        self._ask({"colorResolution": res, "colorRate": rate}, _chip._COLOR_RATE_GROUP)

    def configureProximitySensor(
        self, res: "Tincta.ProximityResolution", rate: "Tincta.ProximityMeasurementRate"
    ) -> None:
        """Set the proximity resolution and measurement rate, on the reader's thread."""
        res = Tincta.ProximityResolution(res)
        rate = Tincta.ProximityMeasurementRate(rate)
        change = {"proximityResolution": res, "proximityRate": rate}
        self._ask(change, _chip._PROXIMITY_RATE_GROUP)

    def configureProximitySensorLED(
        self, freq: "Tincta.LEDPulseFrequency", current: "Tincta.LEDCurrent", pulses: int
    ) -> None:
        """Set the proximity LED (pulses clamped to 0..255), on the reader's thread."""
        freq = Tincta.LEDPulseFrequency(freq)
        current = Tincta.LEDCurrent(current)
        change = {"ledFrequency": freq, "ledCurrent": current, "ledPulses": int(pulses)}
        self._ask(change, _chip._LED_GROUP, _chip._PULSES_GROUP)

    def _ask(self, change: Any, *groups: _ConfigGroup) -> None:
        # Ask for the groups' fields of the settings asked so far with change,
        # brought into range as the sensor's own setters bring them; the
        # thread writes them, in table order with whatever else is pending.
        with self._cond:
            wanted = _normalised(self._pending.values._replace(**change))
            for group in groups:
                self._pending.values = group.take(wanted, self._pending.values)
                self._pending.groups |= 1 << _CONFIG_GROUPS.index(group)
            self._settingsChanged = True
            self._cond.notify_all()

    @staticmethod
    def periodFor(settings: Settings) -> float:
        """The polling period (seconds) the settings call for: how often the
        chip completes a measurement of everything a poll reads
        (:meth:`Tincta.measurementPeriod`), 0.2 at the defaults."""
        return Tincta.measurementPeriod(settings)

    def _applySettings(self, pending: _Pending) -> int:
        # Write what is pending, on the reader's thread and without the lock
        # held, in table order. Each group bit left set names a write that did
        # not stick. The measurements the chip now makes under other settings
        # than before (_COLOR_MEASUREMENT and so on), 0 for none.
        sensor = self._sensor
        assert sensor is not None
        changed = 0
        for i, group in enumerate(_CONFIG_GROUPS):
            if not pending.groups & (1 << i):
                continue
            differs = not group.same(sensor.getSettings(), pending.values)
            sensor._commit(group, pending.values)
            if group.same(sensor.getSettings(), pending.values):
                pending.groups &= ~(1 << i)
                if differs:
                    changed |= group.measurements
        return changed

    def _settleSettingsLocked(self, tried: _Pending, left: _Pending, now: Settings) -> None:
        # Forget what was written, unless it was asked for again meanwhile,
        # and follow the rates.
        for i, group in enumerate(_CONFIG_GROUPS):
            written = tried.groups & ~left.groups & (1 << i)
            if written and group.same(self._pending.values, tried.values):
                self._pending.groups &= ~(1 << i)
        self._ratePeriod = self.periodFor(now)
        if not self._fixedPeriod:
            self._period = self._ratePeriod

    def _restartedLocked(self, when: float, measurements: int) -> None:
        # The measurements named (_COLOR_MEASUREMENT and so on) started again
        # at when, under the settings now in force: a data-ready bit of theirs
        # is the chip's word for a measurement under them only a chip period
        # later, and the next poll comes a period on.
        if not measurements:
            return
        for measurement in self._trustFrom:
            if measurements & measurement:
                self._trustFrom[measurement] = when + self._ratePeriod
        self._anchor = when

    def _run(self) -> None:
        while True:
            with self._cond:
                if self._stopping:
                    return
                if self._settingsChanged:
                    # Settings are written as soon as they are asked for, between polls.
                    self._settingsChanged = False
                    if self._sensor is None:
                        continue  # nothing to write them to
                    tried = self._pending.copy()
                    pollNow = False
                else:
                    # From the start of one poll to the start of the next:
                    # never more than one poll per period, however late the
                    # thread wakes.
                    if self._anchor is not None:
                        wait = self._anchor + self._period - time.monotonic()
                        if wait > 0:
                            self._cond.wait(wait)
                            continue
                    self._anchor = time.monotonic()
                    # Writes that failed earlier are tried again with each poll.
                    tried = self._pending.copy()
                    pollNow = True

            writing = self._sensor is not None and (not pollNow or tried.groups != 0)
            left = tried.copy()
            changed = self._applySettings(left) if writing else 0
            written = time.monotonic()
            outcome = self._poll() if pollNow else None
            if outcome is not None:
                # Data-ready bits read just after a write are from before it.
                if changed & _COLOR_MEASUREMENT:
                    outcome.measured = False
                if changed & _PROXIMITY_MEASUREMENT:
                    outcome.proximityMeasured = outcome.proximityTrusted = False
            now = self._sensor.getSettings() if writing and self._sensor is not None else None

            with self._cond:
                if now is not None:
                    self._settleSettingsLocked(tried, left, now)
                if outcome is None:
                    self._restartedLocked(written, changed)
                else:
                    self._restartedLocked(
                        outcome.when, _EVERY_MEASUREMENT if outcome.restarted else changed
                    )
                    self._publishLocked(outcome)
                self._cond.notify_all()

    def _poll(self) -> _Outcome:
        # One poll: the transaction, and the restore after a reset. Runs
        # without the lock.
        outcome = _Outcome()
        sensor = self._sensor
        if sensor is None:
            return outcome
        read = sensor.getStatusSnapshot()
        outcome.when = time.monotonic()
        if read is None:
            return outcome
        outcome.connected = True
        if read.resetFlag():
            outcome.reset = True
            self._healing = True
            _platform.reportWarning(_RESET_WARNING)
        if self._healing:
            # The counts of a chip that has reset, or is not yet restored, are
            # not a measurement: its measurements are off.
            self._healing = not sensor.reinitialize()
            outcome.restarted = not self._healing
            outcome.when = time.monotonic()
            return outcome
        # Simulated values are a measurement at every poll; the chip says in
        # its status which channels it has measured since the status was last
        # read.
        simulated = sensor.isSimulated()
        outcome.proximityTrusted = outcome.when >= self._trustFrom[_PROXIMITY_MEASUREMENT]
        outcome.measured = outcome.when >= self._trustFrom[_COLOR_MEASUREMENT] and (
            simulated or bool(read.status & Tincta.kStatusLightDataReady)
        )
        outcome.proximityMeasured = outcome.proximityTrusted and (
            simulated or bool(read.status & Tincta.kStatusProximityDataReady)
        )
        outcome.snapshot = read.snapshot
        return outcome

    def _publishLocked(self, outcome: _Outcome) -> None:
        latest = self._latest._replace(polls=self._latest.polls + 1, connected=outcome.connected)
        if outcome.reset:
            self._resets += 1
        if outcome.proximityMeasured:
            latest = latest._replace(proximity=outcome.snapshot.proximity)
        if outcome.measured:
            m = outcome.snapshot
            # The chip's latest proximity comes with a colour measurement,
            # unless it may be one measured under settings changed since.
            latest = latest._replace(
                raw=m.color,
                color=Tincta.toColor(m.color),
                proximity=m.proximity if outcome.proximityTrusted else latest.proximity,
                measuredAt=outcome.when,
                sequence=latest.sequence + 1,
            )
        self._latest = latest
