"""Target files: the shared cases every library must load alike (the same
targets, or the same one error line naming the file and the field), nothing
half-loaded, names on the results."""

import json
import os

import pytest
from hypothesis import given, settings
from hypothesis import strategies as st

from tincta import ColorMatch, TargetFileError, checkTargetName, loadTargetFile, parseTargetFile
from zoven_standin import Color

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CASES_DIR = os.path.join(ROOT, "tests", "vectors", "target-files")


def sharedCases():
    path = os.path.join(CASES_DIR, "cases.tsv")
    if not os.path.exists(path):
        return []
    cases = []
    with open(path, encoding="utf-8") as stream:
        for line in stream:
            line = line.rstrip("\n")
            if line and not line.startswith("#"):
                cases.append(line.split("\t"))
    return cases


CASES = sharedCases()


@pytest.mark.skipif(not CASES, reason="no shared target-file cases in this tree")
@pytest.mark.parametrize("case", CASES, ids=lambda c: c[0] if isinstance(c, list) else "none")
def test_shared_case(case):
    path = os.path.join(CASES_DIR, case[0])
    if case[1] == "error":
        with pytest.raises(TargetFileError) as caught:
            ColorMatch.loadTargetFile(path)
        assert str(caught.value) == path + ": " + case[2]
        return
    file = loadTargetFile(path)
    assert file.threshold == float(case[2])
    expected = []
    for entry in case[3:]:
        name, _, components = entry.rpartition("=")
        expected.append((name, *(float(c) for c in components.split(","))))
    assert [(t.name, t.red, t.green, t.blue) for t in file.targets] == expected
    matcher = ColorMatch.loadTargetFile(path)
    assert [t.name for t in matcher.getTargets()] == [e[0] for e in expected]
    assert matcher.getConfidenceThreshold() == float(case[2])


GOOD = {
    "threshold": 0.9,
    "targets": [
        {"name": "cone", "red": 0.5, "green": 0.4, "blue": 0.1, "spread": 0.02},
        {"name": "cube", "red": 0.3, "green": 0.2, "blue": 0.5},
    ],
}


def test_a_good_file_and_its_named_matches(tmp_path, standin):
    (tmp_path / "targets.json").write_text(json.dumps(GOOD), encoding="utf-8")
    file = loadTargetFile(str(tmp_path / "targets.json"))
    assert file.targets[0].spread == 0.02 and file.targets[1].spread is None
    standin.setDeployDirectory(str(tmp_path))
    matcher = ColorMatch.loadDeployedTargetFile("targets.json")
    assert matcher.getConfidenceThreshold() == 0.9
    assert [(t.name, t.color) for t in matcher.getTargets()] == [
        ("cone", Color(0.5, 0.4, 0.1)),
        ("cube", Color(0.3, 0.2, 0.5)),
    ]
    result = matcher.matchColor(Color(0.3, 0.2, 0.5))
    assert result is not None and result.name == "cube" and result.confidence > 0.99


@pytest.mark.parametrize(
    "data, error",
    [
        (b" " * ((16 << 20) + 1), "larger than the limit of 16 MiB"),
        (b"[" * 33 + b"]" * 33, "nested deeper than 32 levels (a target file needs 3)"),
        (b'{"threshold": 0.9, "targets": []}\xff', "not valid JSON: unexpected byte \\xFF after"),
        ('{"threshold": 0.9, "targets": [{"name": "\ud800"}]}', "invalid UTF-8"),
        ('{"threshold": 0.9, "targets": [], "threshold": 0.8}', 'key "threshold" given twice'),
        ('{"threshold": 0.9,\n "targets": 7}', '"targets" must be a list, got 7'),
        ('{"threshold": 0.9,\n "targets": [1 }', "expected ',' or ']' but found '}' at line 2, column 16"),
        ('{"threshold": 0.9,\n "targets": [}', "unexpected '}' at line 2, column 14"),
        ('{"threshold": 0.9, "targets": [{"name": "a\\uD800"}]}', "high surrogate"),
    ],
)
def test_more_bad_files(data, error):
    with pytest.raises(TargetFileError) as caught:
        parseTargetFile(data, "t.json")
    assert str(caught.value).startswith("t.json: ") and error in str(caught.value)


def test_names_may_be_any_visible_text():
    assert checkTargetName("Kegel 🟡 gelb") == ""
    assert "U+200B" in checkTargetName("a\u200bb")


@pytest.mark.parametrize("season", [2020, 2021])
def test_before_2022_the_deploy_directory_is_beside_the_main_file(season, standin, monkeypatch):
    import sys
    import types

    main = types.ModuleType("__main__")
    main.__file__ = "/home/lvuser/py/robot.py"
    monkeypatch.setitem(sys.modules, "__main__", main)
    assert ColorMatch.getDeployDirectory() == "/home/lvuser/py/deploy"


@pytest.mark.parametrize(
    "make, error",
    [
        (None, "no such file"),
        ("dir", "is a directory"),
        ("fifo", "is a FIFO, not a regular file"),  # refused without blocking
        ("dangling", "is a symbolic link to a missing file"),
        ("big", "is 16777217 bytes, more than the limit of 16 MiB"),
    ],
)
def test_files_that_cannot_be_read(tmp_path, make, error):
    path = tmp_path / "targets.json"
    if make == "dir":
        path.mkdir()
    elif make == "fifo":
        if not hasattr(os, "mkfifo"):
            pytest.skip("no FIFOs here")
        os.mkfifo(str(path))
    elif make == "dangling":
        path.symlink_to(tmp_path / "gone.json")
    elif make == "big":
        with open(str(path), "wb") as stream:
            stream.truncate((16 << 20) + 1)
    with pytest.raises(TargetFileError) as caught:
        ColorMatch.loadTargetFile(str(path))
    assert str(caught.value) == "%s: %s" % (path, error)


def test_the_tools_example_file_loads():
    example = os.path.join(ROOT, "examples", "targets.json")
    assert [t.name for t in loadTargetFile(example).targets] == ["red", "green", "blue", "yellow"]


def test_the_error_names_a_path_in_printable_form(tmp_path):
    path = tmp_path / "zielfarben\u00e4.json"
    path.write_text("[]", encoding="utf-8")
    with pytest.raises(TargetFileError) as caught:
        loadTargetFile(str(path))
    assert str(caught.value).startswith(str(tmp_path) + "/zielfarben\\xC3\\xA4.json: the top level")


@settings(max_examples=300, deadline=None)
@given(
    st.one_of(
        st.binary(max_size=200),
        st.text(max_size=200),
        st.recursive(
            st.none() | st.booleans() | st.floats() | st.integers() | st.text(max_size=5),
            lambda inner: st.lists(inner, max_size=4)
            | st.dictionaries(st.text(max_size=8), inner, max_size=4),
            max_leaves=12,
        ).map(lambda v: json.dumps({"threshold": 0.5, "targets": [v]})),
    )
)
def test_any_input_gives_a_file_or_one_error_line(data):
    try:
        file = parseTargetFile(data)
    except TargetFileError as e:
        assert "\n" not in str(e) and str(e).isprintable()
    else:
        assert 0.0 <= file.threshold <= 1.0
