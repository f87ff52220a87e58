"""The game-piece robot example through the stand-in, on the traffic of the
chip model and of the C++ sensor emulator, which measures in real time.

The example's reader polls on a thread of its own; the test follows the
chip's log (awaitFresh) until a poll has read what the chip measured since
the input changed, and that poll's reading is published."""

import importlib
import os
import sys
import types

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = os.path.join(HERE, "..", "..", "examples", "python-robot")
POLL = "read 07 15:"
CONE = (3857, 5244, 901, 100)
CUBE = (3135, 2393, 4473, 100)


@pytest.fixture(params=["model", "emulator"])
def chip(request, standin):
    """The chip the example talks to: the Python chip model or the C++ emulator."""
    import wpilib

    from chip_model import ChipModel
    from tincta import Tincta

    if request.param == "model":
        model = ChipModel()
    else:
        program = os.environ.get("TINCTA_EMULATOR_PIPE")
        if not program:
            pytest.skip("TINCTA_EMULATOR_PIPE names no emulator program")
        from emulator_pipe import EmulatorChip

        model = EmulatorChip(program)
        request.addfinalizer(model.close)
    standin.attach(wpilib.I2C.Port.kOnboard.value, Tincta.kAddress, model)
    return model


@pytest.fixture
def robot(chip, standin, monkeypatch):
    # As RobotPy runs it: robot.py is the main file, deploy/ lies beside it.
    main = types.ModuleType("__main__")
    main.__file__ = os.path.join(os.path.abspath(EXAMPLE), "robot.py")
    monkeypatch.setitem(sys.modules, "__main__", main)
    sys.path.insert(0, os.path.abspath(EXAMPLE))
    try:
        module = importlib.import_module("robot")
    finally:
        sys.path.pop(0)
    made = module.GamePieceRobot()
    yield made
    made.reader.close()
    sys.modules.pop("robot", None)


def step(chip, robot, start=None):
    """Wait for a published measurement of the chip's present input, then run one robot loop."""
    chip.awaitFresh(chip.transferCount() if start is None else start)
    robot.robotPeriodic()


def pieceReports(standin):
    return [r.text for r in standin.reports() if r.text.startswith("Game piece")]


@pytest.mark.parametrize("season", [2020, 2022, 2026])
def test_tells_presence_with_hysteresis_and_which_piece(robot, chip, standin, season):
    standin.useSeason(season)
    chip.setRawCounts(*CONE)
    chip.setProximity(100)
    robot.robotInit()
    step(chip, robot, chip.awaitTransfers("write 04: 40", 0, 1))
    assert standin.dashboard("Piece present") is False
    assert standin.dashboard("Piece") == "none"
    assert standin.dashboard("Colour sensor connected") is True

    for proximity, present, piece in [
        (900, True, "cone"),
        (500, True, "cone"),  # between the two thresholds: still there
        (300, False, "none"),
        (500, False, "none"),  # and still gone
    ]:
        chip.setProximity(proximity)
        step(chip, robot)
        assert (standin.dashboard("Piece present"), standin.dashboard("Piece")) == (present, piece)
    assert standin.dashboard("Proximity") == 500.0

    chip.setRawCounts(*CUBE)
    chip.setProximity(1000)
    step(chip, robot)
    assert standin.dashboard("Piece") == "cube"
    assert standin.dashboard("Piece confidence") > 0.93

    chip.setRawCounts(9000, 500, 500, 100)  # a red something
    step(chip, robot)
    assert standin.dashboard("Piece") == "unknown"
    assert pieceReports(standin) == [
        "Game piece: none", "Game piece: cone", "Game piece: none", "Game piece: cube",
        "Game piece: unknown",
    ]  # fmt: skip, reported on change only


def test_recovers_from_a_reset_and_shows_a_lost_sensor(robot, chip, standin):
    chip.setRawCounts(*CUBE)
    chip.setProximity(1200)
    robot.robotInit()
    step(chip, robot, chip.awaitTransfers("write 04: 40", 0, 1))
    assert standin.dashboard("Piece") == "cube"

    # A brown-out: the chip's measurements stop until the reader restores it.
    resetAt = chip.transferCount()
    chip.powerOnReset()
    step(chip, robot, chip.awaitTransfers("write 05: 02", resetAt, 1))  # its gain, again
    assert standin.dashboard("Colour sensor resets") == 1.0
    assert chip.register(0x04) == 0x40, "its 16-bit, 25 ms colour rate is back"
    step(chip, robot)
    assert standin.dashboard("Piece") == "cube"

    chip.absent = True
    chip.awaitTransfers("read 07 15: failed", chip.transferCount(), 2)
    robot.robotPeriodic()
    assert standin.dashboard("Colour sensor connected") is False
    assert standin.dashboard("Piece present") is False
    assert standin.dashboard("Piece") == "no sensor"


def test_a_broken_target_file_is_reported_and_presence_still_works(robot, chip, standin, tmp_path):
    (tmp_path / "targets.json").write_text('{"threshold": 2, "targets": []}', encoding="utf-8")
    standin.setDeployDirectory(str(tmp_path))
    chip.setRawCounts(*CONE)
    chip.setProximity(900)
    robot.robotInit()
    errors = standin.errorTexts()
    assert len(errors) == 1 and errors[0].endswith(
        'targets.json: "threshold" must be a number in [0, 1], got 2'
    )
    step(chip, robot, chip.awaitTransfers("write 04: 40", 0, 1))
    assert standin.dashboard("Piece present") is True
    assert standin.dashboard("Piece") == "unknown"
