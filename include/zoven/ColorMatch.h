#pragma once

// A program built with MSVC cannot use the MinGW-built library's C++
// classes; there this header gives the same classes written inline over the
// C interface, so that robot code includes it unchanged on every compiler.
#if defined(_MSC_VER)
#include "zoven/TinctaInline.h"
#else

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "zoven/TinctaPlatform.h"

#include "zoven/Export.h"

namespace zoven {

/// A target colour with its name, as a target file gives it.
struct NamedColor {
  /// The target's name; "" for one added without a name.
  std::string name;
  /// The target colour, exactly as added.
  platform::Color color;
};

/// The result of ColorMatch::MatchClosestNamedColor and MatchNamedColor:
/// the target found, its name and the confidence of the match.
struct NamedMatch {
  /// The target's name; "" for one added without a name.
  std::string name;
  /// The target colour, exactly as added.
  platform::Color color;
  /// The confidence, in [0, 1].
  double confidence = 0.0;
};

/// Matches measured colours against a list of target colours.
///
/// A measured colour is divided by the sum of its components before it is
/// compared, so only its chromaticity counts; targets are compared as they
/// were added. The confidence of a match is 1 minus its distance, in [0, 1].
///
/// Thread safety: calls on one matcher are not synchronised. Matching only
/// reads the targets and threshold, so several threads may match at once as
/// long as none adds a target or sets the threshold meanwhile; otherwise use
/// one matcher per thread, or a lock of your own. Different matchers are
/// independent.
class TINCTA_API ColorMatch {
 public:
  /// An empty target list and a confidence threshold of 0.95.
  ColorMatch();

  /// Add a target colour to the end of the list. Duplicates are kept; of two
  /// equally close targets the one added first wins.
  void AddColorMatch(const platform::Color& color);

  /// Add a target colour with a name, which the named matches report.
  void AddColorMatch(const platform::Color& color, std::string name);

  /// Set the confidence that MatchColor requires, clamped to [0, 1]. A NaN is
  /// kept as it is, and then nothing matches.
  void SetConfidenceThreshold(double confidence);

  /// The closest target to colourToMatch, with its confidence. With no
  /// targets, or a colour whose component sum is not positive, the result is
  /// frc::Color(0.0, 0.0, 0.0) with confidence 0.
  platform::Color MatchClosestColor(const platform::Color& colorToMatch, double& confidence);

  /// The closest target if its confidence exceeds the threshold; otherwise no
  /// value, and confidence is set to 0.
  std::optional<platform::Color> MatchColor(const platform::Color& colorToMatch, double& confidence);

  /// The closest target if its confidence exceeds the threshold, else no value.
  std::optional<platform::Color> MatchColor(const platform::Color& colorToMatch);

  /// MatchClosestColor with the target's name. With no targets, or a colour
  /// whose component sum is not positive, the name is "".
  NamedMatch MatchClosestNamedColor(const platform::Color& colorToMatch);

  /// MatchColor with the target's name: no value unless the confidence
  /// exceeds the threshold.
  std::optional<NamedMatch> MatchNamedColor(const platform::Color& colorToMatch);

  /// The confidence that MatchColor requires.
  double GetConfidenceThreshold() const;

  /// The targets with their names, in the order added.
  std::vector<NamedColor> GetTargets() const;

  /// A matcher holding the targets (with their names) and the threshold of
  /// the target file at path, as the tincta tool's calibrate writes it. The
  /// file is checked as the tool checks it: at most 16 MiB,
  /// strict JSON nested at most 32 deep, the threshold and every component
  /// and spread a number in [0, 1], names unique, non-empty, valid UTF-8 and
  /// free of control and invisible formatting characters, no unknown keys.
  /// On any fault: no value, and error holds one line naming the file and the
  /// field, such as "targets.json: targets[2].red must be a number in [0, 1],
  /// got 1.5". Nothing is half loaded. Throws nothing but std::bad_alloc.
  /// The file is opened as the standard library opens files: a FIFO at path
  /// makes this wait for a writer, then is read until the writer closes it,
  /// and a device is read as a file (at most 16 MiB of either).
  static std::optional<ColorMatch> LoadTargetFile(const std::string& path, std::string& error);

  /// LoadTargetFile of fileName in the robot program's deploy folder
  /// (GetDeployDirectory), where GradleRIO's deploy copies src/main/deploy.
  static std::optional<ColorMatch> LoadDeployedTargetFile(const std::string& fileName,
                                                          std::string& error);

  /// The deploy folder as WPILib's frc::filesystem::GetDeployDirectory names
  /// it: /home/lvuser/deploy on the robot controller; in simulation
  /// src/main/deploy under the working directory (the project's folder when
  /// GradleRIO starts the simulation).
  static std::string GetDeployDirectory();

 private:
  std::vector<platform::Color> m_targetColors;
  double m_confidenceThreshold;
  // Names parallel to m_targetColors ("" for an unnamed target); kept apart
  // so that matching walks the colours alone.
  std::vector<std::string> m_targetNames;
};

}  // namespace zoven

#endif  // defined(_MSC_VER)
