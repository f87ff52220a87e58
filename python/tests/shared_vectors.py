"""The vectors file shared with the C++ and Java tests: its lines, the
register file every vector runs on, and the scenario runner that writes the
transfer log all three libraries must agree on.

Run as a program it prints every scenario's log, as the C++ runner does:
``python3 shared_vectors.py <vectors file> [<output file>]``.
"""

import os
import re
import sys
from typing import Any, List, NamedTuple, Optional

if __name__ == "__main__":
    _PYTHON = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    sys.path.insert(0, os.path.join(_PYTHON, "standin"))
    if not os.environ.get("TINCTA_USE_INSTALLED"):
        sys.path.insert(0, os.path.join(_PYTHON, "src"))

import zoven_standin  # noqa: E402
from tincta import Tincta  # noqa: E402

# The vectors' port names, the roboRIO's, as indexes: each season names its own.
PORTS = {"kOnboard": 0, "kMXP": 1}

DEFAULT_PATH = os.path.join(
    os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
    "tests",
    "vectors",
    "tincta-vectors.txt",
)


class Line(NamedTuple):
    number: int
    kind: str
    given: List[str]
    expected: List[str]

    def __str__(self) -> str:
        return "line %d: %s %s" % (self.number, self.kind, " ".join(self.given))


class Scenario(NamedTuple):
    name: str
    steps: List[List[str]]
    expected: List[str]


class SharedVectors(NamedTuple):
    lines: List[Line]
    scenarios: List[Scenario]

    def of(self, kind: str) -> List[Line]:
        return [line for line in self.lines if line.kind == kind]


def load(path: str = DEFAULT_PATH) -> SharedVectors:
    vectors = SharedVectors([], [])
    scenario: Optional[Scenario] = None
    inExpect = False
    with open(path, encoding="utf-8") as stream:
        for number, raw in enumerate(stream, 1):
            text = re.sub("#.*", "", raw).strip()
            if not text:
                continue
            tokens = text.split()
            if scenario is not None:
                if text == "end":
                    vectors.scenarios.append(scenario)
                    scenario = None
                elif text == "expect":
                    inExpect = True
                elif inExpect:
                    scenario.expected.append(text)
                else:
                    scenario.steps.append(tokens)
            elif tokens[0] == "scenario":
                scenario = Scenario(tokens[1], [], [])
                inExpect = False
            else:
                arrow = tokens.index("->") if "->" in tokens else len(tokens)
                vectors.lines.append(Line(number, tokens[0], tokens[1:arrow], tokens[arrow + 1 :]))
    if scenario is not None:
        raise ValueError("%s: scenario %s has no end" % (path, scenario.name))
    return vectors


def formatTransfer(t: "zoven_standin.Transfer") -> str:
    """'read 0a 12: 10 27 ...', 'read 06 1: failed', 'write 00: 07 [failed]';
    with no register address, as only a multiplexer takes them, 'mux read 1:
    08' and 'mux write: 08 [failed]'."""
    if t.register is None:
        head = "mux read %d:" % t.count if t.read else "mux write:"
        if t.read and t.failed:
            return head + " failed"
    elif t.read:
        head = "read %02x %d:" % (t.register, t.count)
        if t.failed:
            return head + " failed"
    else:
        head = "write %02x:" % t.register
    line = head + "".join(" %02x" % b for b in t.data)
    return line + " failed" if t.failed and not t.read else line


class RegisterFile:
    """256 registers, 0 at first, 0xc2 at 0x06; a read past 0xff fails."""

    def __init__(self) -> None:
        self.registers = bytearray(256)
        self.registers[0x06] = Tincta.kExpectedDeviceID
        self.absent = False
        self.failCountdown = 0

    def set(self, register: int, data: List[int]) -> None:
        self.registers[register : register + len(data)] = bytes(data)

    def _fails(self) -> bool:
        if self.failCountdown > 0:
            self.failCountdown -= 1
            if self.failCountdown == 0:
                return True
        return self.absent

    def read(self, register: int, count: int) -> Optional[bytes]:
        if self._fails() or register + count > len(self.registers):
            return None
        return bytes(self.registers[register : register + count])

    def write(self, register: int, byte: int) -> bool:
        if self._fails():
            return True
        self.registers[register] = byte
        return False


class Bench:
    """A sensor on a fresh register file at the onboard port, with a log of its transfers."""

    def __init__(self) -> None:
        zoven_standin.reset()
        self.device = RegisterFile()
        self.log: List[str] = []
        self.sensor: Optional[Tincta] = None
        self.mux: Any = None  # the switch the register file sits behind, if any
        zoven_standin.attach(PORTS["kOnboard"], Tincta.kAddress, self.device)
        zoven_standin.addObserver(lambda t: self.log.append(formatTransfer(t)))

    def close(self) -> None:
        if self.sensor is not None:
            self.sensor.close()
        zoven_standin.reset()


def runScenario(scenario: Scenario) -> List[str]:
    """Run a scenario and return its log."""
    bench = Bench()
    try:
        reportsSeen = 0
        for step in scenario.steps:
            result = _step(bench, step)
            reports = zoven_standin.reports()
            for report in reports[reportsSeen:]:
                bench.log.append("report " + report.text)
            reportsSeen = len(reports)
            if result is not None:
                bench.log.append("%s = %s" % (step[1] if step[0] == "call" else step[0], result))
        return list(bench.log)
    finally:
        bench.close()


def _step(bench: Bench, step: List[str]) -> Optional[str]:
    kind, args = step[0], step[1:]
    if kind == "set":
        bench.device.set(int(args[0], 16), [int(b, 16) for b in args[1:]])
    elif kind == "absent":
        bench.device.absent = True
    elif kind == "present":
        bench.device.absent = False
    elif kind == "fail-transfer":
        bench.device.failCountdown = int(args[0])
    elif kind == "simulation":
        zoven_standin.setSimulation(True)
    elif kind == "refuse":
        zoven_standin.refuseValue(args[0])
    elif kind == "new":
        bench.sensor = Tincta(zoven_standin.port(PORTS[args[0]]))
    elif kind == "sim":
        device = "%s[0,%d]" % (Tincta.kSimDeviceName, Tincta.kAddress)
        if not zoven_standin.setSimValue(device, args[0], float(args[1])):
            raise ValueError("no simulated value " + args[0])
    elif kind == "call":
        assert bench.sensor is not None
        return call(bench.sensor, args[0], args[1:])
    elif kind == "mux":
        from chip_model import SwitchModel

        bench.mux = SwitchModel(PORTS["kOnboard"], int(args[0], 16))
        bench.mux.attach(int(args[1]), bench.device)
    elif kind == "new-mux":
        from tincta import I2CMux

        try:
            mux = I2CMux(zoven_standin.port(PORTS["kOnboard"]), int(args[0], 16))
            bench.sensor = Tincta(mux, int(args[1]))
        except ValueError:
            return "invalid"
    elif kind == "glitch":
        bench.mux.powerGlitch()
    elif kind in ("mux-absent", "mux-present"):
        bench.mux.absent = kind == "mux-absent"
    else:
        raise ValueError("unknown step %s" % " ".join(step))
    return None


def call(sensor: Tincta, operation: str, args: List[str]) -> Optional[str]:
    """Call operation; its result as the log writes it, None for none."""
    if operation == "setGain":
        sensor.setGain(Tincta.GainFactor[args[0]])
    elif operation == "configureColorSensor":
        sensor.configureColorSensor(
            Tincta.ColorResolution[args[0]], Tincta.ColorMeasurementRate[args[1]]
        )
    elif operation == "configureProximitySensor":
        sensor.configureProximitySensor(
            Tincta.ProximityResolution[args[0]], Tincta.ProximityMeasurementRate[args[1]]
        )
    elif operation == "configureProximitySensorLED":
        sensor.configureProximitySensorLED(
            Tincta.LEDPulseFrequency[args[0]], Tincta.LEDCurrent[args[1]], int(args[2])
        )
    elif operation == "getRawColor":
        return counts(sensor.getRawColor())
    elif operation == "getIR":
        return number(sensor.getIR())
    elif operation == "getProximity":
        return str(sensor.getProximity())
    elif operation == "getSnapshot":
        return snapshot(sensor.getSnapshot())
    elif operation == "getStatusSnapshot":
        s = sensor.getStatusSnapshot()
        return "none" if s is None else "%02x %s" % (s.status, snapshot(s.snapshot))
    elif operation in ("hasReset", "isConnected", "reinitialize"):
        return "true" if getattr(sensor, operation)() else "false"
    elif operation == "getSettings":
        return " ".join(str(v) if isinstance(v, int) and not hasattr(v, "name") else v.name
                        for v in sensor.getSettings())
    else:
        raise ValueError("unknown operation " + operation)
    return None


def readerBatch(asked: List[str]) -> List[str]:
    """The writes a reader on a new sensor makes for the settings asked
    (calls separated by ";") while its thread is held in its first poll, so
    that it finds them all pending at once: "register=byte" each."""
    import threading

    from tincta import TinctaReader

    bench = Bench()
    held, release = threading.Event(), threading.Event()
    armed = [True]

    def gate(transfer: "zoven_standin.Transfer") -> None:
        # After the bench's own observer has logged the transfer.
        if armed[0]:
            armed[0] = False
            held.set()
            release.wait()

    try:
        bench.sensor = Tincta(zoven_standin.port(PORTS["kOnboard"]))
        del bench.log[:]
        zoven_standin.addObserver(gate)
        reader = TinctaReader(bench.sensor)
        try:
            held.wait()
            calls = " ".join(asked).split(";")
            for tokens in (c.split() for c in calls):
                # The reader's setters are the sensor's, by name.
                call(reader, tokens[0], tokens[1:])  # type: ignore[arg-type]
            reader.setPeriod(TinctaReader.kMinimumPeriod)
            release.set()
            # The batch goes out between the first poll and the second.
            assert reader.waitForPolls(2, 60.0), "the reader stopped polling"
        finally:
            release.set()
            reader.close()
        writes = [entry for entry in bench.log if entry.startswith("write ")]
        return ["%s=%s" % (entry[6:8], entry[10:12]) for entry in writes]
    finally:
        bench.close()


def counts(c: "Tincta.RawColor") -> str:
    return "%d %d %d %d" % (c.red, c.green, c.blue, c.ir)


def snapshot(s: "Optional[Tincta.Snapshot]") -> str:
    return "none" if s is None else "%s %d" % (counts(s.color), s.proximity)


def number(value: float) -> str:
    """Whole numbers as integers, others with six decimals."""
    if value == int(value) and abs(value) < 9007199254740992.0:
        return str(int(value))
    return "%.6f" % value


def main(argv: List[str]) -> int:
    vectors = load(argv[1] if len(argv) > 1 else DEFAULT_PATH)
    out = []
    for scenario in vectors.scenarios:
        out.append("scenario " + scenario.name)
        out.extend(runScenario(scenario))
    text = "".join(line + "\n" for line in out)
    if len(argv) > 2:
        with open(argv[2], "w", encoding="utf-8") as stream:
            stream.write(text)
    else:
        sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
