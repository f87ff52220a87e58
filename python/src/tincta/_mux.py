"""The I2C switch that lets several sensors, each at 0x52, share one port."""

import operator
import threading
from typing import Any, Callable, Dict, Optional, Tuple

import wpilib

from . import _platform
from ._naming import withSnakeCase

_NONE = -1


class _Switch:
    """What one physical switch has, whichever objects stand for it: the lock
    that spans a sensor's select and transfer, and the channel it was last
    set to (_NONE when unknown), guarded by that lock."""

    def __init__(self) -> None:
        self.lock = threading.Lock()
        self.selected = _NONE


# By port index and address; at most 2 x 8 entries, kept for the program's life.
_switches: Dict[Tuple[int, int], _Switch] = {}
_switchesLock = threading.Lock()


def _switchAt(port: int, address: int) -> _Switch:
    with _switchesLock:
        return _switches.setdefault((port, address), _Switch())


@withSnakeCase
class I2CMux:
    """An 8-channel I2C switch (a multiplexer at 0x70 to 0x77), so that several
    sensors, each at the fixed address 0x52, share one port: build each with
    ``Tincta(mux, channel)`` on its own channel.

    The switch routes the bus to the channels set in a one-byte mask, written
    with no register address. Before a sensor's transfer the multiplexer writes
    that sensor's channel alone, unless it is the one it last selected; the
    selection and the transfer happen under one lock, so no other sensor on
    the switch, on whichever thread, can come between them. Any failed
    transfer through it forgets the selection: after a power glitch, which
    closes every channel, the next transfer fails (nothing answers, nothing is
    read) and the one after selects again. A reading therefore never comes
    from another channel's sensor.

    Objects for the same port and address share that lock and selection, so
    two parts of a program that each build one for the same switch cannot
    come between each other's transfers either. Nothing goes on the bus until
    a sensor does.
    """

    kDefaultAddress = 0x70
    """The switch's address with its address pins low."""
    kFirstAddress = 0x70
    """The lowest address the switch can be strapped to."""
    kLastAddress = 0x77
    """The highest address the switch can be strapped to."""
    kChannelCount = 8
    """Channels on the switch, numbered 0 to kChannelCount - 1."""

    def __init__(self, port: "wpilib.I2C.Port", address: int = kDefaultAddress) -> None:
        """The switch at address (0x70 to 0x77) on port, a ``wpilib.I2C.Port``.

        :raises TypeError: when port is not a ``wpilib.I2C.Port`` or address no integer
        :raises ValueError: when address is outside 0x70 to 0x77
        """
        if not isinstance(port, wpilib.I2C.Port):
            raise TypeError("port must be a wpilib.I2C.Port, got %r" % (port,))
        address = operator.index(address)
        if not self.kFirstAddress <= address <= self.kLastAddress:
            # The text every language gives.
            raise ValueError(
                "I2CMux: address %d is outside the multiplexer's range 0x70 to 0x77 (112 to 119)"
                % address
            )
        self._port = port
        self._address = address
        self._switch = _switchAt(_platform.portIndex(port), address)
        try:
            channel: Optional[Any] = wpilib.I2C(port, address)
        except Exception:
            # As a sensor's channel: the switch then never answers, which its
            # sensors report.
            channel = None
        with self._switch.lock:
            self._i2c = channel
            # Whatever an earlier object set, the switch may have lost since.
            self._switch.selected = _NONE

    def getPort(self) -> "wpilib.I2C.Port":
        """The port the switch is on."""
        return self._port

    def getAddress(self) -> int:
        """The switch's address, 0x70 to 0x77."""
        return self._address

    def close(self) -> None:
        """Release the switch's channel; later transfers of its sensors fail."""
        with self._switch.lock:
            self._i2c = None

    def __enter__(self) -> "I2CMux":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    @classmethod
    def _checkChannel(cls, channel: int) -> int:
        # The channel as an int; TypeError for no integer, ValueError outside 0 to 7.
        channel = operator.index(channel)
        if not 0 <= channel < cls.kChannelCount:
            raise ValueError("Tincta: multiplexer channel %d is outside the range 0 to 7" % channel)
        return channel

    def _transfer(self, channel: int, transfer: Callable[[], bool]) -> bool:
        # Run transfer (True when it failed) with channel selected, as one
        # step. True when the select or the transfer failed; either forgets
        # the selection. A failed select skips the transfer.
        switch = self._switch
        with switch.lock:
            if switch.selected != channel:
                if self._select(channel):
                    switch.selected = _NONE
                    return True
                switch.selected = channel
            failed = transfer()
            if failed:
                switch.selected = _NONE
            return failed

    def _select(self, channel: int) -> bool:
        # The one-byte mask, with no register address; True when it failed.
        if self._i2c is None:
            return True
        try:
            return _platform.writeBulk(self._i2c, bytes([1 << channel]))
        except Exception:
            return True

