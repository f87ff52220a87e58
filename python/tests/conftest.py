"""Runs the suites against the stand-in of RobotPy's wpilib and hal.

The stand-in (``python/standin``) goes first on the path; the package comes
from ``python/src`` unless TINCTA_USE_INSTALLED is set, in which case the
installed one is tested. Every test runs in the season TINCTA_SEASON names
(2026 by default), unless it names its own with a ``season`` parameter or
fixture.
"""

import os
import sys
import tempfile

_HERE = os.path.dirname(os.path.abspath(__file__))
_PYTHON = os.path.dirname(_HERE)
sys.path.insert(0, os.path.join(_PYTHON, "standin"))
if not os.environ.get("TINCTA_USE_INSTALLED"):
    sys.path.insert(0, os.path.join(_PYTHON, "src"))
sys.path.insert(0, _HERE)

# Hypothesis keeps its caches outside the tree the suites run in.
os.environ.setdefault(
    "HYPOTHESIS_STORAGE_DIRECTORY", os.path.join(tempfile.gettempdir(), "tincta-hypothesis")
)

import pytest  # noqa: E402
from hypothesis import settings  # noqa: E402

import zoven_standin  # noqa: E402

# No example database: the suites leave nothing behind in the tree they run in.
settings.register_profile("tincta", database=None)
settings.load_profile("tincta")


DEFAULT_SEASON = int(os.environ.get("TINCTA_SEASON", "2026"))
if DEFAULT_SEASON not in zoven_standin.SEASONS:
    raise ValueError("TINCTA_SEASON=%d is not one of %s" % (DEFAULT_SEASON, zoven_standin.SEASONS))


@pytest.fixture
def season():
    """The RobotPy season a test runs in; parametrize "season" to choose another."""
    return DEFAULT_SEASON


@pytest.fixture(autouse=True)
def standin(season):
    """A clean stand-in in the test's season; reset again afterwards."""
    zoven_standin.reset()
    zoven_standin.useSeason(season)
    yield zoven_standin
    zoven_standin.reset()
    zoven_standin.useSeason(DEFAULT_SEASON)


@pytest.fixture
def chip(standin):
    """The chip model at the onboard port."""
    from chip_model import ChipModel
    from tincta import Tincta

    model = ChipModel()
    standin.attach(0, Tincta.kAddress, model)
    return model


@pytest.fixture
def configured(chip, standin):
    """A sensor on the chip, constructed and configured, with the chip's log cleared."""
    from tincta import Tincta

    sensor = Tincta(standin.port(0))
    chip.clearTransfers()
    yield sensor
    sensor.close()
