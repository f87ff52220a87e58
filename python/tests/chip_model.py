"""A register-level model of the sensor chip, attached to the stand-in's bus.

As the chip: reads auto-increment and fail past the last register; registers
0x00 to 0x05 store what is written, writes to the read-only registers are
acknowledged and change nothing, writes outside the register file fail; the
reset flag is set at power-on and cleared, with the data-ready bits, by a
read that covers the status register; the data registers read 0 until main
control enables the measurements (bit 1 colour, bit 0 proximity). Light
counts are 20 bits, proximity 11.
"""

import threading
from typing import Callable, List, Optional

import shared_vectors
from tincta import Tincta

REGISTER_COUNT = 0x27
PROXIMITY_ENABLE = 0x01
LIGHT_ENABLE = 0x02


class ChipModel:
    def __init__(self) -> None:
        self._cond = threading.Condition()
        self._registers = bytearray(REGISTER_COUNT)
        self.deviceId = Tincta.kExpectedDeviceID
        self.absent = False
        self.failReads = False
        self.failWrites = False
        self._failNext = 0
        self._log: List[str] = []
        # Called with (register, count) before each read is answered, outside
        # the chip's lock: a test's gate.
        self.beforeRead: Optional[Callable[[int, int], None]] = None
        self.powerOnReset()

    def powerOnReset(self) -> None:
        """Configuration and status back to power-on values, reset flag set; light kept."""
        with self._cond:
            self._registers[0x00:0x06] = bytes(6)
            self._registers[0x07] = 0x20

    def setRawCounts(self, red: int, green: int, blue: int, ir: int) -> None:
        """The light the chip sees, each count clamped to 20 bits; sets light data-ready."""
        with self._cond:
            for register, count in ((0x0A, ir), (0x0D, green), (0x10, blue), (0x13, red)):
                value = min(max(count, 0), Tincta.kLightChannelMask)
                self._registers[register : register + 3] = value.to_bytes(3, "little")
            self._registers[0x07] |= 0x08

    def setProximity(self, proximity: int) -> None:
        """The proximity the chip sees, clamped to 11 bits; sets proximity data-ready."""
        with self._cond:
            value = min(max(proximity, 0), Tincta.kProximityMask)
            self._registers[0x08:0x0A] = value.to_bytes(2, "little")
            self._registers[0x07] |= 0x01

    def measure(self, red: int, green: int, blue: int, ir: int, proximity: int) -> None:
        """A completed measurement of both channels: counts, proximity, both data-ready bits."""
        self.setRawCounts(red, green, blue, ir)
        self.setProximity(proximity)

    def register(self, reg: int) -> int:
        with self._cond:
            return self._registers[reg]

    def failNextTransfers(self, count: int) -> None:
        with self._cond:
            self._failNext = count

    def transferLines(self) -> List[str]:
        with self._cond:
            return list(self._log)

    def transferCount(self) -> int:
        with self._cond:
            return len(self._log)

    def clearTransfers(self) -> None:
        with self._cond:
            del self._log[:]

    def awaitTransfers(self, prefix: str, start: int, count: int) -> int:
        """Wait for count more transfers starting with prefix at or after index start.

        Returns the index after the last of them. For tests of code that talks
        to the chip from a thread of its own; no timeout here, pytest's own
        run time is the cap.
        """
        with self._cond:
            index, seen = start, 0
            while True:
                while index < len(self._log):
                    index += 1
                    if self._log[index - 1].startswith(prefix):
                        seen += 1
                        if seen == count:
                            return index
                self._cond.wait()

    def _injected(self, read: bool) -> bool:
        if self._failNext > 0:
            self._failNext -= 1
            return True
        return self.absent or (self.failReads if read else self.failWrites)

    def read(self, register: int, count: int) -> Optional[bytes]:
        gate = self.beforeRead
        if gate is not None:
            gate(register, count)
        with self._cond:
            failed = self._injected(True) or register + count > REGISTER_COUNT
            data = b""
            if not failed:
                data = bytes(self._visible(register + i) for i in range(count))
                if register <= 0x07 < register + count:
                    self._registers[0x07] &= ~0x29 & 0xFF
            self._log.append(
                shared_vectors.formatTransfer(_transfer(True, register, count, data, failed))
            )
            self._cond.notify_all()
            return None if failed else data

    def write(self, register: int, byte: int) -> bool:
        with self._cond:
            failed = self._injected(False) or register >= REGISTER_COUNT
            if not failed and register <= 0x05:
                self._registers[register] = byte
            self._log.append(
                shared_vectors.formatTransfer(_transfer(False, register, 1, bytes([byte]), failed))
            )
            self._cond.notify_all()
            return failed

    def _visible(self, reg: int) -> int:
        control = self._registers[0x00]
        if reg == 0x06:
            return self.deviceId & 0xFF
        if reg in (0x08, 0x09) and not control & PROXIMITY_ENABLE:
            return 0
        if 0x0A <= reg <= 0x15 and not control & LIGHT_ENABLE:
            return 0
        return self._registers[reg]


def _transfer(read, register, count, data, failed):
    import zoven_standin

    return zoven_standin.Transfer(0, Tincta.kAddress, read, register, count, data, failed)


class SwitchModel:
    """A model of the 8-channel I2C switch, attached to the stand-in's bus at
    its own address and, in front of the devices behind it, at the address
    they share (0x52).

    As the switch: a one-byte write with no register address sets the mask
    of open channels, a one-byte read with none returns it; register-addressed
    transfers to it fail. A transfer to the shared address reaches the device
    on every open channel (a chip model or the C++ emulator): none there, it
    fails (no acknowledge); two or more answering at once is a bus conflict,
    which fails too and is counted. A power glitch closes every channel; an
    absent (unpowered) switch answers nothing and connects nothing.
    """

    CHANNELS = 8

    def __init__(self, port: int = 0, address: int = 0x70) -> None:
        import zoven_standin

        self._cond = threading.Condition()
        self._devices: List[Optional[object]] = [None] * self.CHANNELS
        self.mask = 0
        self.absent = False
        self.conflicts = 0
        self.selects: List[int] = []
        # Called with the mask a transfer to the shared address is about to be
        # routed by, outside the switch's lock: a test's gate.
        self.beforeRoute: Optional[Callable[[int], None]] = None
        zoven_standin.attach(port, address, self)
        zoven_standin.attach(port, Tincta.kAddress, _Behind(self))

    def attach(self, channel: int, device: object) -> None:
        """Put device behind channel."""
        with self._cond:
            self._devices[channel] = device

    def powerGlitch(self) -> None:
        """The switch loses power and comes back: every channel closed."""
        with self._cond:
            self.mask = 0

    # The switch's own transfers.
    def writeBulk(self, data: bytes) -> bool:
        with self._cond:
            if self.absent or len(data) != 1:
                return True
            self.mask = data[0]
            self.selects.append(data[0])
            self._cond.notify_all()
            return False

    def readOnly(self, count: int) -> Optional[bytes]:
        with self._cond:
            return None if self.absent or count != 1 else bytes([self.mask])

    def read(self, register: int, count: int) -> Optional[bytes]:
        return None

    def write(self, register: int, byte: int) -> bool:
        return True

    def awaitSelects(self, count: int) -> int:
        """Wait until more than count masks have been written; the total."""
        with self._cond:
            while len(self.selects) <= count:
                self._cond.wait()
            return len(self.selects)

    def route(self) -> Optional[object]:
        """The one device a transfer to the shared address reaches, or None."""
        gate = self.beforeRoute
        if gate is not None:
            gate(self.mask)
        with self._cond:
            if self.absent:
                return None  # unpowered, it connects nothing
            found = [d for c, d in enumerate(self._devices) if d is not None and self.mask >> c & 1]
            if len(found) > 1:
                self.conflicts += 1
            return found[0] if len(found) == 1 else None


class _Behind:
    """The switch's side at the shared address: the device on the open channel."""

    def __init__(self, switch: SwitchModel) -> None:
        self._switch = switch

    def read(self, register: int, count: int) -> Optional[bytes]:
        device = self._switch.route()
        if device is None:
            return None
        return device.read(register, count)  # type: ignore[attr-defined]

    def write(self, register: int, byte: int) -> bool:
        device = self._switch.route()
        if device is None:
            return True
        return bool(device.write(register, byte))  # type: ignore[attr-defined]
