"""The target file: the colours a team wants named, and the confidence a match needs.

JSON of the form::

    {"threshold": T, "targets": [{"name": "...", "red": r, "green": g,
                                  "blue": b, "spread": s}, ...]}

with T, every component and the optional spread a number in [0, 1], and
names unique, valid UTF-8 and free of control and formatting characters. The
``tincta`` tool's ``calibrate`` command writes such files; the same rules
hold here.
"""

import json
import math
import os
import stat
from typing import Any, Dict, List, NamedTuple, Optional, Union

from . import _platform

MAX_FILE_BYTES = 16 << 20
"""Largest target file read, in bytes."""
MAX_DEPTH = 32
"""Deepest nesting of arrays and objects accepted; a target file needs 3."""

_TARGET_KEYS = ("name", "red", "green", "blue", "spread")
_COMPONENTS = ("red", "green", "blue")
_MAX_SHOWN = 40


class Target(NamedTuple):
    """One named target colour, components as ``wpilib.Color`` takes them."""

    name: str
    red: float
    green: float
    blue: float
    spread: Optional[float] = None
    """How far calibration samples lay from the colour; None when written by hand."""


class TargetFile(NamedTuple):
    """The contents of a target file."""

    threshold: float
    targets: List[Target]


class TargetFileError(ValueError):
    """A target file that cannot be used: one line naming the file and what is wrong."""


def deployPath(path: Union[str, "os.PathLike[str]"]) -> str:
    """path itself when absolute, else the file of that name in the deploy directory."""
    path = os.fspath(path)
    if os.path.isabs(path):
        return path
    return os.path.join(_platform.deployDirectory(), path)


def loadTargetFile(path: Union[str, "os.PathLike[str]"]) -> TargetFile:
    """Read and check the target file at path (relative: in the deploy directory).

    :raises TargetFileError: naming the file and the field at fault when the
        file cannot be read or breaks a rule; nothing is returned half-read
    """
    full = deployPath(path)
    return parseTargetFile(_readWholeFile(full), full)


def _readWholeFile(path: str) -> bytes:
    # Non-blocking, so that a FIFO with no writer is refused at once rather
    # than waited on; only a regular file of at most the limit is read.
    flags = os.O_RDONLY | getattr(os, "O_NONBLOCK", 0) | getattr(os, "O_BINARY", 0)
    try:
        fd = os.open(path, flags)
    except FileNotFoundError:
        raise TargetFileError("%s: no such file" % path) from None
    except IsADirectoryError:
        raise TargetFileError("%s: is a directory" % path) from None
    except OSError as e:
        raise TargetFileError("%s: %s" % (path, e.strerror or e)) from None
    try:
        info = os.fstat(fd)
        if stat.S_ISDIR(info.st_mode):
            raise TargetFileError("%s: is a directory" % path)
        if not stat.S_ISREG(info.st_mode):
            raise TargetFileError("%s: is not a regular file" % path)
        chunks = []
        size = 0
        # One byte past the limit at most: a file that grows meanwhile is refused too.
        while size <= MAX_FILE_BYTES:
            chunk = os.read(fd, 1 << 16)
            if not chunk:
                break
            chunks.append(chunk)
            size += len(chunk)
        return b"".join(chunks)
    except OSError as e:
        raise TargetFileError("%s: %s" % (path, e.strerror or e)) from None
    finally:
        os.close(fd)


def parseTargetFile(data: Union[bytes, str], source: str = "<target file>") -> TargetFile:
    """Check the bytes (or text) of a target file; source names it in errors.

    :raises TargetFileError: "source: why", one line
    """
    try:
        return _parse(data)
    except _Invalid as e:
        raise TargetFileError("%s: %s" % (source, e)) from None


class _Invalid(Exception):
    pass


def _parse(data: Union[bytes, str]) -> TargetFile:
    if isinstance(data, str):
        data = data.encode("utf-8", "surrogatepass")
    if len(data) > MAX_FILE_BYTES:
        raise _Invalid("larger than the limit of %d MiB" % (MAX_FILE_BYTES >> 20))
    if _tooDeep(data):
        raise _Invalid("nested deeper than %d levels (a target file needs 3)" % MAX_DEPTH)
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as e:
        raise _Invalid("not valid JSON: invalid UTF-8 at byte %d" % e.start) from None
    try:
        document = json.loads(text, parse_constant=_refuseConstant)
    except _Invalid:
        raise
    except ValueError as e:
        raise _Invalid("not valid JSON: %s" % _printable(str(e))) from None
    except RecursionError:
        raise _Invalid("nested too deeply") from None
    return _document(document)


def _refuseConstant(name: str) -> Any:
    raise _Invalid("not valid JSON: %s is not a number JSON allows" % name)


def _document(document: Any) -> TargetFile:
    if not isinstance(document, dict):
        raise _Invalid(
            'the top level must be an object with "threshold" and "targets", got %s'
            % _shown(document)
        )
    for key in document:
        if key not in ("threshold", "targets"):
            raise _Invalid('unknown key "%s" (expected "threshold" and "targets")' % _printable(key))
    if "threshold" not in document:
        raise _Invalid('missing "threshold"')
    threshold = _unitNumber(document["threshold"], '"threshold"')
    if "targets" not in document:
        raise _Invalid('missing "targets"')
    entries = document["targets"]
    if not isinstance(entries, list):
        raise _Invalid('"targets" must be a list, got %s' % _shown(entries))
    names: Dict[str, int] = {}
    targets = [_target(entry, index, names) for index, entry in enumerate(entries)]
    return TargetFile(threshold, targets)


def _target(entry: Any, index: int, names: Dict[str, int]) -> Target:
    where = "targets[%d]" % index
    if not isinstance(entry, dict):
        raise _Invalid(
            '%s must be an object with "name", "red", "green" and "blue", got %s'
            % (where, _shown(entry))
        )
    for key in entry:
        if key not in _TARGET_KEYS:
            raise _Invalid(
                '%s: unknown key "%s" (expected "name", "red", "green", "blue" and "spread")'
                % (where, _printable(key))
            )
    if "name" not in entry:
        raise _Invalid('%s: missing "name"' % where)
    name = entry["name"]
    if not isinstance(name, str):
        raise _Invalid("%s.name must be a string, got %s" % (where, _shown(name)))
    why = checkTargetName(name)
    if why:
        raise _Invalid("%s.name %s" % (where, why))
    if name in names:
        raise _Invalid(
            '%s.name "%s" is already used by targets[%d]' % (where, _printable(name), names[name])
        )
    names[name] = index
    components = []
    for key in _COMPONENTS:
        if key not in entry:
            raise _Invalid('%s: missing "%s"' % (where, key))
        components.append(_unitNumber(entry[key], "%s.%s" % (where, key)))
    spread = None
    if "spread" in entry:
        spread = _unitNumber(entry["spread"], "%s.spread" % where)
    return Target(name, components[0], components[1], components[2], spread)


def _unitNumber(value: Any, what: str) -> float:
    # bool is an int in Python, but true is no number in JSON.
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        number = float(value) if _fitsDouble(value) else math.inf
        if math.isfinite(number) and 0.0 <= number <= 1.0:
            return number
    raise _Invalid("%s must be a number in [0, 1], got %s" % (what, _shown(value)))


def _fitsDouble(value: Union[int, float]) -> bool:
    try:
        float(value)
        return True
    except OverflowError:
        return False


def checkTargetName(name: str) -> str:
    """Why name cannot name a target ("" when it can)."""
    if not name:
        return "must not be empty"
    offset = 0
    for c in name:
        code = ord(c)
        if 0xD800 <= code <= 0xDFFF:
            return '"%s" is not valid UTF-8 (byte %d)' % (_printable(name), offset)
        if _invisibleOrControl(code):
            return (
                '"%s" must not contain control or invisible formatting characters '
                "(U+%04X at byte %d)" % (_printable(name), code, offset)
            )
        offset += len(c.encode("utf-8"))
    return ""


def _invisibleOrControl(c: int) -> bool:
    # Characters that move the cursor, change direction or show nothing; any
    # of them in a name would make two names look alike or garble a line.
    if c < 0x20 or 0x7F <= c <= 0x9F:
        return True
    if c in (0x00AD, 0x061C, 0x06DD, 0x070F, 0x08E2, 0x180E, 0xFEFF, 0x110BD, 0x110CD, 0xE0001):
        return True
    return any(low <= c <= high for low, high in _INVISIBLE_RANGES)


_INVISIBLE_RANGES = (
    (0x0600, 0x0605),
    (0x200B, 0x200F),
    (0x2028, 0x202E),
    (0x2060, 0x206F),
    (0xFFF9, 0xFFFB),
    (0x13430, 0x1343F),
    (0x1BCA0, 0x1BCA3),
    (0x1D173, 0x1D17A),
    (0xE0020, 0xE007F),
)


def _tooDeep(data: bytes) -> bool:
    # How deep arrays and objects nest, read as far as the limit, so that
    # deeper input is refused before the parser recurses into it. Outside
    # strings a bracket is structure.
    depth = 0
    inString = False
    escaped = False
    for byte in data:
        if inString:
            if escaped:
                escaped = False
            elif byte == 0x5C:  # backslash
                escaped = True
            elif byte == 0x22:  # quote
                inString = False
        elif byte == 0x22:
            inString = True
        elif byte in (0x5B, 0x7B):
            depth += 1
            if depth > MAX_DEPTH:
                return True
        elif byte in (0x5D, 0x7D):
            depth -= 1
    return False


def _printable(text: str) -> str:
    # Every byte outside printable ASCII as \xNN, so an error stays one plain line.
    out = []
    for byte in text.encode("utf-8", "surrogatepass"):
        out.append(chr(byte) if 0x20 <= byte < 0x7F else "\\x%02X" % byte)
    return "".join(out)


def _shown(value: Any) -> str:
    # A JSON value as it appears in the file, shortened for an error line.
    text = json.dumps(value, ensure_ascii=False, separators=(",", ":"))
    if len(text) > _MAX_SHOWN:
        text = text[:_MAX_SHOWN] + "..."
    return _printable(text)
