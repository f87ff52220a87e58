"""The sensor over each season's RobotPy API: simulated values, reports,
colours and the port type. The stand-in offers only the names of the season
chosen, so a call of another season's API fails here."""

import gc

import hal
import pytest

import zoven_standin
from tincta import ColorMatch, Tincta, TinctaReader, TargetFile, Target
from zoven_standin import port

SEASONS = zoven_standin.SEASONS
DEVICE = "ZOVEN Tincta[1,82]"


@pytest.mark.parametrize("season", SEASONS)
def test_simulation_creates_the_five_values_with_the_seasons_flag(season, standin):
    standin.setSimulation(True)
    sensor = Tincta(port(1))
    values = standin.simValues(DEVICE)
    assert [v.name for v in values] == ["Red", "Green", "Blue", "IR", "Proximity"]
    # 2020: readonly=False; from 2021 the direction kInput, which is 0; from
    # 2027 the enumerator Direction.INPUT itself, which is no int.
    if season >= zoven_standin.SNAKE_CASE:
        flag = hal.SimDevice.Direction.INPUT
    else:
        flag = False if season == 2020 else 0
    assert all(type(v.direction) is type(flag) and v.direction == flag for v in values)
    assert all(v.value == 0.0 for v in values)
    standin.setSimValue(DEVICE, "Green", 250.9)
    assert sensor.getRawColor() == Tincta.RawColor(0, 250, 0, 0)
    sensor.close()
    gc.collect()
    assert standin.freeCount() == 1
    assert standin.deviceNames() == []


@pytest.mark.parametrize("season", SEASONS)
def test_a_missing_sensor_is_reported_through_the_seasons_call(season, standin):
    sensor = Tincta(port(0))
    assert standin.reports() == [
        zoven_standin.Report(True, "Could not find ZOVEN color sensor", False)
    ]
    assert not sensor.isConnected()


@pytest.mark.parametrize("season", SEASONS)
def test_a_reset_is_reported_as_a_warning_through_the_seasons_call(season, standin, chip):
    sensor = Tincta(port(0))
    chip.powerOnReset()
    reader = TinctaReader(sensor)
    reader.setPeriod(TinctaReader.kMinimumPeriod)
    try:
        while reader.getResetCount() == 0:
            assert reader.waitForPolls(reader.getReading().polls + 1, 60.0), "the reader polls"
    finally:
        reader.close()
        sensor.close()
    assert standin.reports() == [
        zoven_standin.Report(False, "ZOVEN color sensor has reset; restoring its settings", False)
    ]


@pytest.mark.parametrize("season", SEASONS)
def test_colours_are_built_from_floats(season, standin):
    # From 2024 wpilib.Color(1, 0, 0) is the 0-255 constructor; a target file
    # written with whole numbers must still give pure red.
    matcher = ColorMatch.fromTargetFile(
        TargetFile(0.5, [Target("red", 1, 0, 0), Target("green", 0, 1, 0)])
    )
    result = matcher.matchColor(Tincta.toColor(Tincta.RawColor(500, 0, 0, 0)))
    assert result is not None and result.name == "red"
    assert result.color.red == 1.0
    assert result.confidence > 0.99


@pytest.mark.parametrize(
    "season, grey, dark",
    [(2020, 2731, 1), (2023, 2731, 1), (2024, 2732, 0), (2026, 2732, 0), (2027, 2732, 0)],
)
def test_normalised_colour_rounds_as_the_seasons_color(season, grey, dark, standin):
    # Midpoint of the 1/4096 step before 2024 (as frc::Color), its top after
    # (wpiutil.Color in 2027 alpha 6 still rounds up).
    color = Tincta.toColor(Tincta.RawColor(100, 100, 100, 0))
    assert round(color.red * 8192) == grey
    black = Tincta.toColor(Tincta.RawColor(0, 0, 0, 0))
    assert round(black.red * 8192) == dark


@pytest.mark.parametrize("port", [0, 1, "kOnboard", None])
def test_the_port_must_be_an_i2c_port(port):
    with pytest.raises(TypeError):
        Tincta(port)


def test_a_port_that_cannot_be_opened_works_as_a_missing_sensor(standin):
    standin.setOpenFailure(0, RuntimeError("port in use"))
    sensor = Tincta(port(0))
    assert standin.errorTexts() == ["Could not find ZOVEN color sensor"]
    assert sensor.getRawColor() == Tincta.RawColor(0, 0, 0, 0)
    assert sensor.getSnapshot() is None
    assert not sensor.reinitialize()


def test_a_transfer_that_raises_counts_as_failed(chip, configured):
    chip.setRawCounts(1, 2, 3, 4)
    assert configured.getSnapshot() is not None

    def explode(register, count):
        raise OSError("bus error")

    chip.beforeRead = explode
    assert configured.getSnapshot() is None
    assert configured.getRawColor() == Tincta.RawColor(0, 0, 0, 0)
    assert configured.getIR() == 0.0
    assert not configured.isConnected()


def test_closing_twice_and_using_a_closed_sensor(chip):
    sensor = Tincta(port(0))
    sensor.close()
    sensor.close()
    assert sensor.getProximity() == 0
    assert not sensor.hasReset()
    assert not sensor.isConnected()


@pytest.mark.parametrize(
    "call",
    [
        lambda s: s.setGain(5),
        lambda s: s.configureColorSensor(0x70, Tincta.ColorMeasurementRate.k25ms),
        lambda s: s.configureProximitySensor(Tincta.ProximityResolution.k8bit, 0),
        lambda s: s.configureProximitySensorLED(0x00, Tincta.LEDCurrent.kPulse2mA, 8),
    ],
)
def test_an_unknown_code_is_refused_before_any_transfer(chip, configured, call):
    with pytest.raises(ValueError):
        call(configured)
    assert chip.transferCount() == 0


@pytest.mark.parametrize("pulses, written", [(-5, "00"), (0, "00"), (255, "ff"), (300, "ff")])
def test_pulse_counts_are_clamped(chip, configured, pulses, written):
    configured.configureProximitySensorLED(
        Tincta.LEDPulseFrequency.k60kHz, Tincta.LEDCurrent.kPulse100mA, pulses
    )
    assert chip.transferLines() == ["write 01: 1e", "write 02: " + written]
    assert configured.getSettings().ledPulses == int(written, 16)


def test_resolution_helpers():
    assert [Tincta.colorResolutionBits(r) for r in Tincta.ColorResolution] == [
        20, 19, 18, 17, 16, 13,
    ]  # fmt: skip
    assert Tincta.maxColorCount(Tincta.ColorResolution.k19bit) == 524287
    assert [Tincta.proximityResolutionBits(r) for r in Tincta.ProximityResolution] == [8, 9, 10, 11]
    assert [Tincta.gainMultiplier(g) for g in Tincta.GainFactor] == [1, 3, 6, 9, 18]
    assert Tincta.colorIntegrationTime(Tincta.ColorResolution.k13bit) == 0.003125
    assert Tincta.measurementPeriod(Tincta.kDefaultSettings) == 0.2
    fast = Tincta.kDefaultSettings._replace(
        colorResolution=Tincta.ColorResolution.k16bit,
        colorRate=Tincta.ColorMeasurementRate.k25ms,
        proximityRate=Tincta.ProximityMeasurementRate.k6ms,
    )
    assert Tincta.measurementPeriod(fast) == 0.025
    slow = fast._replace(colorRate=Tincta.ColorMeasurementRate.k2000ms)
    assert Tincta.measurementPeriod(slow) == 2.0
