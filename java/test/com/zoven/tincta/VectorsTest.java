package com.zoven.tincta;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import edu.wpi.first.wpilibj.I2C;
import java.io.IOException;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.stream.Collectors;
import java.util.stream.Stream;
import org.junit.jupiter.api.DynamicTest;
import org.junit.jupiter.api.TestFactory;

// The vectors shared with the C++ library's tests.
class VectorsTest {
  // A sensor on a register file holding bytes at register, construction's transfers forgotten.
  static SharedVectors.Bench benchWith(int register, List<String> bytes) {
    SharedVectors.Bench bench = new SharedVectors.Bench();
    bench.device.set(register, bytes);
    bench.sensor = new Tincta(I2C.Port.kOnboard);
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

  @TestFactory
  Stream<DynamicTest> scenarios() throws IOException {
    return SharedVectors.load().scenarios.stream().map(scenario -> DynamicTest.dynamicTest(
        scenario.name, () -> assertEquals(scenario.expected, SharedVectors.runScenario(scenario))));
  }
}
