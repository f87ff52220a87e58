#include "Commands.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <system_error>
#include <vector>

#include <zoven/ColorMatch.h>

#include "TargetFile.h"
#include "Terminal.h"
#include "Text.h"
#include "Threshold.h"

namespace zoven::tool {

namespace {

constexpr uint8_t kResetFlagMask = 0x20;
constexpr std::size_t kParagraphWidth = 78;

std::string Hex(unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%02X", value & 0xFFu);
  return buffer;
}

// Words of text broken into lines of at most width characters.
std::string Wrap(const std::string& text, std::size_t width) {
  std::istringstream words(text);
  std::string word;
  std::string out;
  std::size_t column = 0;
  while (words >> word) {
    if (column > 0 && column + 1 + word.size() > width) {
      out += '\n';
      column = 0;
    } else if (column > 0) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
  }
  return out;
}

// Why construction did not give a usable sensor, in one clause.
std::string WhyNotIdentified(const ConstructionFacts& facts) {
  std::string why;
  for (const std::string& report : facts.reports) {
    why += (why.empty() ? "" : "; ") + report;
  }
  if (facts.bus && facts.bus->attempted) {
    why += (why.empty() ? "" : "; ") + facts.bus->path + ": " + BusFailureReason(*facts.bus);
  }
  return why.empty() ? "the identity check did not pass" : why;
}

bool RequireSensor(const Device& device, Console& console) {
  if (device.Facts().identified) {
    return true;
  }
  console.err << "tincta: no sensor identified (" << device.Describe()
              << "): " << WhyNotIdentified(device.Facts())
              << "; run 'tincta probe' for details\n";
  return false;
}

void BadInput(Console& console, const std::string& what) {
  console.err << "tincta: " << what << '\n';
}

// Readings at a fixed rate until count is reached or Ctrl-C arrives.
void Sample(Device& device, const Sampling& sampling,
            const std::function<void(const Reading&)>& each) {
  InstallInterruptHandler();
  const auto interval = std::chrono::milliseconds(sampling.intervalMs);
  auto next = std::chrono::steady_clock::now();
  for (int i = 0; sampling.count == 0 || i < sampling.count; ++i) {
    if (i > 0) {
      next += interval;
      const auto now = std::chrono::steady_clock::now();
      if (next < now) {
        next = now;  // Running late: carry on from now rather than burst.
      }
      if (!WaitUntil(next)) {
        break;
      }
    }
    if (Interrupted()) {
      break;
    }
    each(device.Read());
  }
}

// The target file at path, or an error line (naming the file) on console.
std::optional<TargetFile> LoadTargets(const std::string& path, Console& console) {
  std::string bytes;
  bool existed = false;
  if (FileError error = ReadWholeFile(path, bytes, existed); !error.empty()) {
    BadInput(console, Printable(path) + ": " + error);
    return std::nullopt;
  }
  TargetFileResult parsed = ParseTargetFile(bytes);
  if (!parsed.file) {
    BadInput(console, Printable(path) + ": " + parsed.error);
    return std::nullopt;
  }
  return std::move(parsed.file);
}

}  // namespace

int RunProbe(const DeviceOptions& options, Console& console) {
  Device device(options);
  const ConstructionFacts& facts = device.Facts();
  std::string text;
  if (facts.simulated) {
    text = "Found the " + device.Describe() + ": the platform granted the simulated device \"" +
           Tincta::kSimDeviceName + "\" (index " + std::to_string(static_cast<int>(options.port)) +
           ", channel " + Hex(Tincta::kAddress) +
           "), so readings come from its simulated values and nothing goes over the bus. "
           "The status byte is not read in simulation, and no reset is ever seen there.";
  } else if (facts.identified) {
    text = "Found the " + device.Describe() + ": identity " + Hex(*facts.identityByte) +
           " accepted";
    if (facts.failedConfigurationWrites == 0) {
      text += " and the default configuration written. ";
    } else {
      // Without its configuration the chip may not measure at all.
      text += ", but " + std::to_string(facts.failedConfigurationWrites) + " of the " +
              std::to_string(facts.configurationWrites) +
              " default configuration writes failed, so readings may stay at zero. ";
    }
    if (facts.statusByte) {
      const bool reset = (*facts.statusByte & kResetFlagMask) != 0;
      text += "Status byte " + Hex(*facts.statusByte) + ": " +
              (reset ? "a reset was seen (the sensor sets this flag when it powers up; "
                       "reading the status clears it)."
                     : "no reset seen since the status was last read.");
    } else {
      text += "The status byte could not be read, so whether it reset is unknown.";
    }
  } else {
    text = "No sensor identified (" + device.Describe() + ").";
    for (const std::string& report : facts.reports) {
      text += " The driver station was told: \"" + report + "\"";
      if (facts.identityByte) {
        text += " (identity byte " + Hex(*facts.identityByte) + ", expected " +
                Hex(Tincta::kExpectedDeviceID) + ")";
      }
      text += ".";
    }
    if (facts.bus && facts.bus->attempted) {
      text += " " + facts.bus->path + ": " + BusFailureReason(*facts.bus) + ".";
    }
    text += " The status byte was not read, so whether it reset is unknown.";
  }
  console.out << Wrap(text, kParagraphWidth) << '\n';
  return facts.identified ? kExitOk : kExitSensorFailed;
}

int RunRead(const DeviceOptions& options, const ReadOptions& read, Console& console) {
  if (std::string why = read.settings.Check(); !why.empty()) {
    BadInput(console, why);
    return kExitBadInput;
  }
  Device device(options);
  if (!RequireSensor(device, console)) {
    return kExitSensorFailed;
  }
  read.settings.Apply(device.Sensor());
  if (read.sampling.format == Format::kCsv) {
    console.out << ReadCsvHeader() << '\n' << std::flush;
  }
  Sample(device, read.sampling, [&](const Reading& reading) {
    console.out << FormatReading(reading, read.sampling.format, console.colourOut) << '\n'
                << std::flush;
  });
  return kExitOk;
}

int RunMatch(const DeviceOptions& options, const MatchOptions& match, Console& console) {
  if (std::string why = match.settings.Check(); !why.empty()) {
    BadInput(console, why);
    return kExitBadInput;
  }
  const std::optional<TargetFile> file = LoadTargets(match.targetsPath, console);
  if (!file) {
    return kExitBadInput;
  }
  if (file->targets.empty()) {
    BadInput(console, Printable(match.targetsPath) + ": no targets to match against");
    return kExitBadInput;
  }
  const double threshold = match.threshold.value_or(file->threshold);

  ColorMatch matcher;
  std::vector<frc::Color> colours;
  for (const Target& target : file->targets) {
    colours.emplace_back(target.red, target.green, target.blue);
    matcher.AddColorMatch(colours.back());
  }
  matcher.SetConfidenceThreshold(threshold);

  Device device(options);
  if (!RequireSensor(device, console)) {
    return kExitSensorFailed;
  }
  match.settings.Apply(device.Sensor());
  if (match.sampling.format == Format::kCsv) {
    console.out << MatchCsvHeader() << '\n' << std::flush;
  }
  Sample(device, match.sampling, [&](const Reading& reading) {
    MatchResult result;
    const frc::Color best = matcher.MatchClosestColor(reading.color, result.confidence);
    // The matcher returns its copy of the target; the first equal colour is
    // the one it chose, as it keeps the first of equally close targets.
    if (result.confidence > 0.0) {
      for (std::size_t i = 0; i < colours.size(); ++i) {
        if (colours[i] == best) {
          result.target = file->targets[i].name;
          break;
        }
      }
    }
    result.pass = matcher.MatchColor(reading.color).has_value();
    console.out << FormatMatch(reading, result, match.sampling.format, console.colourOut) << '\n'
                << std::flush;
  });
  return kExitOk;
}

int RunCalibrate(const DeviceOptions& options, const CalibrateOptions& calibrate,
                 Console& console) {
  if (std::string why = CheckTargetName(calibrate.name); !why.empty()) {
    BadInput(console, "--name " + why);
    return kExitBadInput;
  }
  if (std::string why = calibrate.settings.Check(); !why.empty()) {
    BadInput(console, why);
    return kExitBadInput;
  }
  const std::string shownPath = Printable(calibrate.outPath);

  // Read and check the file before the sensor, so bad input costs nothing.
  TargetFile file;
  std::string bytes;
  bool existed = false;
  if (FileError error = ReadWholeFile(calibrate.outPath, bytes, existed); existed) {
    if (!error.empty()) {
      BadInput(console, shownPath + ": " + error);
      return kExitBadInput;
    }
    TargetFileResult parsed = ParseTargetFile(bytes);
    if (!parsed.file) {
      BadInput(console, shownPath + ": " + parsed.error);
      return kExitBadInput;
    }
    file = std::move(*parsed.file);
  } else {
    const std::filesystem::path parent = std::filesystem::path(calibrate.outPath).parent_path();
    std::error_code ec;
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec)) {
      BadInput(console, shownPath + ": no such directory " + Printable(parent.string()));
      return kExitBadInput;
    }
  }

  Device device(options);
  if (!RequireSensor(device, console)) {
    return kExitSensorFailed;
  }
  calibrate.settings.Apply(device.Sensor());

  std::vector<frc::Color> samples;
  int dark = 0;
  const bool progress = console.progressOnErr;
  Sampling sampling;
  sampling.count = calibrate.samples;
  sampling.intervalMs = calibrate.intervalMs;
  int taken = 0;
  Sample(device, sampling, [&](const Reading& reading) {
    ++taken;
    // A failed read gives zero counts, and darkness has no colour to learn.
    if (static_cast<uint64_t>(reading.raw.red) + reading.raw.green + reading.raw.blue == 0) {
      ++dark;
    } else {
      samples.push_back(reading.color);
    }
    if (progress) {
      console.err << "\r" << ProgressBar(taken, calibrate.samples) << std::flush;
    }
  });
  if (progress) {
    console.err << '\n';
  }
  if (Interrupted()) {
    console.err << "tincta: interrupted; " << shownPath << " not changed\n";
    return kExitInterrupted;
  }
  if (samples.empty()) {
    console.err << "tincta: the sensor saw no light in " << taken << " readings; " << shownPath
                << " not changed\n";
    return kExitSensorFailed;
  }

  double sum[3] = {0, 0, 0};
  for (const frc::Color& c : samples) {
    sum[0] += c.red;
    sum[1] += c.green;
    sum[2] += c.blue;
  }
  const auto n = static_cast<double>(samples.size());
  const frc::Color mean(sum[0] / n, sum[1] / n, sum[2] / n);
  double spread = 0.0;
  for (const frc::Color& c : samples) {
    // As the matcher sees a reading: divided by its sum.
    const double s = c.red + c.green + c.blue;
    const frc::Color seen(c.red / s, c.green / s, c.blue / s);
    spread = std::max(spread, ColourDistance(mean.red, mean.green, mean.blue, seen.red,
                                             seen.green, seen.blue));
  }

  const Target target{calibrate.name, mean.red, mean.green, mean.blue};
  const bool replaced = file.AddOrReplace(target);
  const ThresholdSuggestion suggestion = SuggestThreshold(file.targets, spread);
  file.threshold = suggestion.threshold;

  if (FileError error = WriteFileAtomically(calibrate.outPath, SerializeTargetFile(file));
      !error.empty()) {
    console.err << "tincta: " << shownPath << ": " << error << "; not changed\n";
    return kExitBadInput;
  }

  std::ostream& out = console.out;
  out << (replaced ? "replaced \"" : "added \"") << calibrate.name << "\" from " << samples.size()
      << " readings: " << Fixed(mean.red, 4) << " " << Fixed(mean.green, 4) << " "
      << Fixed(mean.blue, 4) << " (spread " << Fixed(spread, 4) << ")\n";
  if (dark > 0) {
    out << "left out " << dark << " dark or failed readings\n";
  }
  if (suggestion.closest) {
    out << "closest targets: \"" << suggestion.closest->first << "\" and \""
        << suggestion.closest->second << "\", " << Fixed(suggestion.separation, 4) << " apart\n";
  } else {
    out << "closest targets: none (one target; separation taken as 1)\n";
  }
  out << "suggested threshold " << Fixed(suggestion.threshold, 4) << " = 1 - (spread "
      << Fixed(suggestion.spread, 4) << " + half the separation "
      << Fixed(suggestion.separation / 2, 4) << ") / 2\n";
  if (suggestion.crowded) {
    out << "warning: the readings spread as far as half the separation; \""
        << (suggestion.closest ? suggestion.closest->first : calibrate.name) << "\" and \""
        << (suggestion.closest ? suggestion.closest->second : calibrate.name)
        << "\" may be confused\n";
  }
  out << "wrote " << shownPath << " (" << file.targets.size() << (file.targets.size() == 1 ? " target" : " targets") << ", threshold "
      << Fixed(file.threshold, 4) << ")\n";
  return kExitOk;
}

int RunConfig(const DeviceOptions& options, const SensorSettings& settings, Console& console) {
  if (!settings.Any()) {
    BadInput(console,
             "config: nothing to set; give --gain, --color-resolution and --color-rate, "
             "--proximity-resolution and --proximity-rate, or --led-frequency, "
             "--led-current and --pulses");
    return kExitBadInput;
  }
  if (std::string why = settings.Check(); !why.empty()) {
    BadInput(console, why);
    return kExitBadInput;
  }
  Device device(options);
  if (!RequireSensor(device, console)) {
    return kExitSensorFailed;
  }
  device.RecordWrites();
  const std::vector<std::string> groups = settings.Apply(device.Sensor());
  const std::vector<WriteRecord> writes = device.TakeWrites();
  console.out << device.Describe() << ": set";
  for (std::size_t i = 0; i < groups.size(); ++i) {
    console.out << (i == 0 ? " " : "; ") << groups[i];
  }
  console.out << '\n';
  bool failed = false;
  for (const WriteRecord& write : writes) {
    console.out << "  register " << Hex(static_cast<unsigned>(write.registerAddress)) << " <- "
                << Hex(write.value) << (write.failed ? "  FAILED" : "") << '\n';
    failed = failed || write.failed;
  }
  if (device.Facts().simulated) {
    // The settings still go to the bus in simulation; nothing simulates them.
    console.out << "(simulation: the settings still go to the bus, where no device answers, "
                   "and do not change the simulated readings)\n";
    return kExitOk;
  }
  if (failed) {
    console.err << "tincta: some writes failed; the sensor may hold other settings\n";
    return kExitSensorFailed;
  }
  return kExitOk;
}

}  // namespace zoven::tool
