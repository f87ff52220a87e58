"""Colour matching and CIE XYZ to sRGB, with frc::Color's midpoint rounding
(RobotPy 2020-2023), where the numbers are the C++ library's."""

import math

import pytest
from hypothesis import given
from hypothesis import strategies as st

from tincta import CIEColor, ColorMatch
from zoven_standin import Color

RED = (1.0, 0.0, 0.0)
GREEN = (0.0, 1.0, 0.0)


@pytest.fixture
def season():
    return 2023  # a midpoint season


def matcher(*targets, threshold=None):
    m = ColorMatch()
    for target in targets:
        m.addColorMatch(Color(*target))
    if threshold is not None:
        m.setConfidenceThreshold(threshold)
    return m


@pytest.mark.parametrize(
    "targets, colour, index, confidence",
    [
        ((RED, GREEN), (0.6, 0.3, 0.1), 0, "0.639533"),
        ((RED, GREEN), (0.5, 0.5, 0.5), 0, "0.422720"),  # a tie: the first added
        ((GREEN, RED), (0.5, 0.5, 0.5), 0, "0.422720"),
        (((0.6, 0.3, 0.1),), (0.6, 0.3, 0.1), 0, "1.000000"),
        (((0.0, 1.0, 1.0),), (1.0, 0.0, 0.0), 0, "0.000000"),  # never chosen when 1 or more away
        (((0.2, 0.2, 0.2),), (0.5, 0.5, 0.5), 0, "0.836741"),  # targets are not normalised
    ],
)
def test_closest(targets, colour, index, confidence):
    m = matcher(*targets)
    result = m.matchClosestColor(Color(*colour))
    assert result.color == Color(*targets[index])
    assert "%.6f" % result.confidence == confidence


@pytest.mark.parametrize("targets", [(), (RED, GREEN)])
@pytest.mark.parametrize("colour", [(-1.0, -1.0, -1.0)])
def test_nothing_to_match_gives_the_darkest_colour(targets, colour):
    result = matcher(*targets).matchClosestColor(Color(*colour))
    assert result.confidence == 0.0 and result.name == ""
    assert result.color.red == 1 / 8192


@pytest.mark.parametrize(
    "threshold, stored, matches",
    [(0.95, 0.95, False), (0.6, 0.6, True), (1.5, 1.0, False), (-0.3, 0.0, True)],
)
def test_threshold(threshold, stored, matches):
    m = matcher(RED, GREEN, threshold=threshold)
    assert m.getConfidenceThreshold() == stored
    assert (m.matchColor(Color(0.6, 0.3, 0.1)) is not None) == matches


def test_a_nan_threshold_matches_nothing():
    m = matcher((0.6, 0.3, 0.1), threshold=math.nan)
    assert math.isnan(m.getConfidenceThreshold())
    assert m.matchColor(Color(0.6, 0.3, 0.1)) is None


def test_named_targets_come_back_with_their_names():
    m = ColorMatch()
    m.addColorMatch(Color(*RED), "cone")
    m.addColorMatch(Color(*GREEN))
    assert [t.name for t in m.getTargets()] == ["cone", ""]
    assert m.matchClosestColor(Color(0.9, 0.1, 0.0)).name == "cone"
    with pytest.raises(TypeError):
        m.addColorMatch((1.0, 0.0, 0.0))


@given(st.tuples(*[st.floats(allow_nan=True, allow_infinity=True)] * 3))
def test_any_colour_gives_a_confidence_in_the_unit_interval(components):
    # A caller can build any wpilib.Color it likes; what the matcher hands
    # wpilib.Color stays within what it can round.
    colour = _Raw(*components)
    result = matcher(RED, GREEN).matchClosestColor(colour)
    assert 0.0 <= result.confidence <= 1.0


class _Raw:
    # A colour-like value with components wpilib.Color would not hold.
    def __init__(self, red, green, blue):
        self.red, self.green, self.blue = red, green, blue


@pytest.mark.parametrize(
    "xyz, rgb",
    [
        ((0, 0, 0), (1 / 8192,) * 3),
        ((100, 100, 100), (1.0, 0.9769287109375, 0.9588623046875)),
        ((50, 50, 50), (0.7991943359375, 0.7181396484375, 0.7044677734375)),
        ((0, 100, 0), (0.0, 1.0, 0.0)),
        ((200, -5, 1e9), (1.0, 0.0, 1.0)),
        ((math.nan, 100, math.nan), (0.0, 0.0, 0.0)),
    ],
)
def test_cie_to_srgb(xyz, rgb):
    c = CIEColor(*xyz).toRGB()
    assert (c.red, c.green, c.blue) == rgb


def test_cie_scaling():
    white = CIEColor(950.0, 1000.0, 1090.0)
    assert white.relativeTo(white) == CIEColor(95.0, 100.0, 109.0)
    assert CIEColor(1.0, 2.0, 3.0).relativeTo(CIEColor(0, 0, 0)) == CIEColor(1.0, 2.0, 3.0)
    assert CIEColor(50.0, 400.0, 200.0).scaledToFullScale() == CIEColor(12.5, 100.0, 50.0)
    assert CIEColor(50.0, 40.0, 20.0).scaledToFullScale() == CIEColor(50.0, 40.0, 20.0)
