"""The C++ sensor emulator, measuring in real time, behind a pipe
(tincta_emulator_pipe), attached to the stand-in's bus.

It offers what the tests ask of the chip model (counts, faults, a log of the
transfers that tests can wait on), so a test runs on either. Counts set are
measured at once, at the chip's present gain and resolution, and again at
every measurement the chip completes.
"""

import subprocess
import threading
from typing import List, Optional

import shared_vectors
import zoven_standin
from tincta import Tincta


class EmulatorChip:
    def __init__(self, program: str) -> None:
        self._process = subprocess.Popen(
            [program],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            universal_newlines=True,
            bufsize=1,
        )
        self._pipe = threading.Lock()
        self._cond = threading.Condition()
        self._log: List[str] = []
        self.beforeRead = None

    def close(self) -> None:
        assert self._process.stdin is not None
        self._process.stdin.close()
        self._process.wait()

    def _ask(self, line: str) -> str:
        with self._pipe:
            assert self._process.stdin is not None and self._process.stdout is not None
            self._process.stdin.write(line + "\n")
            self._process.stdin.flush()
            answer = self._process.stdout.readline().strip()
        if not answer or answer.startswith("error"):
            raise RuntimeError("emulator: %r answered %r" % (line, answer))
        return answer

    # Inputs and faults.
    def setRawCounts(self, red: int, green: int, blue: int, ir: int) -> None:
        self._ask("counts %d %d %d %d" % (red, green, blue, ir))

    def setProximity(self, proximity: int) -> None:
        self._ask("proximity %d" % proximity)

    def powerOnReset(self) -> None:
        self._ask("reset")

    def register(self, reg: int) -> int:
        return int(self._ask("register %d" % reg).split()[1], 16)

    @property
    def absent(self) -> bool:
        raise AttributeError("write-only")

    @absent.setter
    def absent(self, value: bool) -> None:
        self._ask("absent %d" % int(bool(value)))

    # The log.
    def transferCount(self) -> int:
        with self._cond:
            return len(self._log)

    def transferLines(self) -> List[str]:
        with self._cond:
            return list(self._log)

    def awaitTransfers(self, prefix: str, start: int, count: int) -> int:
        """As ChipModel.awaitTransfers."""
        with self._cond:
            index, seen = start, 0
            while True:
                while index < len(self._log):
                    index += 1
                    if self._log[index - 1].startswith(prefix):
                        seen += 1
                        if seen == count:
                            return index
                self._cond.wait()

    def _record(self, read: bool, register: int, count: int, data: bytes, failed: bool) -> None:
        transfer = zoven_standin.Transfer(0, Tincta.kAddress, read, register, count, data, failed)
        with self._cond:
            self._log.append(shared_vectors.formatTransfer(transfer))
            self._cond.notify_all()

    # The bus side.
    def read(self, register: int, count: int) -> Optional[bytes]:
        answer = self._ask("read %d %d" % (register, count)).split()
        data = None if answer[0] == "failed" else bytes(int(b, 16) for b in answer[1:])
        self._record(True, register, count, data or b"", data is None)
        return data

    def write(self, register: int, byte: int) -> bool:
        failed = self._ask("write %d %d" % (register, byte)) == "failed"
        self._record(False, register, 1, bytes([byte]), failed)
        return failed
