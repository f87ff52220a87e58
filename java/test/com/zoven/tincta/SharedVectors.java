package com.zoven.tincta;

import com.zoven.standin.Bus;
import com.zoven.standin.Reports;
import com.zoven.standin.Simulation;
import edu.wpi.first.wpilibj.I2C;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.Optional;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.atomic.AtomicBoolean;
import java.util.function.Consumer;

/**
 * The vectors file that the C++ and Java tests share: its lines, the register
 * file every vector runs on, and the scenario runner that writes the transfer
 * log both languages must agree on.
 */
final class SharedVectors {
  /** One vector line: its kind, the tokens before "->" and those after. */
  static final class Line {
    final int number;
    final String kind;
    final List<String> given;
    final List<String> expected;

    Line(int number, String kind, List<String> given, List<String> expected) {
      this.number = number;
      this.kind = kind;
      this.given = given;
      this.expected = expected;
    }

    @Override
    public String toString() {
      return "line " + number + ": " + kind + " " + String.join(" ", given);
    }
  }

  /** A scenario: its steps (as token lists) and the log it must produce. */
  static final class Scenario {
    final String name;
    final List<List<String>> steps = new ArrayList<>();
    final List<String> expected = new ArrayList<>();

    Scenario(String name) {
      this.name = name;
    }
  }

  final List<Line> lines = new ArrayList<>();
  final List<Scenario> scenarios = new ArrayList<>();

  /** The file named by the system property tincta.vectors. */
  static SharedVectors load() throws IOException {
    String path = System.getProperty("tincta.vectors");
    if (path == null) {
      throw new IllegalStateException("set -Dtincta.vectors to the shared vectors file");
    }
    return parse(Paths.get(path));
  }

  static SharedVectors parse(Path path) throws IOException {
    SharedVectors vectors = new SharedVectors();
    Scenario scenario = null;
    boolean inExpect = false;
    int number = 0;
    for (String raw : Files.readAllLines(path, StandardCharsets.UTF_8)) {
      number++;
      String text = raw.replaceFirst("#.*", "").trim();
      if (text.isEmpty()) {
        continue;
      }
      List<String> tokens = Arrays.asList(text.split("\\s+"));
      if (scenario != null) {
        if (text.equals("end")) {
          vectors.scenarios.add(scenario);
          scenario = null;
        } else if (text.equals("expect")) {
          inExpect = true;
        } else if (inExpect) {
          scenario.expected.add(text);
        } else {
          scenario.steps.add(tokens);
        }
      } else if (tokens.get(0).equals("scenario")) {
        scenario = new Scenario(tokens.get(1));
        inExpect = false;
      } else {
        int arrow = tokens.indexOf("->");
        vectors.lines.add(new Line(number, tokens.get(0),
            tokens.subList(1, arrow < 0 ? tokens.size() : arrow),
            arrow < 0 ? List.of() : tokens.subList(arrow + 1, tokens.size())));
      }
    }
    if (scenario != null) {
      throw new IOException(path + ": scenario " + scenario.name + " has no end");
    }
    return vectors;
  }

  List<Line> lines(String kind) {
    List<Line> selected = new ArrayList<>();
    for (Line line : lines) {
      if (line.kind.equals(kind)) {
        selected.add(line);
      }
    }
    return selected;
  }

  /** The register file the vectors run on, with the scenarios' faults. */
  static final class RegisterFile implements Bus.Device {
    final byte[] registers = new byte[256];
    boolean absent;
    int failCountdown;

    RegisterFile() {
      registers[0x06] = (byte) Tincta.kExpectedDeviceID;
    }

    void set(int register, List<String> bytes) {
      for (int i = 0; i < bytes.size(); i++) {
        registers[register + i] = (byte) Integer.parseInt(bytes.get(i), 16);
      }
    }

    private boolean fails() {
      if (failCountdown > 0 && --failCountdown == 0) {
        return true;
      }
      return absent;
    }

    @Override
    public boolean read(int registerAddress, int count, byte[] data) {
      if (fails() || registerAddress + count > registers.length) {
        return true;
      }
      System.arraycopy(registers, registerAddress, data, 0, count);
      return false;
    }

    @Override
    public boolean write(int registerAddress, int data) {
      if (fails()) {
        return true;
      }
      registers[registerAddress] = (byte) data;
      return false;
    }
  }

  /**
   * A sensor on a fresh register file at the onboard port, with a log of the
   * transfers made; the stand-in is reset first and again on close.
   */
  static final class Bench implements AutoCloseable {
    final RegisterFile device = new RegisterFile();
    SwitchModel mux;  // the switch the register file sits behind, if any
    final List<String> log = new ArrayList<>();
    Tincta sensor;
    private final Consumer<Bus.Transfer> m_observer = t -> log.add(
        TransferLog.format(t.read, t.registerAddress, t.count, t.data, t.failed));

    Bench() {
      Bus.reset();
      Reports.clear();
      Simulation.reset();
      Bus.attach(Ports.kPort0.value, Tincta.kAddress, device);
      Bus.addObserver(m_observer);
    }

    @Override
    public void close() {
      if (sensor != null) {
        sensor.close();
      }
      Bus.reset();
      Simulation.reset();
      Reports.clear();
    }
  }

  static int hex(String token) {
    return Integer.parseInt(token, 16);
  }

  /** Run a scenario and return its log. */
  static List<String> runScenario(Scenario scenario) {
    try (Bench bench = new Bench()) {
      int reportsSeen = 0;
      for (List<String> step : scenario.steps) {
        String result = step(bench, step);
        List<Reports.Report> reports = Reports.get();
        for (; reportsSeen < reports.size(); reportsSeen++) {
          bench.log.add("report " + reports.get(reportsSeen).text);
        }
        if (result != null) {
          bench.log.add((step.get(0).equals("call") ? step.get(1) : step.get(0)) + " = " + result);
        }
      }
      return new ArrayList<>(bench.log);
    }
  }

  private static String step(Bench bench, List<String> step) {
    List<String> args = step.subList(1, step.size());
    switch (step.get(0)) {
      case "set":
        bench.device.set(hex(args.get(0)), args.subList(1, args.size()));
        return null;
      case "absent":
        bench.device.absent = true;
        return null;
      case "present":
        bench.device.absent = false;
        return null;
      case "fail-transfer":
        bench.device.failCountdown = Integer.parseInt(args.get(0));
        return null;
      case "simulation":
        Simulation.setEnabled(true);
        return null;
      case "refuse":
        Simulation.setRefusedValueName(args.get(0));
        return null;
      case "new":
        bench.sensor = new Tincta(port(args.get(0)));
        return null;
      case "sim":
        String device = Tincta.kSimDeviceName + "[0," + Tincta.kAddress + "]";
        if (!Simulation.set(device, args.get(0), Double.parseDouble(args.get(1)))) {
          throw new IllegalArgumentException("no simulated value " + args.get(0));
        }
        return null;
      case "call":
        return call(bench.sensor, args.get(0), args.subList(1, args.size()));
      case "mux":
        bench.mux = new SwitchModel(Ports.kPort0.value, hex(args.get(0)), Tincta.kAddress);
        bench.mux.attach(Integer.parseInt(args.get(1)), bench.device);
        return null;
      case "new-mux":
        try {
          bench.sensor = new Tincta(new I2CMux(Ports.kPort0, hex(args.get(0))),
              Integer.parseInt(args.get(1)));
        } catch (IllegalArgumentException e) {
          return "invalid";
        }
        return null;
      case "glitch":
        bench.mux.powerGlitch();
        return null;
      case "mux-absent":
      case "mux-present":
        bench.mux.setAbsent(step.get(0).equals("mux-absent"));
        return null;
      default:
        throw new IllegalArgumentException("unknown step " + step);
    }
  }

  /** Call operation with arguments; the result as the log writes it, null for none. */
  /** Settings as the log writes them: enumerator names in declaration order. */
  // The vectors name the ports as the C++ stand-in of 2020 to 2026 does:
  // kOnboard is port 0 (the register file's), kMXP port 1 (nothing there).
  private static I2C.Port port(String name) {
    switch (name) {
      case "kOnboard":
        return Ports.kPort0;
      case "kMXP":
        return Ports.kPort1;
      default:
        throw new IllegalArgumentException("unknown port " + name);
    }
  }

  static String settingsText(Tincta.Settings s) {
    return s.gain + " " + s.ledFrequency + " " + s.ledCurrent + " " + s.ledPulses + " "
        + s.proximityResolution + " " + s.proximityRate + " " + s.colorResolution + " "
        + s.colorRate;
  }

  static String call(Tincta sensor, String operation, List<String> args) {
    switch (operation) {
      case "setGain":
        sensor.setGain(Tincta.GainFactor.valueOf(args.get(0)));
        return null;
      case "configureColorSensor":
        sensor.configureColorSensor(Tincta.ColorResolution.valueOf(args.get(0)),
            Tincta.ColorMeasurementRate.valueOf(args.get(1)));
        return null;
      case "configureProximitySensor":
        sensor.configureProximitySensor(Tincta.ProximityResolution.valueOf(args.get(0)),
            Tincta.ProximityMeasurementRate.valueOf(args.get(1)));
        return null;
      case "configureProximitySensorLED":
        sensor.configureProximitySensorLED(Tincta.LEDPulseFrequency.valueOf(args.get(0)),
            Tincta.LEDCurrent.valueOf(args.get(1)), Integer.parseInt(args.get(2)));
        return null;
      case "getRawColor":
        return counts(sensor.getRawColor());
      case "getIR":
        return number(sensor.getIR());
      case "getProximity":
        return Long.toString(sensor.getProximity());
      case "getSnapshot":
        return snapshot(sensor.getSnapshot());
      case "getStatusSnapshot":
        return sensor.getStatusSnapshot()
            .map(s -> TransferLog.hex(s.status) + " " + snapshot(Optional.of(s.snapshot)))
            .orElse("none");
      case "hasReset":
        return Boolean.toString(sensor.hasReset());
      case "isConnected":
        return Boolean.toString(sensor.isConnected());
      case "reinitialize":
        return Boolean.toString(sensor.reinitialize());
      case "getSettings":
        return settingsText(sensor.getSettings());
      default:
        throw new IllegalArgumentException("unknown operation " + operation);
    }
  }

  /** Ask a setting of the reader, as call does of the sensor. */
  static void ask(TinctaReader reader, String operation, List<String> args) {
    switch (operation) {
      case "setGain":
        reader.setGain(Tincta.GainFactor.valueOf(args.get(0)));
        break;
      case "configureColorSensor":
        reader.configureColorSensor(Tincta.ColorResolution.valueOf(args.get(0)),
            Tincta.ColorMeasurementRate.valueOf(args.get(1)));
        break;
      case "configureProximitySensor":
        reader.configureProximitySensor(Tincta.ProximityResolution.valueOf(args.get(0)),
            Tincta.ProximityMeasurementRate.valueOf(args.get(1)));
        break;
      case "configureProximitySensorLED":
        reader.configureProximitySensorLED(Tincta.LEDPulseFrequency.valueOf(args.get(0)),
            Tincta.LEDCurrent.valueOf(args.get(1)), Integer.parseInt(args.get(2)));
        break;
      default:
        throw new IllegalArgumentException("unknown setting " + operation);
    }
  }

  /**
   * The writes a reader on a new sensor makes for the settings asked (calls
   * separated by ";") while its thread is held in its first poll, so that it
   * finds them all pending at once.
   */
  static List<String> readerBatch(List<String> asked) throws InterruptedException {
    try (Bench bench = new Bench()) {
      bench.sensor = new Tincta(Ports.kPort0);
      bench.log.clear();
      CountDownLatch held = new CountDownLatch(1);
      CountDownLatch release = new CountDownLatch(1);
      AtomicBoolean armed = new AtomicBoolean(true);
      // After the bench's own observer has logged the transfer.
      Bus.addObserver(t -> {
        if (armed.getAndSet(false)) {
          held.countDown();
          try {
            release.await();
          } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
          }
        }
      });
      TinctaReader reader = new TinctaReader(bench.sensor);
      try {
        held.await();
        List<String> call = new ArrayList<>();
        for (String token : asked) {
          if (!token.equals(";")) {
            call.add(token);
            continue;
          }
          ask(reader, call.get(0), call.subList(1, call.size()));
          call = new ArrayList<>();
        }
        ask(reader, call.get(0), call.subList(1, call.size()));
        reader.setPeriod(TinctaReader.kMinimumPeriod);
        release.countDown();
        // The batch goes out between the first poll and the second.
        if (!reader.waitForPolls(2, java.time.Duration.ofSeconds(60))) {
          throw new AssertionError("the reader stopped polling");
        }
      } finally {
        release.countDown();
        reader.close();
      }
      List<String> writes = new ArrayList<>();
      for (String transfer : bench.log) {
        if (transfer.startsWith("write ")) {
          writes.add(transfer.substring("write ".length()).replace(": ", "="));
        }
      }
      return writes;
    }
  }

  static String counts(Tincta.RawColor c) {
    return c.red + " " + c.green + " " + c.blue + " " + c.ir;
  }

  static String snapshot(Optional<Tincta.Snapshot> snapshot) {
    return snapshot.map(s -> counts(s.color) + " " + s.proximity).orElse("none");
  }

  // Whole numbers as integers, others with six decimals.
  static String number(double value) {
    if (value == Math.rint(value) && Math.abs(value) < 9007199254740992.0) {
      return Long.toString((long) value);
    }
    return String.format(Locale.ROOT, "%.6f", value);
  }

  /** Print the log of every scenario, as the C++ runner does, for comparison. */
  public static void main(String[] args) throws IOException {
    SharedVectors vectors = parse(Paths.get(args[0]));
    StringBuilder out = new StringBuilder();
    for (Scenario scenario : vectors.scenarios) {
      out.append("scenario ").append(scenario.name).append('\n');
      for (String line : runScenario(scenario)) {
        out.append(line).append('\n');
      }
    }
    if (args.length > 1) {
      Files.write(Paths.get(args[1]), out.toString().getBytes(StandardCharsets.UTF_8));
    } else {
      System.out.print(out);
    }
  }
}
