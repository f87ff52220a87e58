"""Target files: the rules of the tincta tool's files, one error line naming
the file and the field, nothing half-loaded, names on the results."""

import json
import os

import pytest
import wpilib
from hypothesis import given, settings
from hypothesis import strategies as st

from tincta import ColorMatch, TargetFileError, checkTargetName, loadTargetFile, parseTargetFile

GOOD = {
    "threshold": 0.9,
    "targets": [
        {"name": "cone", "red": 0.5, "green": 0.4, "blue": 0.1, "spread": 0.02},
        {"name": "cube", "red": 0.3, "green": 0.2, "blue": 0.5},
    ],
}


def withTarget(**fields):
    document = json.loads(json.dumps(GOOD))
    document["targets"][1].update(fields)
    return json.dumps(document)


def test_a_good_file():
    file = parseTargetFile(json.dumps(GOOD))
    assert file.threshold == 0.9
    assert [t.name for t in file.targets] == ["cone", "cube"]
    assert file.targets[0].spread == 0.02 and file.targets[1].spread is None


@pytest.mark.parametrize(
    "text, error",
    [
        ("[]", 'the top level must be an object with "threshold" and "targets", got []'),
        ('{"threshold": 0.9}', 'missing "targets"'),
        ('{"targets": []}', 'missing "threshold"'),
        ('{"threshold": 0.9, "targets": [], "x": 1}', 'unknown key "x"'),
        ('{"threshold": 1.5, "targets": []}', '"threshold" must be a number in [0, 1], got 1.5'),
        ('{"threshold": true, "targets": []}', '"threshold" must be a number in [0, 1], got true'),
        ('{"threshold": NaN, "targets": []}', "not valid JSON"),
        ('{"threshold": 1e999, "targets": []}', "must be a number in [0, 1]"),
        ('{"threshold": 0.9, "targets": {}}', '"targets" must be a list, got {}'),
        ('{"threshold": 0.9, "targets": [7]}', "targets[0] must be an object"),
        ("{", "not valid JSON"),
        (b'{"threshold": 0.9, "targets": []}\xff', "not valid JSON: invalid UTF-8 at byte 33"),
        ("[" * 33 + "]" * 33, "nested deeper than 32 levels"),
        (withTarget(red=-0.1), "targets[1].red must be a number in [0, 1], got -0.1"),
        (withTarget(green="0.5"), 'targets[1].green must be a number in [0, 1], got "0.5"'),
        (withTarget(spread=2), "targets[1].spread must be a number in [0, 1], got 2"),
        (withTarget(colour=1), 'targets[1]: unknown key "colour"'),
        (withTarget(name="cone"), 'targets[1].name "cone" is already used by targets[0]'),
        (withTarget(name=""), "targets[1].name must not be empty"),
        (withTarget(name=3), "targets[1].name must be a string, got 3"),
        (withTarget(name="a\nb"), "targets[1].name \"a\\x0Ab\" must not contain control"),
        (withTarget(name="a\u200bb"), "(U+200B at byte 1)"),
        (withTarget(name="\ud800"), "is not valid UTF-8"),
    ],
)
def test_a_bad_file_gives_one_line_naming_file_and_field(text, error):
    with pytest.raises(TargetFileError) as caught:
        parseTargetFile(text, "deploy/targets.json")
    message = str(caught.value)
    assert message.startswith("deploy/targets.json: ")
    assert error in message
    assert "\n" not in message


def test_the_size_limit():
    with pytest.raises(TargetFileError, match="larger than the limit of 16 MiB"):
        parseTargetFile(b" " * ((16 << 20) + 1))


def test_names_may_be_any_visible_text():
    assert checkTargetName("Kegel 🟡 gelb") == ""


def test_loading_from_the_deploy_directory_names_the_targets(tmp_path, standin):
    deploy = tmp_path / "deploy"
    deploy.mkdir()
    (deploy / "targets.json").write_text(json.dumps(GOOD), encoding="utf-8")
    standin.setDeployDirectory(str(deploy))
    matcher = ColorMatch()
    file = matcher.loadTargets("targets.json")
    assert len(file.targets) == 2
    assert matcher.getConfidenceThreshold() == 0.9
    result = matcher.matchColor(wpilib.Color(0.3, 0.2, 0.5))
    assert result is not None and result.name == "cube"


@pytest.mark.parametrize("season", [2020, 2021])
def test_before_2022_the_deploy_directory_is_beside_the_main_file(season, standin, monkeypatch):
    import sys
    import types

    from tincta import _platform

    standin.useSeason(season)
    main = types.ModuleType("__main__")
    main.__file__ = "/home/lvuser/py/robot.py"
    monkeypatch.setitem(sys.modules, "__main__", main)
    assert _platform.deployDirectory() == "/home/lvuser/py/deploy"


def test_a_bad_file_changes_nothing(tmp_path):
    matcher = ColorMatch()
    matcher.addColorMatch(wpilib.Color(1.0, 0.0, 0.0), "kept")
    bad = tmp_path / "bad.json"
    bad.write_text(withTarget(blue=7), encoding="utf-8")
    with pytest.raises(TargetFileError) as caught:
        matcher.loadTargets(str(bad))
    assert str(bad) in str(caught.value) and "targets[1].blue" in str(caught.value)
    assert matcher.getTargetNames() == ["kept"]
    assert matcher.getConfidenceThreshold() == 0.95


@pytest.mark.parametrize("make, error", [(None, "no such file"), ("dir", "is a directory")])
def test_files_that_cannot_be_read(tmp_path, make, error):
    path = tmp_path / "targets.json"
    if make == "dir":
        path.mkdir()
    with pytest.raises(TargetFileError, match=error):
        loadTargetFile(str(path))


@pytest.mark.skipif(not hasattr(os, "mkfifo"), reason="no FIFOs here")
def test_a_fifo_is_refused_without_blocking(tmp_path):
    fifo = tmp_path / "targets.json"
    os.mkfifo(str(fifo))
    with pytest.raises(TargetFileError, match="not a regular file"):
        loadTargetFile(str(fifo))


def test_the_tools_example_file_loads():
    here = os.path.dirname(os.path.abspath(__file__))
    example = os.path.join(here, "..", "..", "examples", "targets.json")
    assert [t.name for t in loadTargetFile(os.path.abspath(example)).targets] == [
        "red", "green", "blue", "yellow",
    ]  # fmt: skip


@settings(max_examples=300, deadline=None)
@given(st.one_of(st.binary(max_size=200), st.text(max_size=200), st.recursive(
    st.none() | st.booleans() | st.floats() | st.integers() | st.text(max_size=5),
    lambda inner: st.lists(inner, max_size=4) | st.dictionaries(st.text(max_size=8), inner, max_size=4),
    max_leaves=12,
).map(lambda v: json.dumps({"threshold": 0.5, "targets": [v]}))))
def test_any_input_gives_a_file_or_one_error_line(data):
    try:
        parseTargetFile(data)
    except TargetFileError as e:
        assert "\n" not in str(e)
