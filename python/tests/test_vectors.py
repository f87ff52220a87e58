"""The vectors shared with the C++ and Java libraries, and the transfer logs
compared with the C++ library's own runner."""

import math
import os
import subprocess
import sys

import pytest
import zoven_standin

import shared_vectors
from tincta import CIEColor, ColorMatch, Tincta, TinctaReader
from tincta._reader import Reading
from tincta._tincta import _COLOR_MEASUREMENT, _CONFIG_GROUPS, _PROXIMITY_MEASUREMENT
from zoven_standin import Color, port

VECTORS = shared_vectors.load(os.environ.get("TINCTA_VECTORS", shared_vectors.DEFAULT_PATH))


def lines(kind):
    return pytest.mark.parametrize("line", VECTORS.of(kind), ids=str)


def sensorReading(register, data, call):
    """A sensor on a register file holding data from register on; call's result."""
    bench = shared_vectors.Bench()
    try:
        bench.device.set(register, data)
        bench.sensor = Tincta(port(0))
        return call(bench.sensor)
    finally:
        bench.close()


def hexBytes(tokens):
    return [int(t, 16) for t in tokens]


@lines("block")
def test_colour_block(line):
    raw = sensorReading(0x0A, hexBytes(line.given), Tincta.getRawColor)
    assert [raw.red, raw.green, raw.blue, raw.ir] == [int(t) for t in line.expected]


@lines("ir")
def test_infrared(line):
    assert sensorReading(0x0A, hexBytes(line.given), Tincta.getIR) == int(line.expected[0])


@lines("proximity")
def test_proximity(line):
    assert sensorReading(0x08, hexBytes(line.given), Tincta.getProximity) == int(line.expected[0])


@lines("snapshot")
def test_snapshot(line):
    s = sensorReading(0x08, hexBytes(line.given), Tincta.getSnapshot)
    assert [*s.color, s.proximity] == [int(t) for t in line.expected]


# RobotPy's wpilib.Color rounds as frc::Color of the same season does: the C++
# numbers hold for 2020-2023. From 2024 both round up to the next 1/4096.
MIDPOINT_SEASONS = (2020, 2021, 2022, 2023)


def eighths(color):
    """Components in 1/8192 units, as the vectors give them."""
    return [round(c * 8192) for c in (color.red, color.green, color.blue)]


def cppColumn(line):
    cpp = line.expected.index("cpp")
    return line.expected[cpp + 1 : line.expected.index("java")]


@pytest.mark.parametrize("season", MIDPOINT_SEASONS)
@lines("colour")
def test_normalised_colour(line, season, standin):
    raw = Tincta.RawColor(*(int(t) for t in line.given), 0)
    assert eighths(Tincta.toColor(raw)) == [int(t) for t in cppColumn(line)]


@pytest.mark.parametrize("season", MIDPOINT_SEASONS)
@lines("rgb")
def test_cie_to_srgb(line, season, standin):
    xyz = CIEColor(*(float(t) for t in line.given))
    assert eighths(xyz.toRGB()) == [int(t) for t in cppColumn(line)]


@pytest.mark.parametrize("season", MIDPOINT_SEASONS)
@lines("match")
def test_match(line, season, standin):
    matcher = ColorMatch()
    targets = [Color(1.0, 0.0, 0.0), Color(0.0, 1.0, 0.0)]
    for target in targets:
        matcher.addColorMatch(target)
    result = matcher.matchClosestColor(Color(*(float(t) for t in line.given)))
    index, confidence = cppColumn(line)
    assert result.color == targets[int(index)]
    assert "%.6f" % result.confidence == confidence


@lines("config")
def test_configuration_writes(line):
    bench = shared_vectors.Bench()
    try:
        bench.sensor = Tincta(port(0))
        del bench.log[:]
        shared_vectors.call(bench.sensor, line.given[0], line.given[1:])
        written = ["%s=%s" % (entry[6:8], entry[10:12]) for entry in bench.log]
        assert written == line.expected
    finally:
        bench.close()


def test_every_enumeration_has_exactly_the_listed_codes():
    listed = {}
    for line in VECTORS.of("code"):
        enumeration, name, code = line.given
        listed.setdefault(enumeration, {})[name] = int(code, 16)
    for enumeration, codes in listed.items():
        members = getattr(Tincta, enumeration)
        assert {m.name: m.value for m in members} == codes, enumeration


def micros(seconds):
    return str(round(seconds * 1e6))


@pytest.mark.parametrize(
    "kind, time",
    [
        ("colourrate", Tincta.colorMeasurementPeriod),
        ("integration", lambda code: Tincta.colorIntegrationTime(Tincta.ColorResolution(code))),
        ("proximityrate", Tincta.proximityMeasurementPeriod),
    ],
)
def test_chip_timing(kind, time):
    listed = VECTORS.of(kind)
    assert listed
    for line in listed:
        assert [micros(time(int(line.given[0], 16)))] == line.expected, str(line)


@lines("period")
def test_measurement_period(line):
    colorResolution, colorRate, proximityRate = line.given
    settings = Tincta.kDefaultSettings._replace(
        colorResolution=Tincta.ColorResolution[colorResolution],
        colorRate=Tincta.ColorMeasurementRate[colorRate],
        proximityRate=Tincta.ProximityMeasurementRate[proximityRate],
    )
    assert [micros(TinctaReader.periodFor(settings))] == line.expected
    assert TinctaReader.periodFor(settings) == Tincta.measurementPeriod(settings)


def settingsText(settings):
    return [str(v) if isinstance(v, int) and not hasattr(v, "name") else v.name for v in settings]


def test_defaults_and_start_up():
    (defaults,) = VECTORS.of("defaults")
    (startup,) = VECTORS.of("startup")
    assert settingsText(Tincta.kDefaultSettings) == defaults.expected
    bench = shared_vectors.Bench()
    try:
        bench.sensor = Tincta(port(0))
        assert settingsText(bench.sensor.getSettings()) == defaults.expected
        written = [
            "%s=%s" % (entry[6:8], entry[10:12]) for entry in bench.log if entry.startswith("write ")
        ]
        assert written == startup.expected
    finally:
        bench.close()


def measurementsText(measurements):
    """The measurements as the vectors name them."""
    names = [n for bit, n in ((_COLOR_MEASUREMENT, "colour"), (_PROXIMITY_MEASUREMENT, "proximity"))
             if measurements & bit]  # fmt: skip
    return "+".join(names) or "none"


def test_setting_groups_in_table_order():
    listed = [(line.given, line.expected) for line in VECTORS.of("group")]
    groups = [
        ([str(i)], ["%02x" % g.register, measurementsText(g.measurements)] + g.name.split())
        for i, g in enumerate(_CONFIG_GROUPS)
    ]
    assert groups == listed


@lines("batch")
def test_reader_batches_go_out_in_table_order(line):
    assert shared_vectors.readerBatch(line.given) == line.expected


def test_age_before_any_measurement():
    (line,) = VECTORS.of("age")
    assert (line.given, line.expected) == (["none"], ["longest"])
    none = Reading(Tincta.RawColor(0, 0, 0, 0), Color(0, 0, 0), 0, 0.0, 0, 0, False, False)
    assert none.age() == math.inf


@pytest.mark.parametrize("scenario", VECTORS.scenarios, ids=lambda s: s.name)
def test_scenario(scenario):
    assert shared_vectors.runScenario(scenario) == scenario.expected


CPP_RUNNER = os.environ.get("TINCTA_CPP_TRANSFER_LOG")


@pytest.mark.skipif(not CPP_RUNNER, reason="TINCTA_CPP_TRANSFER_LOG names no C++ runner")
def test_transfer_logs_match_the_cpp_library(tmp_path):
    vectors = os.environ.get("TINCTA_VECTORS", shared_vectors.DEFAULT_PATH)
    cpp = subprocess.run(
        [CPP_RUNNER, vectors], check=True, stdout=subprocess.PIPE, universal_newlines=True
    ).stdout.splitlines()
    ours = tmp_path / "transfers-python.log"
    assert shared_vectors.main(["shared_vectors", vectors, str(ours)]) == 0
    python = ours.read_text(encoding="utf-8").splitlines()
    assert cpp, "the C++ runner logged nothing"
    for number, (c, p) in enumerate(zip(cpp, python), 1):
        assert p == c, "the logs differ at line %d" % number
    assert len(python) == len(cpp)


def test_every_kind_of_vector_is_checked_here():
    # A kind another library's tests added and these do not read would pass
    # unnoticed; name it here once it is checked above.
    checked = {"block", "ir", "proximity", "snapshot", "colour", "rgb", "match", "config", "code"}
    checked |= {"colourrate", "integration", "proximityrate", "period", "defaults", "startup"}
    checked |= {"age", "batch", "group"}
    assert {line.kind for line in VECTORS.lines} <= checked
