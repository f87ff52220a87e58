"""Matching measured colours against target colours."""

import math
import os
from typing import Any, List, NamedTuple, Optional, Tuple, Union

import wpilib

from . import _platform
from ._naming import withSnakeCase
from ._targets import TargetFile, loadTargetFile


class Result(NamedTuple):
    """A match: the target found, its confidence, and its name."""

    color: "wpilib.Color"
    """The target, exactly as it was added."""
    confidence: float
    """The confidence, in [0, 1]."""
    name: str = ""
    """The target's name ("" when it was added without one)."""


class NamedColor(NamedTuple):
    """A target colour with its name ("" for one added without a name)."""

    name: str
    color: "wpilib.Color"


@withSnakeCase
class ColorMatch:
    """Matches measured colours against a list of target colours.

    A measured colour is divided by the sum of its components before it is
    compared, so only its chromaticity counts; targets are compared as they
    were added. The confidence of a match is 1 minus its distance, in [0, 1].
    Colours are RobotPy's ``wpilib.Color`` (``wpiutil.Color`` from 2027),
    which rounds each component as that season's WPILib does.

    Not synchronised: a thread that adds targets or sets the threshold must
    not share the matcher with others meanwhile. Matching alone changes
    nothing and may run on several threads at once.
    """

    Result = Result
    NamedColor = NamedColor

    def __init__(self) -> None:
        """An empty target list and a confidence threshold of 0.95."""
        self._targets: List[Tuple["wpilib.Color", str]] = []
        self._confidenceThreshold = 0.95

    def addColorMatch(self, color: "wpilib.Color", name: str = "") -> None:
        """Add a target colour, with an optional name, to the end of the list.

        Duplicates are kept; of two equally close targets the one added first
        wins.
        """
        if not _platform.isColor(color):
            raise TypeError("color must be the season's Color, got %r" % (color,))
        self._targets.append((color, str(name)))

    def setConfidenceThreshold(self, confidence: float) -> None:
        """Set the confidence that :meth:`matchColor` requires, clamped to [0, 1].

        A NaN is kept as it is, and then nothing matches.
        """
        confidence = float(confidence)
        if confidence < 0.0:
            confidence = 0.0
        elif confidence > 1.0:
            confidence = 1.0
        self._confidenceThreshold = confidence

    def getConfidenceThreshold(self) -> float:
        """The threshold that :meth:`matchColor` requires."""
        return self._confidenceThreshold

    def getTargets(self) -> List[NamedColor]:
        """The targets with their names, in the order added."""
        return [NamedColor(name, color) for color, name in self._targets]

    @staticmethod
    def fromTargetFile(file: TargetFile) -> "ColorMatch":
        """A matcher holding the file's targets, with their names, and its threshold."""
        matcher = ColorMatch()
        # Built from floats through the season's Color, as a program's own
        # addColorMatch(Color(r, g, b)) builds them.
        matcher._targets = [
            (_platform.makeColor(t.red, t.green, t.blue), t.name) for t in file.targets
        ]
        matcher.setConfidenceThreshold(file.threshold)
        return matcher

    @staticmethod
    def loadTargetFile(path: Union[str, "os.PathLike[str]"]) -> "ColorMatch":
        """A matcher holding the targets, with their names, and the threshold of
        the target file at path, as the tincta tool's calibrate writes it.

        The file is checked as the tool checks it: a regular file of at most
        16 MiB, strict JSON nested at most 32 deep, the threshold and every
        component and spread a number in [0, 1], names unique, non-empty,
        valid UTF-8 and free of control and invisible formatting characters,
        no unknown keys. Nothing is half loaded.

        :raises TargetFileError: one line naming the file and the field, such
            as "targets.json: targets[2].red must be a number in [0, 1], got 1.5"
        """
        return ColorMatch.fromTargetFile(loadTargetFile(path))

    @staticmethod
    def loadDeployedTargetFile(fileName: str) -> "ColorMatch":
        """:meth:`loadTargetFile` of fileName in the robot program's deploy directory.

        :raises TargetFileError: as :meth:`loadTargetFile`
        """
        return ColorMatch.loadTargetFile(os.path.join(ColorMatch.getDeployDirectory(), fileName))

    @staticmethod
    def getDeployDirectory() -> str:
        """The deploy directory as RobotPy names it: ``deploy`` beside the
        program's main file (``/home/lvuser/py/deploy`` on the robot), where
        deploying copies the project's ``deploy`` folder."""
        return _platform.deployDirectory()

    def matchClosestColor(self, colorToMatch: "wpilib.Color") -> Result:
        """The closest target to colorToMatch, with its confidence.

        With no targets, or a colour whose component sum is not positive, the
        result is ``Color(0.0, 0.0, 0.0)`` with confidence 0 and no name; no
        target 1.0 or more away is chosen (then target 0 with confidence 0).
        """
        total = (colorToMatch.red + colorToMatch.blue) + colorToMatch.green
        if not total > 0.0 or not self._targets:
            return Result(_platform.makeColor(0.0, 0.0, 0.0), 0.0, "")

        # Only chromaticity counts: the brightness of the measured colour is divided out.
        normalised = _platform.makeColor(
            colorToMatch.red / total, colorToMatch.green / total, colorToMatch.blue / total
        )

        # Starting at 1.0 caps the search; the strict comparison keeps the
        # first of equally close targets.
        bestDistance = 1.0
        bestIndex = 0
        for index, (target, _) in enumerate(self._targets):
            distance = _calculateDistance(target, normalised)
            if distance < bestDistance:
                bestDistance = distance
                bestIndex = index
        target, name = self._targets[bestIndex]
        return Result(target, 1.0 - bestDistance, name)

    def matchColor(self, colorToMatch: "wpilib.Color") -> Optional[Result]:
        """The closest target when its confidence exceeds the threshold, else None."""
        closest = self.matchClosestColor(colorToMatch)
        # False when either side is a NaN, so a NaN threshold matches nothing.
        if closest.confidence > self._confidenceThreshold:
            return closest
        return None


def _calculateDistance(a: Any, b: Any) -> float:
    # Euclidean distance scaled so that two different pure primaries are 1 apart.
    dr = a.red - b.red
    dg = a.green - b.green
    db = a.blue - b.blue
    return math.sqrt(((dr * dr + dg * dg) + db * db) / 2.0)
