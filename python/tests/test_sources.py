"""Everything shipped or deployed to a robot parses as Python 3.8, the
oldest Python of RobotPy on the controller (2020)."""

import ast
import glob
import os

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SOURCES = sorted(
    glob.glob(os.path.join(ROOT, "python", "src", "tincta", "*.py"))
    + glob.glob(os.path.join(ROOT, "examples", "python-robot", "*.py"))
)


def test_there_are_sources():
    assert any(path.endswith("_tincta.py") for path in SOURCES)
    assert any(path.endswith("robot.py") for path in SOURCES)


@pytest.mark.parametrize("path", SOURCES, ids=lambda p: os.path.relpath(p, ROOT))
def test_parses_as_python_3_8(path):
    with open(path, encoding="utf-8") as stream:
        ast.parse(stream.read(), filename=path, feature_version=(3, 8))


def test_one_version_everywhere():
    import re

    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as stream:
        project = re.search(r"project\(\s*\w+\s+VERSION\s+([0-9.]+)", stream.read()).group(1)
    with open(os.path.join(ROOT, "python", "pyproject.toml"), encoding="utf-8") as stream:
        assert 'version = "%s"' % project in stream.read()
    with open(os.path.join(ROOT, "python", "src", "tincta", "__init__.py"), encoding="utf-8") as s:
        assert '__version__ = "%s"' % project in s.read()
