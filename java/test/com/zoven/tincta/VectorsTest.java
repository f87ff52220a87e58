package com.zoven.tincta;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import edu.wpi.first.wpilibj.util.Color;
import java.io.IOException;
import java.time.Duration;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.TestFactory;

// The vectors shared with the C++ library's tests.
class VectorsTest {
  // A sensor on a register file holding bytes at register, construction's transfers forgotten.
  static SharedVectors.Bench benchWith(int register, List<String> bytes) {
    SharedVectors.Bench bench = new SharedVectors.Bench();
    bench.device.set(register, bytes);
    bench.sensor = new Tincta(Ports.kPort0);
    bench.log.clear();
    return bench;
  }

  static Stream<DynamicTest> readings(String kind, int register, String operation)
      throws IOException {
    return SharedVectors.load().lines(kind).stream().map(line -> DynamicTest.dynamicTest(
        line.toString(), () -> {
          try (SharedVectors.Bench bench = benchWith(register, line.given)) {
            assertEquals(String.join(" ", line.expected),
                SharedVectors.call(bench.sensor, operation, List.of()));
          }
        }));
  }

  @TestFactory
  Stream<DynamicTest> colourBlocks() throws IOException {
    return readings("block", 0x0A, "getRawColor");
  }

  @TestFactory
  Stream<DynamicTest> infrared() throws IOException {
    return readings("ir", 0x0A, "getIR");
  }

  @TestFactory
  Stream<DynamicTest> proximity() throws IOException {
    return readings("proximity", 0x08, "getProximity");
  }

  @TestFactory
  Stream<DynamicTest> snapshots() throws IOException {
    return readings("snapshot", 0x08, "getSnapshot");
  }

  // This library's column of a colour line on this season's wpilibj: the
  // tokens after "java" before 2024, after "ceiling" (both libraries' values
  // from 2024) from 2024.
  static String ours(SharedVectors.Line line) {
    final String column = WpilibSeason.ceilingRounding() ? "ceiling" : "java";
    List<String> ours = new ArrayList<>();
    boolean inside = false;
    for (String token : line.expected) {
      if (token.equals("cpp") || token.equals("java") || token.equals("ceiling")) {
        inside = token.equals(column);
      } else if (inside) {
        ours.add(token);
      }
    }
    return String.join(" ", ours);
  }

  // Components in 1/8192 units; every wpilibj Color component is a whole number of them.
  static String eighths(Color c) {
    return Math.round(c.red * 8192) + " " + Math.round(c.green * 8192) + " "
        + Math.round(c.blue * 8192);
  }

  static double number(String token) {
    return token.equals("nan") ? Double.NaN : Double.parseDouble(token);
  }

  @TestFactory
  Stream<DynamicTest> coloursFollowWpilibjsColor() throws IOException {
    SharedVectors vectors = SharedVectors.load();
    Color red = new Color(1.0, 0.0, 0.0);
    Color green = new Color(0.0, 1.0, 0.0);
    return Stream.of(
        vectors.lines("colour").stream().map(line -> DynamicTest.dynamicTest(line.toString(),
            () -> assertEquals(ours(line), eighths(Tincta.toColor(new Tincta.RawColor(
                Long.parseLong(line.given.get(0)), Long.parseLong(line.given.get(1)),
                Long.parseLong(line.given.get(2)), 0)))))),
        vectors.lines("rgb").stream().map(line -> DynamicTest.dynamicTest(line.toString(),
            () -> assertEquals(ours(line), eighths(new CIEColor(number(line.given.get(0)),
                number(line.given.get(1)), number(line.given.get(2))).toRGB())))),
        vectors.lines("match").stream().map(line -> DynamicTest.dynamicTest(line.toString(),
            () -> {
              ColorMatch matcher = new ColorMatch();
              matcher.addColorMatch(red);
              matcher.addColorMatch(green);
              ColorMatch.Result result = matcher.matchClosestColor(new Color(
                  number(line.given.get(0)), number(line.given.get(1)),
                  number(line.given.get(2))));
              int index = result.color == red ? 0 : result.color == green ? 1 : -1;
              assertEquals(ours(line),
                  index + " " + String.format(Locale.ROOT, "%.6f", result.confidence));
            })))
        .flatMap(s -> s);
  }

  @TestFactory
  Stream<DynamicTest> configurationWrites() throws IOException {
    return SharedVectors.load().lines("config").stream().map(line -> DynamicTest.dynamicTest(
        line.toString(), () -> {
          try (SharedVectors.Bench bench = benchWith(0x00, List.of())) {
            SharedVectors.call(bench.sensor, line.given.get(0),
                line.given.subList(1, line.given.size()));
            List<String> writes = line.expected.stream()
                .map(w -> "write " + w.replace("=", ": ")).collect(Collectors.toList());
            assertEquals(writes, bench.log);
          }
        }));
  }

  @TestFactory
  Stream<DynamicTest> enumerationCodes() throws IOException {
    Map<String, List<SharedVectors.Line>> byEnum = new LinkedHashMap<>();
    for (SharedVectors.Line line : SharedVectors.load().lines("code")) {
      byEnum.computeIfAbsent(line.given.get(0), k -> new ArrayList<>()).add(line);
    }
    assertFalse(byEnum.isEmpty());
    return byEnum.entrySet().stream().map(entry -> DynamicTest.dynamicTest(entry.getKey(),
        () -> {
          Class<?> type = Class.forName("com.zoven.tincta.Tincta$" + entry.getKey());
          List<String> expected = new ArrayList<>();
          for (SharedVectors.Line line : entry.getValue()) {
            expected.add(line.given.get(1) + "=" + SharedVectors.hex(line.given.get(2)));
          }
          List<String> actual = new ArrayList<>();
          for (Object constant : type.getEnumConstants()) {
            int code = type.getField("value").getInt(constant);
            actual.add(((Enum<?>) constant).name() + "=" + code);
          }
          assertEquals(expected, actual);
        }));
  }

  // The named colour resolution whose code is code.
  static Tincta.ColorResolution colorResolution(int code) {
    for (Tincta.ColorResolution res : Tincta.ColorResolution.values()) {
      if (res.value == code) {
        return res;
      }
    }
    throw new IllegalArgumentException("no colour resolution " + code);
  }

  // Microseconds, as the vectors give times.
  static String micros(long nanos) {
    assertEquals(0, nanos % 1000, "a whole number of microseconds");
    return Long.toString(nanos / 1000);
  }

  @TestFactory
  Stream<DynamicTest> chipTiming() throws IOException {
    SharedVectors vectors = SharedVectors.load();
    Map<String, java.util.function.IntToLongFunction> kinds = new LinkedHashMap<>();
    kinds.put("colourrate", TinctaReader::colorPeriodNanos);
    kinds.put("integration", code -> TinctaReader.colorIntegrationNanos(colorResolution(code)));
    kinds.put("proximityrate", TinctaReader::proximityPeriodNanos);
    List<DynamicTest> tests = new ArrayList<>();
    kinds.forEach((kind, time) -> {
      List<SharedVectors.Line> lines = vectors.lines(kind);
      assertFalse(lines.isEmpty(), kind);
      for (SharedVectors.Line line : lines) {
        tests.add(DynamicTest.dynamicTest(line.toString(), () -> assertEquals(
            String.join(" ", line.expected),
            micros(time.applyAsLong(SharedVectors.hex(line.given.get(0)))))));
      }
    });
    List<SharedVectors.Line> periods = vectors.lines("period");
    assertFalse(periods.isEmpty());
    for (SharedVectors.Line line : periods) {
      tests.add(DynamicTest.dynamicTest(line.toString(), () -> {
        Tincta.Settings d = Tincta.Settings.kDefaults;
        Tincta.Settings settings = d
            .withProximityRate(d.proximityResolution,
                Tincta.ProximityMeasurementRate.valueOf(line.given.get(2)))
            .withColorRate(Tincta.ColorResolution.valueOf(line.given.get(0)),
                Tincta.ColorMeasurementRate.valueOf(line.given.get(1)));
        assertEquals(String.join(" ", line.expected),
            micros(TinctaReader.periodFor(settings).toNanos()));
      }));
    }
    return tests.stream();
  }

  @Test
  void defaultsAndStartUp() throws IOException {
    SharedVectors vectors = SharedVectors.load();
    List<SharedVectors.Line> defaults = vectors.lines("defaults");
    assertEquals(1, defaults.size());
    String expected = String.join(" ", defaults.get(0).expected);
    assertEquals(expected, SharedVectors.settingsText(Tincta.Settings.kDefaults));
    List<SharedVectors.Line> startup = vectors.lines("startup");
    assertEquals(1, startup.size());
    try (SharedVectors.Bench bench = new SharedVectors.Bench()) {
      bench.sensor = new Tincta(Ports.kPort0);
      assertEquals(expected, SharedVectors.settingsText(bench.sensor.getSettings()));
      List<String> writes = startup.get(0).expected.stream()
          .map(w -> "write " + w.replace("=", ": ")).collect(Collectors.toList());
      assertEquals(writes, bench.log.stream().filter(t -> t.startsWith("write "))
          .collect(Collectors.toList()));
    }
  }

  // The measurements as the vectors name them.
  static String measurementsText(int measurements) {
    List<String> names = new ArrayList<>();
    if ((measurements & Tincta.kColorMeasurement) != 0) {
      names.add("colour");
    }
    if ((measurements & Tincta.kProximityMeasurement) != 0) {
      names.add("proximity");
    }
    return names.isEmpty() ? "none" : String.join("+", names);
  }

  @Test
  void settingGroupsInTableOrder() throws IOException {
    List<String> expected = new ArrayList<>();
    for (SharedVectors.Line line : SharedVectors.load().lines("group")) {
      expected.add(String.join(" ", line.given) + " -> " + String.join(" ", line.expected));
    }
    List<String> groups = new ArrayList<>();
    for (int i = 0; i < Tincta.kConfigGroups.size(); i++) {
      Tincta.ConfigGroup group = Tincta.kConfigGroups.get(i);
      groups.add(i + " -> " + TransferLog.hex(group.register) + " "
          + measurementsText(group.measurements) + " " + group.name);
    }
    assertEquals(expected, groups);
  }

  @TestFactory
  Stream<DynamicTest> readerBatchesGoOutInTableOrder() throws IOException {
    List<SharedVectors.Line> lines = SharedVectors.load().lines("batch");
    assertFalse(lines.isEmpty());
    return lines.stream().map(line -> DynamicTest.dynamicTest(line.toString(),
        () -> assertEquals(line.expected, SharedVectors.readerBatch(line.given))));
  }

  @Test
  void ageBeforeAnyMeasurement() throws IOException {
    List<SharedVectors.Line> lines = SharedVectors.load().lines("age");
    assertEquals(1, lines.size());
    assertEquals("none", String.join(" ", lines.get(0).given));
    assertEquals("longest", String.join(" ", lines.get(0).expected));
    TinctaReader.Reading none = new TinctaReader.Reading(new Tincta.RawColor(0, 0, 0, 0),
        new Color(0.0, 0.0, 0.0), 0, 0, 0, 0, false, false);
    assertEquals(Duration.ofNanos(Long.MAX_VALUE), none.age());
    assertEquals(TinctaReader.kLongest, none.age(Long.MIN_VALUE));
  }

  @TestFactory
  Stream<DynamicTest> scenarios() throws IOException {
    return SharedVectors.load().scenarios.stream().map(scenario -> DynamicTest.dynamicTest(
        scenario.name, () -> assertEquals(scenario.expected, SharedVectors.runScenario(scenario))));
  }
}
