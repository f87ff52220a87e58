"""Sensors behind the I2C switch: each transfer reaches its own sensor,
whatever the threads, and a switch that lost its selection is healed.

Nothing waits a fixed time: tests wait for polls or for what the other
thread does (pytest's run is the only cap).
"""

import os
import threading

import pytest

from chip_model import ChipModel, SwitchModel
from tincta import I2CMux, Tincta, TinctaReader
from zoven_standin import port

CAP = 60.0  # for a reader that never polls; not a wait


@pytest.fixture
def switch(standin):
    return SwitchModel()


@pytest.fixture
def closing():
    """Sensors and readers, closed after the test (readers first)."""
    made = []
    yield made
    for thing in reversed(made):
        thing.close()


def counts(channel):
    """What the chip behind channel sees: light and proximity all its own."""
    raw = Tincta.RawColor(1000 + channel, 2000 + channel, 3000 + channel, 4000 + channel)
    return raw, 100 + channel


def measure(chip, channel):
    raw, proximity = counts(channel)
    chip.setRawCounts(*raw)
    chip.setProximity(proximity)


def chipOn(switch, channel, chip=None):
    chip = chip or ChipModel()
    measure(chip, channel)
    switch.attach(channel, chip)
    return chip


def sensorOn(closing, mux, channel):
    sensor = Tincta(mux, channel)
    closing.append(sensor)
    return sensor


def assertOwn(channel, reading):
    if reading.hasMeasurement():
        assert (reading.raw, reading.proximity) == counts(channel), "channel %d's own" % channel


# The texts every language gives.
ADDRESSES = "the multiplexer's range 0x70 to 0x77 \\(112 to 119\\)$"


@pytest.mark.parametrize(
    "address, channel, error, text",
    [
        (0x6F, 0, ValueError, "^I2CMux: address 111 is outside " + ADDRESSES),
        (0x78, 0, ValueError, "^I2CMux: address 120 is outside " + ADDRESSES),
        (-1, 0, ValueError, "^I2CMux: address -1 is outside " + ADDRESSES),
        (0x70, -1, ValueError, "^Tincta: multiplexer channel -1 is outside the range 0 to 7$"),
        (0x77, 8, ValueError, "^Tincta: multiplexer channel 8 is outside the range 0 to 7$"),
        (0x70, 1 << 70, ValueError, "is outside the range 0 to 7$"),
        (0x70, 2.0, TypeError, "integer"),
        (0x70, None, TypeError, "needs its channel"),
        ("0x70", 0, TypeError, "integer"),
    ],
)
def test_bad_addresses_and_channels_are_refused_before_any_traffic(
    standin, address, channel, error, text
):
    traffic = []
    standin.addObserver(traffic.append)
    with pytest.raises(error, match=text):
        Tincta(I2CMux(port(0), address), channel)
    with pytest.raises(TypeError, match="for a sensor behind an I2CMux"):
        Tincta(port(0), 3)
    assert traffic == [] and standin.errorTexts() == []


def test_selects_only_on_a_change_and_each_read_reaches_its_own_chip(switch, closing):
    chipOn(switch, 1)
    chipOn(switch, 6)
    mux = I2CMux(port(0))
    assert (mux.getAddress(), mux.get_port()) == (I2CMux.kDefaultAddress, port(0))
    one, six = sensorOn(closing, mux, 1), sensorOn(closing, mux, 6)
    assert switch.selects == [0x02, 0x40], "one select per construction"
    assert [one.getProximity(), one.getProximity(), six.getProximity(), six.getProximity()] == [
        101, 101, 106, 106
    ]
    assert one.get_proximity() == 101
    assert switch.selects == [0x02, 0x40, 0x02, 0x40, 0x02]
    assert switch.conflicts == 0


def test_a_lost_selection_fails_one_transfer_and_is_selected_again(switch, closing):
    chipOn(switch, 4)
    sensor = sensorOn(closing, I2CMux(port(0)), 4)
    assert sensor.getProximity() == 104
    switch.powerGlitch()
    assert sensor.getProximity() == 0 and not sensor.isConnected(), "every channel closed"
    assert sensor.getProximity() == 104 and sensor.isConnected(), "selected again"
    assert switch.selects == [0x10, 0x10]


def test_a_failed_select_skips_the_transfer_and_is_tried_again(switch, closing, standin):
    four = chipOn(switch, 4)
    switch.absent = True
    sensor = sensorOn(closing, I2CMux(port(0)), 4)
    assert standin.errorTexts() == ["Could not find ZOVEN color sensor"]
    assert four.transferLines() == [], "nothing reached the chip"
    assert sensor.getSnapshot() is None
    switch.absent = False
    assert sensor.reinitialize()
    assert four.register(0x00) == 0x07, "configured behind its channel"


def test_two_objects_for_one_switch_share_its_selection(switch, closing):
    chipOn(switch, 1)
    chipOn(switch, 2)
    one = sensorOn(closing, I2CMux(port(0)), 1)
    two = sensorOn(closing, I2CMux(port(0), 0x70), 2)
    for _ in range(3):
        assert (one.getProximity(), two.getProximity()) == (101, 102)


def test_simulated_sensors_behind_a_switch_have_their_own_devices_and_no_traffic(standin, closing):
    standin.setSimulation(True)
    traffic = []
    standin.addObserver(traffic.append)
    mux = I2CMux(port(1), 0x71)
    two, five = sensorOn(closing, mux, 2), sensorOn(closing, mux, 5)
    direct = Tincta(port(1))
    closing.append(direct)
    assert standin.deviceNames() == [
        "ZOVEN Tincta[1,113,2]",
        "ZOVEN Tincta[1,113,5]",
        "ZOVEN Tincta[1,82]",
    ]
    assert standin.setSimValue("ZOVEN Tincta[1,113,2]", "Red", 22.0)
    assert standin.setSimValue("ZOVEN Tincta[1,113,5]", "Red", 55.0)
    assert [s.getRawColor().red for s in (two, five, direct)] == [22, 55, 0]
    assert traffic == []


@pytest.fixture(params=["model", "emulator"])
def chipKind(request):
    """Chip models, or the C++ sensor emulator (measuring in real time) over pipes."""
    if request.param == "model":
        return lambda: ChipModel()
    program = os.environ.get("TINCTA_EMULATOR_PIPE")
    if not program:
        pytest.skip("TINCTA_EMULATOR_PIPE names no emulator program")
    from emulator_pipe import EmulatorChip

    def make():
        chip = EmulatorChip(program)
        request.addfinalizer(chip.close)
        return chip

    return make


def startReaders(switch, closing, chipKind, channels):
    """Chips on channels, each with a sensor read by its own reader polling as
    fast as it may, each chip having measured since its sensor's start."""
    mux = I2CMux(port(0))
    chips, readers = [], []
    for channel in channels:
        chips.append(chipOn(switch, channel, chipKind()))
        reader = TinctaReader(sensorOn(closing, mux, channel))
        closing.append(reader)
        reader.setPeriod(TinctaReader.kMinimumPeriod)
        readers.append(reader)
    # Construction read the status, which took the first measurement's data-ready bits.
    for chip, channel in zip(chips, channels):
        measure(chip, channel)
    return chips, readers


def awaitEach(channels, readers, polls):
    """polls more polls of every reader in turn, each reading checked as its own."""
    for _ in range(polls):
        for channel, reader in zip(channels, readers):
            assert reader.waitForPolls(reader.getReading().polls + 1, CAP), "it polls"
            assertOwn(channel, reader.getReading())


def test_three_readers_on_one_switch_get_their_own_readings_through_a_glitch(
    switch, closing, chipKind, standin
):
    # Each reader on its own thread: every reading is its own chip's, through
    # a power glitch of the switch too, which each reader gets over in at most
    # one failed poll; each poll is one transaction on its own chip, and at
    # most one select.
    channels = (0, 3, 7)
    chips, readers = startReaders(switch, closing, chipKind, channels)
    while not all(r.getReading().hasMeasurement() for r in readers):
        awaitEach(channels, readers, 1)
    # A poll in flight may end after the glitch; the first transfer after it
    # fails, once; the next poll of that reader selects again.
    switch.powerGlitch()
    awaitEach(channels, readers, 3)
    assert all(r.isConnected() for r in readers), "healed within a poll"
    assert switch.conflicts == 0
    assert standin.errorTexts() == []

    polls = 0
    for chip, reader in zip(chips, readers):
        reader.close()
        made = reader.getReading().polls
        reached = sum(1 for line in chip.transferLines() if line.startswith("read 07 15:"))
        assert made - 1 <= reached <= made
        polls += made
    # A select per construction, and at most one per poll.
    assert len(switch.selects) <= len(channels) + polls


def test_a_reset_behind_the_switch_is_healed_by_its_own_reader_alone(switch, closing, standin):
    channels = (1, 2, 5)
    chips, readers = startReaders(switch, closing, ChipModel, channels)
    awaitEach(channels, readers, 2)
    at = chips[1].transferCount()
    chips[1].powerOnReset()
    chips[1].awaitTransfers("write 05:", at, 1)  # the restore's last write
    awaitEach(channels, readers, 2)
    assert [r.getResetCount() for r in readers] == [0, 1, 0]
    assert chips[1].register(0x00) == 0x07, "measurements on again"
    assert [r.text for r in standin.reports() if not r.error] == [
        "ZOVEN color sensor has reset; restoring its settings"
    ]


class WatchedLock:
    """A lock that says when a thread has to wait for it."""

    def __init__(self, contended):
        self._lock = threading.Lock()
        self._contended = contended

    def __enter__(self):
        if not self._lock.acquire(blocking=False):
            self._contended()
            self._lock.acquire()
        return self

    def __exit__(self, *exc):
        self._lock.release()


def test_no_other_sensor_can_come_between_a_select_and_its_transfer(
    switch, closing, standin, monkeypatch
):
    # One sensor's transfer is held at the switch, after its select, while
    # another sensor reads on another thread: that one must wait its turn on
    # the multiplexer's lock rather than select its own channel in between.
    chipOn(switch, 1)
    chipOn(switch, 2)
    mux = I2CMux(port(0))
    one, two = sensorOn(closing, mux, 1), sensorOn(closing, mux, 2)
    moved = threading.Event()  # the other sensor selected, or waits for the lock
    monkeypatch.setattr(mux._switch, "lock", WatchedLock(moved.set))
    standin.addObserver(lambda t: moved.set() if t.register is None else None)
    armed, other, read = [True], [], []

    def gate(mask):
        if armed[0]:
            armed[0] = False
            other.append(threading.Thread(target=lambda: read.append(two.getProximity())))
            other[0].start()
            assert moved.wait(CAP)

    switch.beforeRoute = gate
    assert one.getProximity() == 101, "read from its own channel"
    other[0].join()
    assert read == [102]
