"""The target file: the colours a team wants named, and the confidence a match needs.

JSON of the form::

    {"threshold": T, "targets": [{"name": "...", "red": r, "green": g,
                                  "blue": b, "spread": s}, ...]}

with T, every component and the optional spread a number in [0, 1], and
names unique, non-empty, valid UTF-8 and free of control and formatting
characters. Files are bounded: at most 16 MiB, nested at most 32 deep. The
``tincta`` tool's ``calibrate`` writes such files, and the C++ and Java
libraries read them by the same rules, with the same error lines: this is a
strict JSON reader of its own (RFC 8259) rather than Python's ``json``, which
accepts NaN, repeated keys and more.
"""

import errno
import os
import stat
from typing import Dict, List, NamedTuple, Optional, Tuple, Union

MAX_FILE_BYTES = 16 << 20
"""Largest target file read, in bytes."""
MAX_DEPTH = 32
"""Deepest nesting of arrays and objects accepted; a target file needs 3."""

_MAX_SHOWN = 40
_SPACE = b" \t\n\r"
_DIGITS = b"0123456789"
_ESCAPES = {
    ord('"'): '"', ord("\\"): "\\", ord("/"): "/", ord("b"): "\b",
    ord("f"): "\f", ord("n"): "\n", ord("r"): "\r", ord("t"): "\t",
}  # fmt: skip


class Target(NamedTuple):
    """One named target colour, components as the file writes them."""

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
    """A target file that cannot be used: one line, "<path>: <what is wrong>"."""


def loadTargetFile(path: Union[str, "os.PathLike[str]"]) -> TargetFile:
    """Read and check the target file at path.

    :raises TargetFileError: "<path>: <why>", naming the field at fault, when
        the file cannot be read or breaks a rule
    """
    shown = printable(os.fsencode(path))
    try:
        data = _readWholeFile(os.fspath(path))
    except _Invalid as e:
        raise TargetFileError("%s: %s" % (shown, e)) from None
    return parseTargetFile(data, shown)


def parseTargetFile(data: Union[bytes, str], source: str = "<target file>") -> TargetFile:
    """Check the bytes (or text) of a target file; source names it in errors.

    :raises TargetFileError: "<source>: <why>", one line
    """
    if isinstance(data, str):
        data = data.encode("utf-8", "surrogatepass")
    try:
        if len(data) > MAX_FILE_BYTES:
            raise _Invalid("larger than the limit of %d MiB" % (MAX_FILE_BYTES >> 20))
        # RFC 8259 lets a parser ignore a leading byte-order mark, which some
        # editors write; the document, and its line 1, start after it.
        if data.startswith(_BYTE_ORDER_MARK):
            data = data[len(_BYTE_ORDER_MARK):]
        document = _Parser(bytes(data)).document()
        return _checkDocument(data, document)
    except _Invalid as e:
        raise TargetFileError("%s: %s" % (source, e)) from None


class _Invalid(Exception):
    pass


_BYTE_ORDER_MARK = b"\xef\xbb\xbf"


# --- Reading the file ----------------------------------------------------------

_ERRNO_TEXT = {
    errno.EACCES: "permission denied",
    errno.ENOENT: "no such file",
    errno.ENOTDIR: "a part of the path is not a directory",
    errno.ENAMETOOLONG: "the path is too long",
    errno.ELOOP: "too many symbolic links",
    errno.EISDIR: "is a directory",
    errno.EIO: "input/output error",
    errno.ENOMEM: "out of memory",
    errno.EMFILE: "too many open files",
    errno.ENFILE: "too many open files",
}


def _errnoText(error: Optional[int]) -> str:
    return _ERRNO_TEXT.get(error or 0, "error %s" % error)


def _kindOf(mode: int) -> str:
    if stat.S_ISDIR(mode):
        return "is a directory"
    if stat.S_ISFIFO(mode):
        return "is a FIFO, not a regular file"
    if stat.S_ISCHR(mode) or stat.S_ISBLK(mode):
        return "is a device, not a regular file"
    if stat.S_ISSOCK(mode):
        return "is a socket, not a regular file"
    return "is not a regular file"


def _readWholeFile(path: str) -> bytes:
    # Non-blocking, so that a FIFO with no writer is refused at once rather
    # than waited on; only a regular file of at most the limit is read.
    flags = os.O_RDONLY | getattr(os, "O_NONBLOCK", 0) | getattr(os, "O_BINARY", 0)
    flags |= getattr(os, "O_NOCTTY", 0) | getattr(os, "O_CLOEXEC", 0)
    try:
        fd = os.open(path, flags)
    except OSError as e:
        if e.errno == errno.ENOENT:
            raise _Invalid(
                "is a symbolic link to a missing file" if os.path.islink(path) else "no such file"
            ) from None
        if e.errno == errno.EACCES and os.path.isdir(path):
            raise _Invalid("is a directory") from None  # Windows refuses to open folders
        raise _Invalid(_errnoText(e.errno)) from None
    try:
        info = os.fstat(fd)
        if not stat.S_ISREG(info.st_mode):
            raise _Invalid(_kindOf(info.st_mode))
        if info.st_size > MAX_FILE_BYTES:
            raise _Invalid(
                "is %d bytes, more than the limit of %d MiB" % (info.st_size, MAX_FILE_BYTES >> 20)
            )
        chunks = []
        size = 0
        # One byte past the limit at most: a file that grows meanwhile is refused too.
        while size <= MAX_FILE_BYTES:
            try:
                chunk = os.read(fd, 1 << 16)
            except InterruptedError:
                continue
            except OSError:
                raise _Invalid("read error") from None
            if not chunk:
                break
            chunks.append(chunk)
            size += len(chunk)
        if size > MAX_FILE_BYTES:
            raise _Invalid("more than the limit of %d MiB" % (MAX_FILE_BYTES >> 20))
        return b"".join(chunks)
    except OSError as e:
        raise _Invalid(_errnoText(e.errno)) from None
    finally:
        os.close(fd)


# --- A strict JSON reader ------------------------------------------------------


class _Value:
    # A value with its kind, its content and its bytes' place in the file.
    __slots__ = ("kind", "content", "begin", "end")

    def __init__(self, kind: str, content: object, begin: int, end: int) -> None:
        self.kind = kind  # null, bool, number, string, array, object
        self.content = content  # a list of _Value, or of (key, _Value), for containers
        self.begin = begin
        self.end = end


class _Parser:
    def __init__(self, data: bytes) -> None:
        self.data = data
        self.at = 0

    def document(self) -> _Value:
        self._skipSpace()
        value = self._value(0)
        self._skipSpace()
        if self.at != len(self.data):
            self._fail("unexpected %s after the end of the document" % self._describe())
        return value

    def _peek(self) -> int:
        return self.data[self.at] if self.at < len(self.data) else 0

    def _atEnd(self) -> bool:
        return self.at >= len(self.data)

    def _skipSpace(self) -> None:
        data, at = self.data, self.at
        while at < len(data) and data[at] in _SPACE:
            at += 1
        self.at = at

    def _describe(self) -> str:
        # What stands at the current position, for an error line.
        if self._atEnd():
            return "end of file"
        c = self._peek()
        if 0x21 <= c < 0x7F:
            return "'%s'" % chr(c)
        return "byte \\x%02X" % c

    def _fail(self, why: str) -> None:
        # why, with the line and column (both from 1, columns in bytes).
        limit = min(self.at, len(self.data))
        line = self.data.count(b"\n", 0, limit) + 1
        lineStart = self.data.rfind(b"\n", 0, limit) + 1
        raise _Invalid("not valid JSON: %s at line %d, column %d" % (why, line, limit - lineStart + 1))

    def _literal(self, word: bytes) -> None:
        if self.data[self.at : self.at + len(word)] != word:
            self._fail("unexpected " + self._describe())
        self.at += len(word)

    def _value(self, depth: int) -> _Value:
        if self._atEnd():
            self._fail("unexpected end of file")
        begin = self.at
        c = self._peek()
        content: object = None
        if c == 0x7B:  # {
            kind, content = "object", self._object(depth + 1)
        elif c == 0x5B:  # [
            kind, content = "array", self._array(depth + 1)
        elif c == 0x22:  # "
            kind, content = "string", self._string()
        elif c == 0x74:  # t
            kind, content = "bool", True
            self._literal(b"true")
        elif c == 0x66:  # f
            kind, content = "bool", False
            self._literal(b"false")
        elif c == 0x6E:  # n
            kind = "null"
            self._literal(b"null")
        else:
            kind, content = "number", self._number()
        return _Value(kind, content, begin, self.at)

    def _tooDeep(self, depth: int) -> None:
        if depth > MAX_DEPTH:
            raise _Invalid("nested deeper than %d levels (a target file needs 3)" % MAX_DEPTH)

    def _array(self, depth: int) -> List[_Value]:
        self._tooDeep(depth)
        self.at += 1
        self._skipSpace()
        items: List[_Value] = []
        if self._peek() == 0x5D:
            self.at += 1
            return items
        while True:
            self._skipSpace()
            items.append(self._value(depth))
            self._skipSpace()
            if self._atEnd():
                self._fail("unexpected end of file in a list")
            if self._peek() == 0x5D:
                self.at += 1
                return items
            if self._peek() != 0x2C:
                self._fail("expected ',' or ']' but found " + self._describe())
            self.at += 1

    def _object(self, depth: int) -> List[Tuple[bytes, _Value]]:
        self._tooDeep(depth)
        self.at += 1
        self._skipSpace()
        members: List[Tuple[bytes, _Value]] = []
        if self._peek() == 0x7D:
            self.at += 1
            return members
        while True:
            self._skipSpace()
            if self._peek() != 0x22:
                self._fail("expected a key in quotes but found " + self._describe())
            key = self._string()
            self._skipSpace()
            if self._peek() != 0x3A:
                self._fail("expected ':' but found " + self._describe())
            self.at += 1
            self._skipSpace()
            members.append((key, self._value(depth)))
            self._skipSpace()
            if self._atEnd():
                self._fail("unexpected end of file in an object")
            if self._peek() == 0x7D:
                self.at += 1
                return members
            if self._peek() != 0x2C:
                self._fail("expected ',' or '}' but found " + self._describe())
            self.at += 1

    def _hex4(self) -> int:
        code = 0
        for _ in range(4):
            if self._atEnd():
                self._fail("unexpected end of file in a \\u escape")
            c = self._peek()
            if 0x30 <= c <= 0x39 or 0x41 <= c <= 0x46 or 0x61 <= c <= 0x66:
                code = (code << 4) | int(chr(c), 16)
            else:
                self._fail("expected a hex digit in a \\u escape but found " + self._describe())
            self.at += 1
        return code

    def _utf8(self) -> bytes:
        # One UTF-8 sequence from the file, shortest form, no surrogates.
        data, start = self.data, self.at
        lead = data[start]
        if 0xC2 <= lead <= 0xDF:
            length, c, smallest = 2, lead & 0x1F, 0x80
        elif 0xE0 <= lead <= 0xEF:
            length, c, smallest = 3, lead & 0x0F, 0x800
        elif 0xF0 <= lead <= 0xF4:
            length, c, smallest = 4, lead & 0x07, 0x10000
        else:
            self._fail("invalid UTF-8")
        for k in range(1, length):
            at = start + k
            if at >= len(data) or (data[at] & 0xC0) != 0x80:
                self._fail("invalid UTF-8")
            c = (c << 6) | (data[at] & 0x3F)
        if c < smallest or c > 0x10FFFF or 0xD800 <= c <= 0xDFFF:
            self._fail("invalid UTF-8")
        self.at = start + length
        return data[start : self.at]

    def _string(self) -> bytes:
        # The string's decoded bytes (UTF-8).
        self.at += 1
        out = bytearray()
        data = self.data
        while True:
            # Plain printable ASCII runs, the common case, in one step.
            start = self.at
            at = start
            while at < len(data) and 0x20 <= data[at] < 0x80 and data[at] not in (0x22, 0x5C):
                at += 1
            out += data[start:at]
            self.at = at
            if self._atEnd():
                self._fail("unexpected end of file in a string")
            c = self._peek()
            if c == 0x22:
                self.at += 1
                return bytes(out)
            if c < 0x20:
                self._fail("control character %s in a string (write it as an escape)" % self._describe())
            if c >= 0x80:
                out += self._utf8()
                continue
            self.at += 1  # the backslash
            if self._atEnd():
                self._fail("unexpected end of file in a string")
            escape = self._peek()
            self.at += 1
            if escape in _ESCAPES:
                out += _ESCAPES[escape].encode("ascii")
            elif escape == 0x75:  # u
                code = self._hex4()
                if 0xDC00 <= code <= 0xDFFF:
                    self._fail("a \\u escape holds a lone low surrogate")
                if 0xD800 <= code <= 0xDBFF:
                    if data[self.at : self.at + 2] != b"\\u":
                        self._fail("a \\u escape holds a high surrogate without its low half")
                    self.at += 2
                    low = self._hex4()
                    if not 0xDC00 <= low <= 0xDFFF:
                        self._fail("a \\u escape holds a high surrogate without its low half")
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00)
                out += chr(code).encode("utf-8")
            else:
                self.at -= 1
                self._fail("unknown escape: \\ followed by " + self._describe())

    def _digits(self) -> bool:
        start = self.at
        while self._peek() in _DIGITS and not self._atEnd():
            self.at += 1
        return self.at > start

    def _number(self) -> float:
        start = self.at
        if self._peek() == 0x2D:  # -
            self.at += 1
        if self._atEnd() or self._peek() not in _DIGITS:
            self._fail("unexpected " + self._describe())
        if self._peek() == 0x30:
            self.at += 1
            if not self._atEnd() and self._peek() in _DIGITS:
                self._fail("a number must not start with 0")
        else:
            self._digits()
        if self._peek() == 0x2E:  # .
            self.at += 1
            if not self._digits():
                self._fail("expected a digit after '.' but found " + self._describe())
        if self._peek() in (0x65, 0x45):  # e E
            self.at += 1
            if self._peek() in (0x2B, 0x2D):
                self.at += 1
            if not self._digits():
                self._fail("expected a digit in the exponent but found " + self._describe())
        text = self.data[start : self.at].decode("ascii")
        number = float(text)  # the nearest double; overflow gives an infinity
        if number in (float("inf"), float("-inf")):
            self.at = start
            self._fail("number %s is beyond the range of a double" % printable(text[:40].encode()))
        return number


# --- The target-file format over the parsed document ----------------------------


def _shown(data: bytes, value: _Value) -> str:
    # A value as the file writes it, on one line and shortened.
    text = bytearray()
    inString = escaped = space = False
    i = value.begin
    while i < value.end and len(text) <= _MAX_SHOWN:
        c = data[i]
        i += 1
        if not inString and c in _SPACE:
            space = True
            continue
        if space and text and text[-1] not in (0x5B, 0x7B):
            text.append(0x20)
        space = False
        text.append(c)
        if inString:
            if escaped:
                escaped = False
            elif c == 0x5C:
                escaped = True
            elif c == 0x22:
                inString = False
        elif c == 0x22:
            inString = True
    if len(text) > _MAX_SHOWN:
        cut = _MAX_SHOWN  # never cut a UTF-8 sequence in two
        while cut > 0 and (text[cut] & 0xC0) == 0x80:
            cut -= 1
        text = text[:cut] + b"..."
    return printable(bytes(text))


def _members(
    value: _Value, allowed: Tuple[str, ...], where: str, expected: str
) -> Dict[bytes, _Value]:
    # The members of an object, each key allowed and given once; else why not
    # (the first offending key in file order).
    members: Dict[bytes, _Value] = {}
    for key, member in value.content:  # type: ignore[union-attr]
        if key.decode("utf-8") not in allowed:
            raise _Invalid('%sunknown key "%s" (expected %s)' % (where, printable(key), expected))
        if key in members:
            raise _Invalid('%skey "%s" given twice' % (where, printable(key)))
        members[key] = member
    return members


def _unitNumber(data: bytes, value: _Value, what: str) -> float:
    if value.kind == "number" and 0.0 <= value.content <= 1.0:  # type: ignore[operator]
        return value.content  # type: ignore[return-value]
    raise _Invalid("%s must be a number in [0, 1], got %s" % (what, _shown(data, value)))


def _checkTarget(data: bytes, entry: _Value, index: int, names: Dict[bytes, int]) -> Target:
    where = "targets[%d]" % index
    if entry.kind != "object":
        raise _Invalid(
            '%s must be an object with "name", "red", "green" and "blue", got %s'
            % (where, _shown(data, entry))
        )
    members = _members(
        entry,
        ("name", "red", "green", "blue", "spread"),
        where + ": ",
        '"name", "red", "green", "blue" and "spread"',
    )
    name = members.get(b"name")
    if name is None:
        raise _Invalid('%s: missing "name"' % where)
    if name.kind != "string":
        raise _Invalid("%s.name must be a string, got %s" % (where, _shown(data, name)))
    nameBytes: bytes = name.content  # type: ignore[assignment]
    why = _checkNameBytes(nameBytes)
    if why:
        raise _Invalid("%s.name %s" % (where, why))
    if nameBytes in names:
        raise _Invalid(
            '%s.name "%s" is already used by targets[%d]'
            % (where, printable(nameBytes), names[nameBytes])
        )
    names[nameBytes] = index
    components = []
    for key in ("red", "green", "blue"):
        value = members.get(key.encode())
        if value is None:
            raise _Invalid('%s: missing "%s"' % (where, key))
        components.append(_unitNumber(data, value, "%s.%s" % (where, key)))
    spread = members.get(b"spread")
    return Target(
        nameBytes.decode("utf-8"),
        components[0],
        components[1],
        components[2],
        None if spread is None else _unitNumber(data, spread, where + ".spread"),
    )


def _checkDocument(data: bytes, document: _Value) -> TargetFile:
    if document.kind != "object":
        raise _Invalid(
            'the top level must be an object with "threshold" and "targets", got %s'
            % _shown(data, document)
        )
    members = _members(document, ("threshold", "targets"), "", '"threshold" and "targets"')
    threshold = members.get(b"threshold")
    if threshold is None:
        raise _Invalid('missing "threshold"')
    thresholdValue = _unitNumber(data, threshold, '"threshold"')
    targets = members.get(b"targets")
    if targets is None:
        raise _Invalid('missing "targets"')
    if targets.kind != "array":
        raise _Invalid('"targets" must be a list, got %s' % _shown(data, targets))
    names: Dict[bytes, int] = {}
    entries: List[_Value] = targets.content  # type: ignore[assignment]
    return TargetFile(
        thresholdValue, [_checkTarget(data, entry, i, names) for i, entry in enumerate(entries)]
    )


# --- Names -----------------------------------------------------------------------


def checkTargetName(name: str) -> str:
    """Why name cannot name a target ("" when it can)."""
    return _checkNameBytes(name.encode("utf-8", "surrogatepass"))


def _checkNameBytes(name: bytes) -> str:
    if not name:
        return "must not be empty"
    # Names are printed raw in text and CSV lines, so each must show as what
    # it is: one line, no invisible characters that make two names look alike.
    why = _checkDisplayText(name)
    return '"%s" %s' % (printable(name), why) if why else ""


def _checkDisplayText(text: bytes) -> str:
    i = 0
    while i < len(text):
        lead = text[i]
        if lead < 0x80:
            length, c, smallest = 1, lead, 0
        elif 0xC2 <= lead <= 0xDF:
            length, c, smallest = 2, lead & 0x1F, 0x80
        elif 0xE0 <= lead <= 0xEF:
            length, c, smallest = 3, lead & 0x0F, 0x800
        elif 0xF0 <= lead <= 0xF4:
            length, c, smallest = 4, lead & 0x07, 0x10000
        else:
            return "is not valid UTF-8 (byte %d)" % i
        if len(text) - i < length:
            return "is not valid UTF-8 (cut short at byte %d)" % i
        for k in range(1, length):
            following = text[i + k]
            if (following & 0xC0) != 0x80:
                return "is not valid UTF-8 (byte %d)" % (i + k)
            c = (c << 6) | (following & 0x3F)
        if c < smallest or c > 0x10FFFF or 0xD800 <= c <= 0xDFFF:
            return "is not valid UTF-8 (byte %d)" % i
        if _invisibleOrControl(c):
            return (
                "must not contain control or invisible formatting characters (U+%04X at byte %d)"
                % (c, i)
            )
        i += length
    return ""


_INVISIBLE = frozenset((0x00AD, 0x061C, 0x06DD, 0x070F, 0x08E2, 0x180E, 0xFEFF, 0x110BD, 0x110CD, 0xE0001))
_INVISIBLE_RANGES = (
    (0x0600, 0x0605),  # Arabic number signs.
    (0x200B, 0x200F),  # Zero-width characters, LRM, RLM.
    (0x2028, 0x202E),  # Line and paragraph separators, bidi embeddings.
    (0x2060, 0x206F),  # Word joiner, invisible operators, bidi isolates.
    (0xFFF9, 0xFFFB),  # Interlinear annotation.
    (0x13430, 0x1343F),  # Egyptian hieroglyph format controls.
    (0x1BCA0, 0x1BCA3),  # Shorthand format controls.
    (0x1D173, 0x1D17A),  # Musical symbol format controls.
    (0xE0020, 0xE007F),  # Tag characters.
)


def _invisibleOrControl(c: int) -> bool:
    # Characters that move the cursor, change direction or show nothing; any
    # of them in a name would make two names look alike or garble a line.
    if c < 0x20 or 0x7F <= c <= 0x9F:
        return True  # C0, DEL, C1
    return c in _INVISIBLE or any(low <= c <= high for low, high in _INVISIBLE_RANGES)


def printable(text: bytes) -> str:
    """text with every byte outside printable ASCII shown as \\xNN."""
    return "".join(chr(b) if 0x20 <= b < 0x7F else "\\x%02X" % b for b in text)
