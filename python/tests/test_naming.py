"""Every public camelCase name has a snake_case twin, RobotPy 2027's style,
in every season, and the two behave alike: the same function (or one that
only renames keywords), the same results and the same bus traffic."""

import inspect
import re

import pytest

import tincta
from tincta import CIEColor, ColorMatch, Target, TargetFile, Tincta, TinctaReader
from zoven_standin import Color, port

CAMEL = re.compile(r"[a-z][a-z0-9]*[A-Z]\w*")
CONSTANT = re.compile(r"k[A-Z0-9]")  # kAddress and the like keep their names

OWNERS = [
    tincta,
    Tincta,
    Tincta.RawColor,
    Tincta.Snapshot,
    Tincta.StatusSnapshot,
    Tincta.Settings,
    TinctaReader,
    TinctaReader.Reading,
    ColorMatch,
    ColorMatch.Result,
    ColorMatch.NamedColor,
    CIEColor,
    Target,
    TargetFile,
]


def camelNames(owner):
    names = owner.__all__ if inspect.ismodule(owner) else dir(owner)
    return [n for n in names if CAMEL.fullmatch(n) and not CONSTANT.match(n)]


def twinName(owner, camel):
    """The one public name of owner in small letters joined by "_" with camel's letters."""
    public = owner.__all__ if inspect.ismodule(owner) else dir(owner)
    twins = [
        n for n in public if n != camel and n == n.lower() and n.replace("_", "") == camel.lower()
    ]  # fmt: skip
    assert len(twins) == 1, "%s.%s: %s" % (owner.__name__, camel, twins)
    return twins[0]


def underlying(value):
    if isinstance(value, (staticmethod, classmethod)):
        value = value.__func__
    return getattr(value, "__wrapped__", value)


def test_every_camel_case_name_has_one_snake_case_twin_for_the_same_thing():
    checked = 0
    for owner in OWNERS:
        for camel in camelNames(owner):
            where = "%s.%s" % (owner.__name__, camel)
            assert underlying(inspect.getattr_static(owner, twinName(owner, camel))) is underlying(
                inspect.getattr_static(owner, camel)
            ), where
            checked += 1
    assert checked > 60  # the loop saw the API, not an empty list


@pytest.mark.parametrize(
    "owner, snake",
    [
        (Tincta, "get_cie_color"),  # an acronym is one word
        (Tincta, "get_ir"),
        (Tincta, "configure_proximity_sensor_led"),
        (Tincta, "to_cie_color"),
        (CIEColor, "to_rgb"),
        (CIEColor, "get_x"),
        (TinctaReader.Reading, "is_new"),
        (Tincta.Settings, "color_rate"),
        (ColorMatch, "load_deployed_target_file"),
        (tincta, "check_target_name"),
    ],
)
def test_the_spellings_teams_write(owner, snake):
    assert hasattr(owner, snake)


# Each call runs twice on the same chip state, through the camelCase name
# and its twin; results and transfers must match.
CALLS = [
    ("getColor", ()),
    ("getRawColor", ()),
    ("getCIEColor", ()),
    ("getIR", ()),
    ("getProximity", ()),
    ("getSnapshot", ()),
    ("getStatusSnapshot", ()),
    ("hasReset", ()),
    ("isConnected", ()),
    ("isSimulated", ()),
    ("setGain", (Tincta.GainFactor.k9x,)),
    ("configureColorSensor", (Tincta.ColorResolution.k17bit, Tincta.ColorMeasurementRate.k50ms)),
    ("configureProximitySensor", (Tincta.ProximityResolution.k9bit, Tincta.ProximityMeasurementRate.k6ms)),
    ("configureProximitySensorLED", (Tincta.LEDPulseFrequency.k90kHz, Tincta.LEDCurrent.kPulse25mA, 9)),
    ("getSettings", ()),
    ("toColor", (Tincta.RawColor(300, 200, 100, 0),)),
    ("maxColorCount", (Tincta.ColorResolution.k18bit,)),
    ("measurementPeriod", (Tincta.kDefaultSettings,)),
]  # fmt: skip


@pytest.mark.parametrize("camel, args", CALLS, ids=[c[0] for c in CALLS])
@pytest.mark.parametrize("season", [2026, 2027])
def test_the_sensor_answers_alike_to_both_names(chip, configured, camel, args):
    seen = []
    for name in (camel, twinName(Tincta, camel)):
        chip.setRawCounts(40000, 20000, 30000, 10000)  # data-ready again for each
        chip.setProximity(1234)
        chip.clearTransfers()
        result = getattr(configured, name)(*args)
        seen.append((result, chip.transferLines()))
    assert seen[0] == seen[1]


@pytest.mark.parametrize("season", [2026, 2027])
def test_twins_with_camel_case_parameters_take_them_in_snake_case(standin, tmp_path):
    (tmp_path / "targets.json").write_text(
        '{"threshold": 0.9, "targets": [{"name": "red", "red": 0.6, "green": 0.3, "blue": 0.1}]}'
    )
    standin.setDeployDirectory(str(tmp_path))
    matcher = ColorMatch.load_deployed_target_file(file_name="targets.json")
    assert matcher.getTargets() == ColorMatch.loadDeployedTargetFile(fileName="targets.json").getTargets()
    seen = Color(0.59, 0.31, 0.1)
    assert matcher.match_color(color_to_match=seen) == matcher.matchColor(colorToMatch=seen)
    assert matcher.match_closest_color(color_to_match=seen).name == "red"
    assert list(inspect.signature(ColorMatch.match_color).parameters) == ["self", "color_to_match"]
    for wrong in ({"colour": seen}, {"colorToMatch": seen, "color_to_match": seen}):
        with pytest.raises(TypeError):
            matcher.match_color(**wrong)  # unknown, or given twice


def test_fields_read_alike_under_both_names():
    raw = Tincta.RawColor(1, 2, 3, 4)
    values = [
        TinctaReader.Reading(raw, Color(0.5, 0.3, 0.2), 5, 6.5, 7, 8, True, True),
        Tincta.StatusSnapshot(0x28, Tincta.Snapshot(raw, 9)),
        Tincta.kDefaultSettings._replace(ledPulses=10),
    ]
    for value in values:
        for camel in camelNames(type(value)):
            if not callable(getattr(value, camel)):
                assert getattr(value, twinName(type(value), camel)) == getattr(value, camel), camel
    reading, status = values[0], values[1]
    assert (reading.measured_at, reading.is_new, reading.has_measurement()) == (6.5, True, True)
    assert status.reset_flag() and values[2].led_pulses == 10


def test_named_tuples_are_built_and_replaced_by_either_name():
    defaults = Tincta.kDefaultSettings
    fast = Tincta.ColorMeasurementRate.k25ms
    assert defaults._replace(color_rate=fast) == defaults._replace(colorRate=fast)
    byField = {twinName(Tincta.Settings, f): getattr(defaults, f) for f in camelNames(Tincta.Settings)}
    assert Tincta.Settings(gain=defaults.gain, **byField) == defaults
    with pytest.raises(TypeError):
        defaults._replace(colorRate=fast, color_rate=fast)
    with pytest.raises(ValueError):
        defaults._replace(colour_rate=fast)  # as namedtuple refuses any unknown field
