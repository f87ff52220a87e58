"""The background reader against the chip model.

Nothing waits a fixed time: each test waits for the reader's polls or for
the chip's log (pytest's run is the only cap).
"""

import os
import threading
import time

import pytest

from tincta import Tincta, TinctaReader
from tincta._tincta import _CONFIG_GROUPS
from zoven_standin import port

CAP = 60.0  # seconds; a cap for a reader that never polls, not a wait
POLL = "read 07 15:"


@pytest.fixture
def readers():
    made = []
    yield made
    for reader in made:
        reader.close()


def fastReader(readers, sensor):
    reader = TinctaReader(sensor)
    reader.setPeriod(TinctaReader.kMinimumPeriod)
    readers.append(reader)
    return reader


def awaitPolls(reader, n):
    polls = reader.getReading().polls
    assert reader.waitForPolls(polls + n, CAP), "the reader polls"


def gate(chip, freeReads, entered, release):
    """The first freeReads reads pass; each later one sets entered and waits for release."""
    reads = [0]

    def before(register, count):
        reads[0] += 1
        if reads[0] > freeReads:
            entered.set()
            release.wait()

    chip.beforeRead = before


def test_one_poll_is_one_transaction_and_its_reading_is_new_once(chip, configured, readers):
    chip.setRawCounts(6000, 3000, 1000, 500)
    chip.setProximity(99)
    release = threading.Event()
    gate(chip, 1, threading.Event(), release)
    try:
        reader = TinctaReader(configured)
        readers.append(reader)
        assert reader.waitForPolls(1, CAP)
        reading = reader.getReading()
        assert reading.hasMeasurement() and reading.isNew and reading.connected
        assert reading.sequence == 1
        assert reading.raw == Tincta.RawColor(6000, 3000, 1000, 500)
        assert reading.proximity == 99
        assert reading.color == Tincta.toColor(reading.raw)
        assert reading.age() >= 0.0
        assert not reader.getReading().isNew, "seen once"
        assert chip.transferLines() == [
            "read 07 15: 09 63 00 f4 01 00 b8 0b 00 e8 03 00 70 17 00"
        ], "status, proximity and colour in one read"
        for _ in range(1000):  # robot code never touches the bus
            reader.getReading()
            reader.isConnected()
        assert chip.transferCount() == 1
    finally:
        release.set()


def test_before_the_first_poll_there_is_no_measurement(chip, readers):
    chip.absent = True
    reader = TinctaReader(Tincta(port(0)))
    readers.append(reader)
    reading = reader.getReading()
    assert not reading.hasMeasurement()
    assert reading.raw == Tincta.RawColor(0, 0, 0, 0) and reading.proximity == 0
    assert reading.age() == float("inf"), "never fresh"


def test_period_follows_the_slower_measurement_rate(chip, configured, readers):
    assert TinctaReader.periodFor(Tincta.kDefaultSettings) == 0.2  # 19 bits integrate 200 ms
    reader = fastReader(readers, configured)
    reader.configureColorSensor(Tincta.ColorResolution.k16bit, Tincta.ColorMeasurementRate.k25ms)
    reader.configureProximitySensor(
        Tincta.ProximityResolution.k8bit, Tincta.ProximityMeasurementRate.k400ms
    )
    awaitPolls(reader, 2)
    assert chip.register(0x04) == 0x40, "written on the reader's thread"
    assert chip.register(0x03) == 0x07
    reader.setPeriod(0)
    assert reader.getPeriod() == 0.4
    reader.setPeriod(1e-9)
    assert reader.getPeriod() == TinctaReader.kMinimumPeriod


def test_a_failed_setting_is_tried_again_until_it_sticks(chip, configured, readers):
    reader = fastReader(readers, configured)
    chip.failWrites = True
    reader.setGain(Tincta.GainFactor.k18x)
    awaitPolls(reader, 2)
    assert chip.register(0x05) == 0x01
    chip.failWrites = False
    awaitPolls(reader, 2)
    assert chip.register(0x05) == 0x04
    assert configured.getSettings().gain is Tincta.GainFactor.k18x


def test_a_value_out_of_range_is_written_once_as_the_sensor_keeps_it(chip, configured, readers):
    # The reader brings it into range as the sensor's own setter does, so the
    # write sticks and is not tried again at every poll.
    reader = fastReader(readers, configured)
    reader.configureProximitySensorLED(
        Tincta.LEDPulseFrequency.k60kHz, Tincta.LEDCurrent.kPulse100mA, 300
    )
    chip.awaitTransfers("write 02:", 0, 1)
    awaitPolls(reader, 3)
    assert [t for t in chip.transferLines() if t.startswith("write 02:")] == ["write 02: ff"]
    assert configured.getSettings().ledPulses == 255


def test_an_absent_chip_is_not_connected_and_keeps_the_last_measurement(chip, configured, readers):
    chip.measure(10, 20, 30, 40, 5)
    reader = fastReader(readers, configured)
    awaitPolls(reader, 1)
    chip.absent = True
    awaitPolls(reader, 2)
    reading = reader.getReading()
    assert not reading.connected and not reader.isConnected()
    assert reading.raw == Tincta.RawColor(10, 20, 30, 40), "the last good measurement"
    chip.absent = False
    chip.measure(11, 21, 31, 41, 6)
    awaitPolls(reader, 2)
    assert reader.isConnected()
    assert reader.getReading().sequence == reading.sequence + 1


def test_a_reading_is_new_only_when_the_chip_has_measured_again(chip, configured, readers):
    chip.measure(1, 2, 3, 4, 50)
    reader = fastReader(readers, configured)
    assert reader.waitForPolls(1, CAP)
    first = reader.getReading()
    assert first.isNew and first.sequence == 1
    awaitPolls(reader, 3)  # the chip has not measured since: nothing new
    again = reader.getReading()
    assert not again.isNew and again.sequence == 1 and again.polls >= first.polls + 3
    chip.setProximity(60)  # proximity alone is no new reading, only a new proximity ...
    awaitPolls(reader, 2)
    alone = reader.getReading()
    assert (alone.sequence, alone.isNew, alone.proximity) == (1, False, 60)
    chip.setRawCounts(5, 6, 7, 8)  # ... a colour measurement is, with the latest proximity
    awaitPolls(reader, 2)
    reading = reader.getReading()
    assert (reading.sequence, reading.raw, reading.proximity) == (
        2, Tincta.RawColor(5, 6, 7, 8), 60,
    )  # fmt: skip


def test_failed_polls_keep_the_last_measurement_and_miss_no_new_one(chip, configured, readers):
    chip.measure(1, 1, 1, 1, 1)
    reader = fastReader(readers, configured)
    awaitPolls(reader, 1)
    before = reader.getReading()
    chip.failNextTransfers(3)
    chip.setRawCounts(9, 9, 9, 9)  # measured while the reads fail: still ready after them
    awaitPolls(reader, 4)
    after = reader.getReading()
    assert after.sequence == before.sequence + 1
    assert after.raw == Tincta.RawColor(9, 9, 9, 9)


def test_after_a_settings_change_the_first_new_reading_is_measured_under_it(standin, readers):
    # On the C++ emulator, which measures in real time: 16 bits integrate an
    # eighth as long as 19, so give an eighth of the counts.
    program = os.environ.get("TINCTA_EMULATOR_PIPE")
    if not program:
        pytest.skip("TINCTA_EMULATOR_PIPE names no emulator program")
    from emulator_pipe import EmulatorChip

    chip = EmulatorChip(program)
    try:
        standin.attach(0, Tincta.kAddress, chip)
        chip.setRawCounts(8000, 8000, 8000, 800)
        reader = TinctaReader(Tincta(port(0)))
        readers.append(reader)
        first = waitForReading(reader, lambda r: r.raw.red == 8000)
        reader.configureColorSensor(
            Tincta.ColorResolution.k16bit, Tincta.ColorMeasurementRate.k25ms
        )
        after = waitForReading(reader, lambda r: r.sequence > first.sequence)
        assert after.raw.red == 1000, "no count measured before the change"
    finally:
        reader.close()
        chip.close()


def lastConfigurationWrite(settings):
    """The last write of a start-up or restore with these settings, as the log has it."""
    last = _CONFIG_GROUPS[-1]
    return "write %02x: %02x" % (last.register, last.encode(settings))


# What a change asks, the prefix of its last write, and which measurements it
# holds back for a chip period: only those it changes, both after a restore.
HOLDS = [
    ("gain", lambda r, chip: r.setGain(Tincta.GainFactor.k9x), "write 05:", True, False),
    (
        "colour rate",
        lambda r, chip: r.configureColorSensor(
            Tincta.ColorResolution.k17bit, Tincta.ColorMeasurementRate.k2000ms
        ),
        "write 04:", True, False,
    ),
    (
        "proximity rate",
        lambda r, chip: r.configureProximitySensor(
            Tincta.ProximityResolution.k9bit, Tincta.ProximityMeasurementRate.k100ms
        ),
        "write 03:", False, True,
    ),
    (
        "LED",
        lambda r, chip: r.configureProximitySensorLED(
            Tincta.LEDPulseFrequency.k90kHz, Tincta.LEDCurrent.kPulse25mA, 32
        ),
        "write 02:", False, True,
    ),
    (
        "pulses",
        lambda r, chip: r.configureProximitySensorLED(
            Tincta.LEDPulseFrequency.k60kHz, Tincta.LEDCurrent.kPulse100mA, 7
        ),
        "write 02:", False, True,
    ),
    ("restore", lambda r, chip: chip.powerOnReset(), None, True, True),
]  # fmt: skip


@pytest.mark.parametrize(
    "change, lastWrite, colourHeld, proximityHeld",
    [h[1:] for h in HOLDS],
    ids=[h[0] for h in HOLDS],
)
def test_polling_faster_than_the_chip_publishes_nothing_measured_before_a_change(
    change, lastWrite, colourHeld, proximityHeld, chip, configured, readers
):
    # The chip measures every 2 s, the reader polls every millisecond: what
    # the chip shows within a period of a change was measured, at least in
    # part, before it; only what the change changes is held back.
    period = 2.0
    configured.configureColorSensor(
        Tincta.ColorResolution.k16bit, Tincta.ColorMeasurementRate.k2000ms
    )  # before the reader, which then holds nothing back
    reader = fastReader(readers, configured)
    awaitPolls(reader, 2)
    before = reader.getReading()
    start = time.monotonic()
    at = chip.transferCount()
    change(reader, chip)
    chip.awaitTransfers(lastWrite or lastConfigurationWrite(configured.getSettings()), at, 1)
    chip.measure(9, 9, 9, 9, 9)
    awaitPolls(reader, 2)
    reading = reader.getReading()
    if time.monotonic() - start < period:  # else this run was too slow to tell
        assert reading.sequence == before.sequence + (0 if colourHeld else 1), "colour"
        assert (reading.proximity != 9) == proximityHeld, "proximity, alone or with the colour"
    if colourHeld:
        assert reading.sequence == before.sequence or reading.measuredAt >= start + period


def waitForReading(reader, done):
    """Poll by poll until done(reading) holds; that reading."""
    while True:
        reading = reader.getReading()
        if done(reading):
            return reading
        assert reader.waitForPolls(reading.polls + 1, CAP), "the reader polls"


def test_a_reset_mid_run_is_reported_once_and_healed_with_the_users_settings(
    chip, configured, readers, standin
):
    chip.measure(100, 200, 300, 400, 10)
    # At the chip's own period: after the restore the reader trusts the
    # chip's data-ready bits from a period on, and polls a period on.
    reader = TinctaReader(configured)
    readers.append(reader)
    reader.setGain(Tincta.GainFactor.k18x)
    reader.configureColorSensor(Tincta.ColorResolution.k17bit, Tincta.ColorMeasurementRate.k50ms)
    awaitPolls(reader, 2)
    reportsBefore = len(standin.reports())
    resetAt = chip.transferCount()
    chip.powerOnReset()
    chip.awaitTransfers(lastConfigurationWrite(configured.getSettings()), resetAt, 1)
    chip.measure(110, 210, 310, 410, 11)  # the first measurement after it
    awaitPolls(reader, 2)
    assert reader.getResetCount() == 1
    reports = standin.reports()[reportsBefore:]
    assert [(r.error, r.text) for r in reports] == [
        (False, "ZOVEN color sensor has reset; restoring its settings")
    ]
    assert chip.register(0x00) == 0x07, "measurements on again"
    assert chip.register(0x05) == 0x04
    assert chip.register(0x04) == 0x31
    assert reader.getReading().raw == Tincta.RawColor(110, 210, 310, 410)


def test_a_restore_that_fails_is_tried_again_and_publishes_no_zeros(chip, configured, readers):
    chip.measure(7, 8, 9, 10, 11)
    reader = fastReader(readers, configured)
    awaitPolls(reader, 1)
    sequence = reader.getReading().sequence
    chip.failWrites = True
    chip.powerOnReset()
    awaitPolls(reader, 3)
    assert chip.register(0x00) == 0x00, "not restored yet"
    reading = reader.getReading()
    assert reading.sequence == sequence, "a reset chip's zeros are no measurement"
    assert reading.raw == Tincta.RawColor(7, 8, 9, 10)
    chip.failWrites = False
    awaitPolls(reader, 2)
    assert chip.register(0x00) == 0x07
    assert reader.getResetCount() == 1


def test_a_sensor_that_was_absent_at_start_is_restored_when_it_answers(chip, readers):
    chip.absent = True
    sensor = Tincta(port(0))
    chip.powerOnReset()
    reader = TinctaReader(sensor)  # at the chip's own period, as after a reset above
    readers.append(reader)
    awaitPolls(reader, 1)
    start = chip.transferCount()
    chip.absent = False
    chip.awaitTransfers(lastConfigurationWrite(Tincta.kDefaultSettings), start, 1)  # restored
    chip.measure(5, 6, 7, 8, 9)
    awaitPolls(reader, 2)
    assert reader.isConnected()
    assert chip.register(0x00) == 0x07
    assert reader.getReading().raw == Tincta.RawColor(5, 6, 7, 8)
    sensor.close()


def test_close_waits_for_the_transfer_in_flight(chip, configured):
    entered, release = threading.Event(), threading.Event()
    gate(chip, 0, entered, release)
    reader = TinctaReader(configured)
    assert entered.wait(CAP)
    transfersWhenClosed = []

    def closeIt():
        reader.close()
        transfersWhenClosed.append(chip.transferCount())

    closer = threading.Thread(target=closeIt)
    closer.start()
    # waitForPolls gives up as soon as close() has asked the thread to stop.
    assert not reader.waitForPolls(1 << 62, CAP)
    release.set()
    closer.join()
    assert transfersWhenClosed == [1], "close returned after the transfer ended"
    assert chip.transferCount() == 1, "and nothing followed it"


def test_simulation_readings_come_from_the_simulated_values(chip, standin, readers):
    standin.setSimulation(True)
    sensor = Tincta(port(0))
    device = "ZOVEN Tincta[0,82]"
    standin.setSimValue(device, "Red", 11.0)
    standin.setSimValue(device, "Proximity", 22.0)
    reader = fastReader(readers, sensor)
    awaitPolls(reader, 1)
    reading = reader.getReading()
    assert reading.raw.red == 11 and reading.proximity == 22
    assert chip.transferCount() == 0


def test_without_a_sensor_it_reports_and_never_connects(standin, readers):
    reader = fastReader(readers, None)
    reader.setGain(Tincta.GainFactor.k1x)
    awaitPolls(reader, 2)
    assert not reader.isConnected()
    assert standin.errorTexts() == ["TinctaReader was given no ZOVEN color sensor"]


def test_an_owned_sensor_is_closed_with_the_reader(standin):
    standin.setSimulation(True)
    reader = TinctaReader(port(0))
    reader.close()
    reader.close()
    import gc

    gc.collect()
    assert standin.freeCount() == 1


def test_bad_arguments_are_refused(readers):
    with pytest.raises(TypeError):
        TinctaReader(0)
    reader = fastReader(readers, None)
    with pytest.raises(ValueError):
        reader.setGain(99)
