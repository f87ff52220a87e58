package com.zoven.tincta;

import edu.wpi.first.wpilibj.Filesystem;
import edu.wpi.first.wpilibj.util.Color;
import java.io.File;
import java.io.IOException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Objects;
import java.util.Optional;

/**
 * Matches measured colours against a list of target colours.
 *
 * <p>A measured colour is divided by the sum of its components before it is
 * compared, so only its chromaticity counts; targets are compared as they
 * were added. The confidence of a match is 1 minus its distance, in [0, 1].
 * Colours are WPILib's {@link Color}, which before 2024 rounds each component
 * to (floor(4096 v) + 1) / 4096; the numbers then differ slightly from the
 * C++ library's (the (0.6, 0.3, 0.1) colour against pure red and green
 * targets has confidence 0.639601 here, 0.639533 there).
 *
 * <p>Not synchronised: a thread that adds targets or sets the threshold must
 * not share the matcher with others meanwhile. Matching alone changes nothing
 * and may run on several threads at once.
 */
public class ColorMatch {
  /** A match: the target found, its name and its confidence. */
  public static final class Result {
    /** The target, exactly as it was added. */
    public final Color color;
    /** The confidence, in [0, 1]. */
    public final double confidence;
    /** The target's name; "" for a target added without one, or when none was found. */
    public final String name;

    /** A result of color with confidence, without a name. */
    public Result(Color color, double confidence) {
      this(color, confidence, "");
    }

    /** A result of the target called name, with confidence. */
    public Result(Color color, double confidence, String name) {
      this.color = Objects.requireNonNull(color, "color");
      this.confidence = confidence;
      this.name = Objects.requireNonNull(name, "name");
    }

    @Override
    public boolean equals(Object other) {
      if (!(other instanceof Result)) {
        return false;
      }
      Result that = (Result) other;
      return color.equals(that.color) && Double.compare(confidence, that.confidence) == 0
          && name.equals(that.name);
    }

    @Override
    public int hashCode() {
      return Objects.hash(color, confidence, name);
    }

    @Override
    public String toString() {
      return "Result(" + (name.isEmpty() ? "" : name + ": ") + color.red + ", " + color.green
          + ", " + color.blue + "; confidence " + confidence + ")";
    }
  }

  private final List<Color> m_targetColors = new ArrayList<>();
  // Parallel to m_targetColors; "" for a target added without a name.
  private final List<String> m_targetNames = new ArrayList<>();
  private double m_confidenceThreshold = 0.95;

  /** An empty target list and a confidence threshold of 0.95. */
  public ColorMatch() {}

  /**
   * Add a target colour to the end of the list. Duplicates are kept; of two
   * equally close targets the one added first wins.
   *
   * @throws NullPointerException when color is null
   */
  public void addColorMatch(Color color) {
    addColorMatch(color, "");
  }

  /**
   * Add a target colour with a name, which results of this target carry.
   *
   * @throws NullPointerException when color or name is null
   */
  public void addColorMatch(Color color, String name) {
    Objects.requireNonNull(color, "color");
    Objects.requireNonNull(name, "name");
    m_targetColors.add(color);
    m_targetNames.add(name);
  }

  /** The target colours, in the order added. */
  public List<Color> getTargetColors() {
    return Collections.unmodifiableList(new ArrayList<>(m_targetColors));
  }

  /** The targets' names, in the order added ("" for an unnamed target). */
  public List<String> getTargetNames() {
    return Collections.unmodifiableList(new ArrayList<>(m_targetNames));
  }

  /**
   * A matcher holding the targets (with their names) and the threshold of the
   * target file at path, as the tincta tool's calibrate writes it. The file is
   * checked as the tool and the C++ library check it: a regular file of at
   * most 16 MiB, strict JSON nested at most 32 deep, the threshold and every
   * component and spread a number in [0, 1], names unique, non-empty and free
   * of control and invisible formatting characters, no unknown keys.
   *
   * @throws IOException with one line naming the file and the field, such as
   *     "targets.json: targets[2].red must be a number in [0, 1], got 1.5",
   *     when the file cannot be read or is not a valid target file
   */
  public static ColorMatch loadTargetFile(Path path) throws IOException {
    Objects.requireNonNull(path, "path");
    final String shown = TargetFileReader.printable(path.toString());
    final TargetFileReader.Contents contents;
    try {
      contents = TargetFileReader.parse(TargetFileReader.readBytes(path));
    } catch (TargetFileReader.Invalid e) {
      throw new IOException(shown + ": " + e.getMessage());
    }
    ColorMatch matcher = new ColorMatch();
    matcher.m_confidenceThreshold = contents.threshold;
    for (TargetFileReader.Entry target : contents.targets) {
      // Through Color's constructor, as a program's own addColorMatch would.
      matcher.addColorMatch(new Color(target.red, target.green, target.blue), target.name);
    }
    return matcher;
  }

  /**
   * {@link #loadTargetFile} of fileName in the robot program's deploy folder,
   * {@code Filesystem.getDeployDirectory()}: /home/lvuser/deploy on a roboRIO
   * (2020 to 2026), /home/systemcore/deploy on a Systemcore (2027),
   * src/main/deploy of the project in simulation.
   *
   * @throws IOException as loadTargetFile does
   */
  public static ColorMatch loadDeployedTargetFile(String fileName) throws IOException {
    Objects.requireNonNull(fileName, "fileName");
    return loadTargetFile(new File(Filesystem.getDeployDirectory(), fileName).toPath());
  }

  /**
   * Set the confidence that {@link #matchColor} requires, clamped to [0, 1].
   * A NaN is kept as it is, and then nothing matches.
   */
  public void setConfidenceThreshold(double confidence) {
    if (confidence < 0.0) {
      confidence = 0.0;
    } else if (confidence > 1.0) {
      confidence = 1.0;
    }
    m_confidenceThreshold = confidence;
  }

  /** The threshold that {@link #matchColor} requires. */
  public double getConfidenceThreshold() {
    return m_confidenceThreshold;
  }

  /**
   * The closest target to colorToMatch, with its confidence. With no
   * targets, or a colour whose component sum is not positive, the result is
   * {@code new Color(0.0, 0.0, 0.0)} (1/4096 per component before 2024, 0 from
   * 2024) with confidence 0; no target 1.0 or more away is chosen (then
   * target 0 with confidence 0).
   *
   * @throws NullPointerException when colorToMatch is null
   */
  public Result matchClosestColor(Color colorToMatch) {
    Objects.requireNonNull(colorToMatch, "colorToMatch");
    final double sum = (colorToMatch.red + colorToMatch.blue) + colorToMatch.green;
    if (!(sum > 0.0) || m_targetColors.isEmpty()) {
      return new Result(new Color(0.0, 0.0, 0.0), 0.0, "");
    }

    // Only chromaticity counts: the brightness of the measured colour is divided out.
    final Color normalised = SafeColor.of(colorToMatch.red / sum, colorToMatch.green / sum,
        colorToMatch.blue / sum);

    // Starting at 1.0 caps the search; the strict comparison keeps the first
    // of equally close targets.
    double bestDistance = 1.0;
    int bestIndex = 0;
    for (int i = 0; i < m_targetColors.size(); i++) {
      final double distance = calculateDistance(m_targetColors.get(i), normalised);
      if (distance < bestDistance) {
        bestDistance = distance;
        bestIndex = i;
      }
    }
    return new Result(m_targetColors.get(bestIndex), 1.0 - bestDistance,
        m_targetNames.get(bestIndex));
  }

  /**
   * The closest target and its confidence when the confidence exceeds the
   * threshold; otherwise empty (the C++ library's empty optional with
   * confidence 0).
   *
   * @throws NullPointerException when colorToMatch is null
   */
  public Optional<Result> matchColor(Color colorToMatch) {
    final Result closest = matchClosestColor(colorToMatch);
    // False when either side is a NaN, so a NaN threshold matches nothing.
    if (closest.confidence > m_confidenceThreshold) {
      return Optional.of(closest);
    }
    return Optional.empty();
  }

  // Euclidean distance scaled so that two different pure primaries are 1 apart.
  private static double calculateDistance(Color a, Color b) {
    final double dr = a.red - b.red;
    final double dg = a.green - b.green;
    final double db = a.blue - b.blue;
    return StrictMath.sqrt(((dr * dr + dg * dg) + db * db) / 2.0);
  }
}
