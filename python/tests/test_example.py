"""The game-piece robot example through the stand-in: pieces seen by
proximity with hysteresis, named from the deployed targets, on both sensors,
published and reported on change. It runs on two kinds of chip: the Python
chip model, and the C++ sensor emulator (measuring in real time) over a pipe.
Each step has the chip measure both channels and waits for the sensor's
reader to complete two polls after that, so the reading the robot takes holds
the change."""

import importlib
import os
import sys
import types

import pytest

import zoven_standin
from tincta import Tincta

HERE = os.path.dirname(os.path.abspath(__file__))
EXAMPLE = os.path.abspath(os.path.join(HERE, "..", "..", "examples", "python-robot"))
CAP = 60.0  # for a reader that never polls; not a wait


def _make_chip(request):
    """One chip of the kind the fixture's parameter names: the Python chip
    model, or the C++ emulator through its pipe (skipped without one)."""
    if request.param == "model":
        from chip_model import ChipModel

        return ChipModel()
    program = os.environ.get("TINCTA_EMULATOR_PIPE")
    if not program:
        pytest.skip("TINCTA_EMULATOR_PIPE names no emulator program")
    from emulator_pipe import EmulatorChip

    chip = EmulatorChip(program)
    request.addfinalizer(chip.close)
    return chip


@pytest.fixture(params=["model", "emulator"])
def chips(request, standin):
    """The intake's and the indexer's chips, on ports 0 and 1 (onboard and
    MXP to 2026, PORT_0 and PORT_1 from 2027)."""
    made = []
    for index in (0, 1):
        chip = _make_chip(request)
        standin.attach(index, Tincta.kAddress, chip)
        made.append(chip)
    return made


@pytest.fixture
def mainFolder(request, tmp_path):
    """Where robot.py runs from: the example's folder, deploy/ beside it; an
    empty folder when a test parametrizes it with "empty"."""
    return str(tmp_path) if getattr(request, "param", None) == "empty" else EXAMPLE


@pytest.fixture
def robot(chips, mainFolder, monkeypatch):
    # As RobotPy runs it: robot.py is the main file, and the robot is built
    # (sensors, readers and targets) in the season the test chose.
    main = types.ModuleType("__main__")
    main.__file__ = os.path.join(mainFolder, "robot.py")
    monkeypatch.setitem(sys.modules, "__main__", main)
    monkeypatch.syspath_prepend(EXAMPLE)
    module = importlib.import_module("robot")
    made = module.GamePieceRobot()
    yield made
    made.close()
    for name in ("robot", "piece_sensor"):
        sys.modules.pop(name, None)


def start(robot, chips):
    """Each chip measures something far off and grey, and each reader takes
    that in: the first loop sees no piece anywhere."""
    for chip, sensor in zip(chips, (robot.intake, robot.indexer)):
        chip.setRawCounts(1000, 1000, 1000, 100)
        chip.setProximity(100)
        reader = sensor.reader
        assert reader.waitForPolls(reader.getReading().polls + 2, CAP)


def loop(robot, sensor):
    """Let sensor's reader take in what its chip now shows, then run one loop
    as the season's TimedRobot does."""
    reader = sensor.reader
    assert reader.waitForPolls(reader.getReading().polls + 2, CAP)
    zoven_standin.robotPeriodic(robot)


def pieceReports(standin):
    return [r.text for r in standin.reports() if not r.error]


# One season of each API the example meets: DriverStation's reports (2020),
# wpilib's camelCase ones (2022 to 2026), RobotPy's snake_case (2027).
@pytest.mark.parametrize("season", [2020, 2022, 2027])
def test_tells_pieces_apart_and_holds_them_through_a_wobble(robot, chips, standin, season):
    intakeChip = chips[0]
    start(robot, chips)
    intake = robot.intake
    red = (9000, 3400, 2300, 1800)  # but nothing near yet
    arrived, gone = intake.kArrivedAbove, intake.kGoneBelow
    for proximity, present, piece in [
        (100, False, "none"),
        (arrived, False, "none"),  # at the limit is not past it
        (arrived + 1, True, "red"),
        (400, True, "red"),  # between the limits: still there
        (gone, True, "red"),
        (gone - 1, False, "none"),
        (400, False, "none"),  # between the limits: still gone
        (900, True, "red"),
    ]:
        # A new measurement of both channels: a reading is new with its colour.
        intakeChip.setRawCounts(*red)
        intakeChip.setProximity(proximity)
        loop(robot, intake)
        assert (intake.present, intake.piece) == (present, piece), proximity
        assert standin.dashboard("Intake/Piece") == piece
        assert standin.dashboard("Intake/Piece present") is present
        assert standin.dashboard("Intake/Proximity") == float(proximity)
    # The driver station heard each change once.
    assert pieceReports(standin) == [
        "Intake: none", "Indexer: none", "Intake: red", "Intake: none", "Intake: red",
    ]  # fmt: skip

    intakeChip.setRawCounts(5000, 5000, 5000, 1000)  # grey: no target is close enough
    loop(robot, intake)
    assert intake.piece == "unknown"
    assert standin.dashboard("Intake/Confidence") == 0.0


def test_each_sensor_has_its_own_reader(robot, chips, standin):
    intakeChip, indexerChip = chips
    start(robot, chips)
    intakeChip.setRawCounts(2100, 6800, 900, 2000)  # yellow
    intakeChip.setProximity(800)
    indexerChip.setRawCounts(300, 8000, 3500, 1500)  # green
    indexerChip.setProximity(800)
    loop(robot, robot.intake)
    loop(robot, robot.indexer)
    assert standin.dashboard("Intake/Piece") == "yellow"
    assert standin.dashboard("Indexer/Piece") == "green"
    assert standin.dashboard("Indexer/Confidence") > 0.95

    indexerChip.absent = True  # unplugged: the intake goes on alone
    loop(robot, robot.indexer)
    assert standin.dashboard("Indexer/Piece") == "no sensor"
    assert standin.dashboard("Indexer/Connected") is False
    assert standin.dashboard("Intake/Piece") == "yellow"


def test_a_reset_is_healed_with_the_examples_settings(robot, chips, standin):
    intakeChip = chips[0]
    start(robot, chips)
    intakeChip.setRawCounts(300, 8000, 3500, 1500)
    intakeChip.setProximity(1200)
    loop(robot, robot.intake)
    assert robot.intake.piece == "green"

    # A brown-out: the chip's measurements stop until the reader restores it.
    resetAt = intakeChip.transferCount()
    intakeChip.powerOnReset()
    intakeChip.awaitTransfers("write 05: 02", resetAt, 1)  # the example's gain, again
    intakeChip.setRawCounts(300, 8000, 3500, 1500)
    intakeChip.setProximity(1200)
    loop(robot, robot.intake)
    assert robot.intake.reader.getResetCount() == 1
    assert intakeChip.register(0x04) == 0x40, "its 16-bit, 25 ms colour rate is back"
    assert robot.intake.piece == "green"


@pytest.mark.parametrize("mainFolder", ["empty"], indirect=True)
def test_without_deployed_targets_pieces_are_seen_but_not_named(robot, chips, standin, mainFolder):
    expected = os.path.join(mainFolder, "deploy", "targets.json")
    assert standin.errorTexts() == [expected + ": no such file"]
    chips[0].setRawCounts(9000, 3400, 2300, 1800)
    chips[0].setProximity(900)
    loop(robot, robot.intake)
    assert robot.intake.present
    assert robot.intake.piece == "unknown"


@pytest.fixture
def muxChips(request, standin):
    """The three sensors' chips behind a switch at 0x70 on port 0, on the
    channels the three-sensor variant names; chip models or the C++ emulator."""
    from chip_model import SwitchModel

    switch = SwitchModel(0, 0x70)
    made = []
    for channel in (0, 1, 2):
        chip = _make_chip(request)
        switch.attach(channel, chip)
        made.append(chip)
    return switch, made


@pytest.fixture
def muxRobot(muxChips, monkeypatch):
    main = types.ModuleType("__main__")
    main.__file__ = os.path.join(EXAMPLE, "robot.py")
    monkeypatch.setitem(sys.modules, "__main__", main)
    monkeypatch.syspath_prepend(EXAMPLE)
    made = importlib.import_module("mux_robot").MuxGamePieceRobot()
    yield made
    made.close()
    for name in ("mux_robot", "robot", "piece_sensor"):
        sys.modules.pop(name, None)


@pytest.mark.parametrize("muxChips", ["model", "emulator"], indirect=True)
def test_three_sensors_behind_a_multiplexer_each_name_their_own_piece(muxRobot, muxChips, standin):
    # A power glitch of the multiplexer between the rounds changes no piece.
    switch, chips = muxChips
    assert standin.errorTexts() == [], "three sensors found, targets loaded"
    looks = [((9000, 3400, 2300, 1800), "red"), ((300, 8000, 3500, 1500), "green"),
             ((2100, 6800, 900, 2000), "yellow")]  # fmt: skip
    for _ in range(2):
        # Each chip measures again at every other poll until its reader has
        # published a measurement taken after this point (a reader ignores
        # data-ready bits for a chip period after a settings change).
        for chip, sensor, (counts, _piece) in zip(chips, muxRobot.sensors, looks):
            reader = sensor.reader
            sequence = reader.getReading().sequence
            while reader.getReading().sequence == sequence:
                chip.setRawCounts(*counts)
                chip.setProximity(800)
                assert reader.waitForPolls(reader.getReading().polls + 2, CAP)
        zoven_standin.robotPeriodic(muxRobot)
        for sensor, (_counts, piece) in zip(muxRobot.sensors, looks):
            assert (sensor.name, sensor.piece) == (sensor.name, piece)
            assert standin.dashboard(sensor.name + "/Connected") is True
        switch.powerGlitch()
    assert switch.conflicts == 0
