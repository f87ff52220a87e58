package com.zoven.tincta;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import edu.wpi.first.wpilibj.util.Color;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.List;
import java.util.Optional;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** Target files loaded into a matcher, checked against the vectors the C++ tests share. */
class TargetFileTest {
  private static Path casesDirectory() {
    String directory = System.getProperty("tincta.targetFiles");
    if (directory == null) {
      throw new IllegalStateException("tincta.targetFiles is not set");
    }
    return Paths.get(directory);
  }

  @Test
  void sharedVectorsLoadOrFailAsRecorded() throws IOException {
    Path directory = casesDirectory();
    List<String> lines = Files.readAllLines(directory.resolve("cases.tsv"), StandardCharsets.UTF_8);
    int checked = 0;
    for (String line : lines) {
      if (line.isEmpty() || line.startsWith("#")) {
        continue;
      }
      String[] fields = line.split("\t", -1);
      Path file = directory.resolve(fields[0]);
      checked++;
      if (fields[1].equals("error")) {
        IOException e = assertThrows(IOException.class, () -> ColorMatch.loadTargetFile(file),
            fields[0]);
        assertEquals(file + ": " + fields[2], e.getMessage(), fields[0]);
        continue;
      }
      ColorMatch matcher = ColorMatch.loadTargetFile(file);
      assertEquals(Double.parseDouble(fields[2]), matcher.getConfidenceThreshold(), 0.0,
          fields[0]);
      List<String> names = new ArrayList<>();
      List<Color> colors = new ArrayList<>();
      for (int i = 3; i < fields.length; i++) {
        int equals = fields[i].lastIndexOf('=');
        names.add(fields[i].substring(0, equals));
        String[] parts = fields[i].substring(equals + 1).split(",");
        colors.add(new Color(Double.parseDouble(parts[0]), Double.parseDouble(parts[1]),
            Double.parseDouble(parts[2])));
      }
      assertEquals(names, matcher.getTargetNames(), fields[0]);
      assertEquals(colors, matcher.getTargetColors(), fields[0]);
      // Each target names itself.
      for (int i = 0; i < names.size(); i++) {
        assertEquals(names.get(i), matcher.matchClosestColor(colors.get(i)).name, fields[0]);
      }
    }
    assertTrue(checked > 40, "too few cases: " + checked);
  }

  @Test
  void resultsCarryTheTargetsName() {
    ColorMatch matcher = new ColorMatch();
    matcher.addColorMatch(new Color(1.0, 0.0, 0.0), "red");
    matcher.addColorMatch(new Color(0.0, 1.0, 0.0));
    matcher.setConfidenceThreshold(0.5);
    assertEquals("red", matcher.matchClosestColor(new Color(0.8, 0.1, 0.1)).name);
    Optional<ColorMatch.Result> green = matcher.matchColor(new Color(0.1, 0.8, 0.1));
    assertTrue(green.isPresent());
    assertEquals("", green.get().name);
    assertEquals("", new ColorMatch().matchClosestColor(new Color(0.5, 0.2, 0.3)).name);
  }

  @Test
  void otherKindsOfFileAreRefused(@TempDir Path directory) throws IOException {
    Path big = directory.resolve("big.json");
    try (java.io.RandomAccessFile file = new java.io.RandomAccessFile(big.toFile(), "rw")) {
      file.setLength((16 << 20) + 1);
    }
    Path dangling = directory.resolve("dangling.json");
    Files.createSymbolicLink(dangling, directory.resolve("nowhere"));
    String[][] cases = {
      {directory.toString(), "is a directory"},
      {big.toString(), "is 16777217 bytes, more than the limit of 16 MiB"},
      {dangling.toString(), "is a symbolic link to a missing file"},
      {"/dev/null", "is a device, not a regular file"},
    };
    for (String[] c : cases) {
      IOException e = assertThrows(IOException.class,
          () -> ColorMatch.loadTargetFile(Paths.get(c[0])));
      assertEquals(c[0] + ": " + c[1], e.getMessage());
    }
  }

  @Test
  void deployedFilesAreFoundInTheDeployFolder() throws IOException {
    // The stand-in simulates, so the folder is src/main/deploy under user.dir.
    Path deploy = Paths.get(System.getProperty("user.dir"), "src", "main", "deploy");
    IOException e = assertThrows(IOException.class,
        () -> ColorMatch.loadDeployedTargetFile("tincta-no-such-targets.json"));
    assertEquals(deploy.resolve("tincta-no-such-targets.json") + ": no such file", e.getMessage());
  }
}
