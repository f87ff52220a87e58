/*
 * Runs the tool's commands (probe, read, match, calibrate, config and plot), each turning parsed
 * options into text on the Console and returning an exit status. The commands that use the sensor
 * check their settings first and then build a Device. read, match and calibrate start it through
 * StartSensor, while config checks it with RequireSensor. Readings go through Sample, which passes
 * each one to a callback; the callback counts it in a Tally and formats a line into the console
 * buffer. Calibrate averages its usable readings into a target, measures their spread with a
 * ColorMatch that holds only that average, then merges the target into the file under a directory
 * lock and writes the file atomically. Plot reads a target file and an optional sample log and
 * writes an SVG chart without opening the sensor.
 */
#include "Commands.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include <zoven/ColorMatch.h>

#include "Chart.h"
#include "Matching.h"
#include "TargetFile.h"
#include "Text.h"
#include "Threshold.h"

namespace zoven::tool {

namespace {

// kParagraphWidth wraps the multi-sentence paragraphs written to out, and kLineWidth wraps the
// single messages that go through Say.
constexpr std::size_t kParagraphWidth = 78;
constexpr std::size_t kLineWidth = 80;

// Only the low byte is shown, so the output is always "0x" plus two digits and fits the buffer
// with its terminator. For example, 0x1A5 prints as 0xA5.
std::string Hex(unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%02X", value & 0xFFu);
  return buffer;
}

// What a multiplexer that took no selection means, or "".
std::string MuxFailureReason(const ConstructionFacts& facts) {
  // An empty muxAnswered means no multiplexer was in use, and true means it answered; only an
  // explicit false gives a reason.
  if (!facts.muxAnswered || *facts.muxAnswered) {
    return {};
  }
  return "the multiplexer did not answer (check its power, its address pins and the pull-ups)";
}

// Why construction did not give a usable sensor, in one clause.
std::string WhyNotIdentified(const ConstructionFacts& facts) {
  std::string why;
  // Driver reports come first, joined with "; ". For example, reports "a" and "b" with a bus
  // failure give "a; b; " followed by the bus reason.
  for (const std::string& report : facts.reports) {
    why += (why.empty() ? "" : "; ") + report;
  }
  // The identity is added only when a byte was read and differs from the expected one. It joins
  // the preceding clause with no separator.
  if (facts.identityByte && *facts.identityByte != Tincta::kExpectedDeviceID) {
    why += " (identity " + Hex(*facts.identityByte) + ")";
  }
  if (const std::string bus = BusFailureReason(facts); !bus.empty()) {
    why += (why.empty() ? "" : "; ") + bus;
  }
  if (const std::string mux = MuxFailureReason(facts); !mux.empty()) {
    why += (why.empty() ? "" : "; ") + mux;
  }
  // This is the fallback when no report, identity, bus or multiplexer reason was found.
  return why.empty() ? "the identity check did not pass" : why;
}

// text on stream, broken into lines that fit the terminal.
void Say(std::ostream& stream, const std::string& text) {
  stream << Wrap(text, kLineWidth) << '\n';
}

void BadInput(Console& console, const std::string& what) { Say(console.err, "tincta: " + what); }

// Only prints the reason; each caller turns false into kExitSensorFailed itself.
bool RequireSensor(const Device& device, Console& console) {
  if (device.Facts().identified) {
    return true;
  }
  Say(console.err, "tincta: no sensor identified (" + device.Describe() +
                       "): " + WhyNotIdentified(device.Facts()) +
                       "; run 'tincta probe' for details");
  return false;
}

// Open the sensor for a run of readings and write the settings given. Writes
// that fail leave the chip without its configuration, measuring nothing
// (or not what was asked): say so before any reading, rather than let
// zeros pass as readings. Returns the number of failed writes, or -1 when
// no sensor was identified.
int StartSensor(Device& device, const SensorSettings& settings, Console& console) {
  if (!RequireSensor(device, console)) {
    return -1;
  }
  // Recording starts just before Configure, so TakeWrites returns only the writes for the given
  // settings. These are kept apart from the construction writes counted in Facts.
  device.RecordWrites();
  device.Configure(settings);
  int failedSettings = 0;
  for (const WriteRecord& write : device.TakeWrites()) {
    failedSettings += write.failed ? 1 : 0;
  }
  const ConstructionFacts& facts = device.Facts();
  // Construction failures and settings failures are warned about separately. The first can leave
  // the chip measuring nothing, while the second only leaves other settings in place.
  if (facts.failedConfigurationWrites > 0) {
    Say(console.err, "tincta: warning: " + std::to_string(facts.failedConfigurationWrites) +
                         " of the " + std::to_string(facts.configurationWrites) +
                         " writes that start the sensor failed; it may not measure, and its "
                         "readings may stay at zero");
  }
  if (failedSettings > 0) {
    Say(console.err, "tincta: warning: " + std::to_string(failedSettings) +
                         " of the writes of the settings given failed; the sensor may hold "
                         "other settings");
  }
  // Example: 1 failed construction write and 2 failed settings writes return 3. Callers store the
  // count in Tally::failedWrites, so any failed write makes the run exit with kExitSensorFailed
  // even when every reading was good.
  return facts.failedConfigurationWrites + failedSettings;
}

// What a run of readings met, for its closing line and exit status.
struct Tally {
  int taken = 0;
  int failed = 0;
  int resets = 0;
  int failedWrites = 0;  ///< Configuration writes that failed before the run.

  // Every reading counts as taken, whatever its status.
  void Count(const Reading& reading) {
    ++taken;
    // A reset whose restart also failed counts as failed, not as a reset, so a reading adds to at
    // most one of failed and resets.
    if (reading.status == ReadingStatus::kFailed ||
        (reading.status == ReadingStatus::kReset && reading.restartFailed)) {
      ++failed;
    } else if (reading.status == ReadingStatus::kReset) {
      ++resets;
    }
  }

  // A closing line on stderr when anything went wrong, and the exit status.
  int Finish(Console& console) const {
    if (resets > 0) {
      Say(console.err, "tincta: the sensor reset " + std::to_string(resets) +
                           (resets == 1 ? " time" : " times") +
                           " and was started again with the settings given");
    }
    if (failed > 0) {
      Say(console.err, "tincta: " + std::to_string(failed) + " of " + std::to_string(taken) +
                           " readings failed: the sensor did not answer");
    }
    if (failedWrites > 0) {
      Say(console.err, "tincta: " + std::to_string(failedWrites) +
                           " configuration writes failed before these readings (see above)");
    }
    // Resets alone keep kExitOk, because the sensor was restarted with the given settings. Only
    // failed readings or failed writes change the status.
    return failed > 0 || failedWrites > 0 ? kExitSensorFailed : kExitOk;
  }
};

// Readings at a fixed rate until count is reached, Ctrl-C arrives or the
// output can no longer be written. Output waiting in the buffer goes out
// before each pause, so a pipe sees each reading promptly and a closed one
// is noticed at once, while a run without pauses writes in large blocks.
void Sample(Device& device, const Sampling& sampling, Console& console,
            const std::function<void(const Reading&)>& each) {
  // The handler is installed before the first reading, so a Ctrl-C during the run is caught by the
  // Interrupted check below.
  InstallInterruptHandler();
  const auto interval = std::chrono::milliseconds(sampling.intervalMs);
  auto next = std::chrono::steady_clock::now();
  // A count of 0 never ends the loop by itself; only one of the breaks does.
  for (int i = 0; sampling.count == 0 || i < sampling.count; ++i) {
    // The first reading is taken at once. Later deadlines are counted from the previous deadline,
    // not from when the last read ended, so the time spent reading does not add drift. With 100 ms
    // and reads of 30 ms, readings still start at 0, 100 and 200 ms.
    if (i > 0) {
      next += interval;
      const auto now = std::chrono::steady_clock::now();
      // Example: with a 100 ms interval, a read that took 250 ms leaves next behind now. Resetting
      // it makes this reading immediate and the following one 100 ms later, instead of several
      // back-to-back reads to catch up.
      if (next < now) {
        next = now;  // Running late: carry on from now rather than burst.
      }
      // A flush happens only when a real pause follows. When running late, next equals now, so
      // nothing is flushed and output builds up in blocks. A failed flush ends the run.
      if (next > now && !console.buffer.Flush()) {
        break;
      }
      if (!WaitUntil(next)) {
        break;
      }
    }
    // This is checked after the wait and before reading, so a Ctrl-C or an output error during the
    // pause takes no further reading.
    if (Interrupted() || console.buffer.Error() != 0) {
      break;
    }
    each(device.Read());
  }
}

// The target file at path, or an error line (naming the file) on console.
std::optional<TargetFile> LoadTargets(const std::string& path, Console& console) {
  std::string bytes;
  bool existed = false;
  // Any error from reading the file is printed with the printable path in front, and the command
  // gets no target file.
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

// The file at path when it exists, an empty one when it does not, or an
// error line: "" in error when all is well.
TargetFile LoadOrEmpty(const std::string& path, std::string& error) {
  std::string bytes;
  bool existed = false;
  // A file that does not exist is not an error: the result is an empty TargetFile and error is
  // left untouched. The error string is only ever assigned, never cleared, so callers pass it in
  // empty.
  if (FileError why = ReadWholeFile(path, bytes, existed); !existed) {
    return TargetFile{};
  } else if (!why.empty()) {
    error = why;
    return TargetFile{};
  }
  TargetFileResult parsed = ParseTargetFile(bytes);
  if (!parsed.file) {
    error = parsed.error;
    return TargetFile{};
  }
  return std::move(*parsed.file);
}

// The largest spread of any calibrated target: the threshold must let all
// their samples through.
double LargestSpread(const TargetFile& file) {
  double spread = 0.0;
  for (const Target& target : file.targets) {
    // Targets with no spread count as 0, and a file with no targets gives 0.
    spread = std::max(spread, target.spread.value_or(0.0));
  }
  return spread;
}

}  // namespace

// probe --mux ADDRESS: every channel in turn.
int ProbeMuxChannels(const DeviceOptions& options, Console& console) {
  std::vector<int> found;
  std::vector<std::string> lines;
  std::optional<bool> answered;
  std::string where;
  // Each channel gets its own Device, built from a copy of options with only the channel changed.
  // options.mux is always set here, because RunProbe calls this only when a multiplexer was given.
  for (int channel = 0; channel < I2CMux::kChannelCount; ++channel) {
    DeviceOptions one = options;
    one.mux->channel = channel;
    Device device(one);
    const ConstructionFacts& facts = device.Facts();
    // After the loop, answered is true if any channel saw the multiplexer answer. It is false if
    // every channel that reported saw no answer, and empty if no channel reported.
    if (facts.muxAnswered) {
      answered = answered.value_or(false) || *facts.muxAnswered;
    }
    std::string line = "  channel " + std::to_string(channel) + ": ";
    if (facts.simulated) {
      line += "simulated device \"" + device.SimulatedDeviceName() + "\"";
    } else if (facts.identified) {
      line += "sensor, identity " + Hex(*facts.identityByte);
    } else if (facts.identityByte) {
      line += "another device at " + Hex(Tincta::kAddress) + ", identity " +
              Hex(*facts.identityByte);
    } else {
      line += "no sensor";
    }
    // found collects the identified channels in ascending order, for the summary line.
    if (facts.identified) {
      found.push_back(channel);
    }
    // The lines are held back so the summary paragraph can print first. where keeps only the last
    // device's description, and only its multiplexer part is used.
    lines.push_back(line);
    where = device.Describe();
  }
  // "sensor on channel 7 of the multiplexer at 0x70 on port onboard": the
  // part from the multiplexer on.
  where = where.substr(where.find("the multiplexer"));
  // Only an explicit "never answered" takes this path, and it gives kExitSensorFailed before any
  // channel list is printed.
  if (answered && !*answered) {
    console.out << Wrap("No multiplexer answered: " + where + ". Check its power, its address "
                        "pins (A2 A1 A0 pick 0x70 to 0x77) and the bus's pull-ups.",
                        kParagraphWidth)
                << '\n';
    return kExitSensorFailed;
  }
  std::string summary;
  for (const int channel : found) {
    summary += (summary.empty() ? "" : ", ") + std::to_string(channel);
  }
  console.out << Wrap("Channels of " + where + ": " +
                          (found.empty() ? "no sensor on any channel."
                                         : std::string(found.size() == 1 ? "a sensor on channel "
                                                                         : "sensors on channels ") +
                                               summary + "."),
                      kParagraphWidth)
              << '\n';
  for (const std::string& line : lines) {
    console.out << line << '\n';
  }
  // The status is kExitSensorFailed when no channel holds an identified sensor, even though the
  // multiplexer answered.
  return found.empty() ? kExitSensorFailed : kExitOk;
}

int RunProbe(const DeviceOptions& options, Console& console) {
  // A multiplexer with no channel chosen means sweeping every channel. With a channel, or with no
  // multiplexer, a single device is probed below.
  if (options.mux && !options.mux->channel) {
    return ProbeMuxChannels(options, console);
  }
  Device device(options);
  const ConstructionFacts& facts = device.Facts();
  std::string text;
  if (facts.simulated) {
    // With a multiplexer, the platform's own device name is shown. Without one, the built-in name
    // is shown with the port index and the address.
    const std::string named =
        options.mux ? "\"" + device.SimulatedDeviceName() + "\""
                    : std::string("\"") + Tincta::kSimDeviceName + "\" (index " +
                          std::to_string(static_cast<int>(options.port)) + ", channel " +
                          Hex(Tincta::kAddress) + ")";
    text = "Found the " + device.Describe() + ": the platform granted the simulated device " +
           named + ", so readings come from its simulated values and nothing goes over the bus. "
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
      // Only the reset flag is tested; the whole byte is printed in hex.
      const bool reset = (*facts.statusByte & Tincta::kStatusResetFlag) != 0;
      text += "Status byte " + Hex(*facts.statusByte) + ": " +
              (reset ? "a reset was seen (the sensor sets this flag when it powers up; "
                       "reading the status clears it)."
                     : "no reset seen since the status was last read.");
    } else {
      text += "The status byte could not be read, so whether it reset is unknown.";
    }
  } else {
    text = "No sensor identified (" + device.Describe() + ").";
    // Each report becomes a sentence of its own, and the identity clause is repeated after each
    // one. With no reports, the identity byte is not mentioned.
    for (const std::string& report : facts.reports) {
      text += " The driver station was told: \"" + report + "\"";
      if (facts.identityByte) {
        text += " (a device answered with identity byte " + Hex(*facts.identityByte) +
                ", expected " + Hex(Tincta::kExpectedDeviceID) + ")";
      }
      text += ".";
    }
    if (const std::string bus = BusFailureReason(facts); !bus.empty()) {
      text += " " + bus + ".";
    }
    if (const std::string mux = MuxFailureReason(facts); !mux.empty()) {
      // substr(4) drops the reason's leading "the ", so the sentence reads "The multiplexer did
      // not answer (...)."
      text += " The " + mux.substr(4) + ".";
    }
    text += " The status byte was not read, so whether it reset is unknown.";
  }
  console.out << Wrap(text, kParagraphWidth) << '\n';
  // Failed default configuration writes are described above but do not change the status; only
  // identification does.
  return facts.identified ? kExitOk : kExitSensorFailed;
}

int RunRead(const DeviceOptions& options, const ReadOptions& read, Console& console) {
  // Settings are checked before the Device is built, so bad settings never reach the bus.
  if (std::string why = read.settings.Check(); !why.empty()) {
    BadInput(console, why);
    return kExitBadInput;
  }
  Device device(options);
  Tally tally;
  // A result of -1 means no sensor was identified, and the reason is already printed. A count of 0
  // or more goes on to sampling and into the exit status.
  tally.failedWrites = StartSensor(device, read.settings, console);
  if (tally.failedWrites < 0) {
    return kExitSensorFailed;
  }
  if (read.sampling.format == Format::kCsv) {
    // The header goes through the same buffer as the readings, so it always comes before them.
    console.buffer.Write(ReadCsvHeader() + "\n");
  }
  // One string is cleared and reused for every reading, then handed to the buffer.
  std::string line;
  Sample(device, read.sampling, console, [&](const Reading& reading) {
    tally.Count(reading);
    line.clear();
    AppendReading(line, reading, read.sampling.format, console.colourOut);
    console.buffer.Write(line);
  });
  return tally.Finish(console);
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
  // An empty target list is rejected before the sensor is opened, since no reading could be named.
  if (file->targets.empty()) {
    BadInput(console, Printable(match.targetsPath) + ": no targets to match against");
    return kExitBadInput;
  }
  // A threshold on the command line overrides the one stored in the file.
  const double threshold = match.threshold.value_or(file->threshold);

  TargetMatcher matcher(*file, threshold);

  Device device(options);
  Tally tally;
  tally.failedWrites = StartSensor(device, match.settings, console);
  if (tally.failedWrites < 0) {
    return kExitSensorFailed;
  }
  if (match.sampling.format == Format::kCsv) {
    console.buffer.Write(MatchCsvHeader() + "\n");
  }
  std::string line;
  Sample(device, match.sampling, console, [&](const Reading& reading) {
    tally.Count(reading);
    const MatchResult result =
        reading.status == ReadingStatus::kOk ? matcher.Match(reading.color) : MatchResult{};
    line.clear();
    AppendMatch(line, reading, result, match.sampling.format, console.colourOut);
    console.buffer.Write(line);
  });
  return tally.Finish(console);
}

namespace {

// Readings far apart in colour: the target, or the light on it, changed
// while calibrate sampled. A still target under steady light stays well
// within this of its average.
constexpr double kMovedSpread = 0.02;

// What calibrate learnt from its readings.
struct Calibration {
  // Excluded here are failed readings, reset readings and dark readings.
  std::vector<zoven::platform::Color> samples;  ///< The usable readings' colours.
  Tally tally;
  // Counts kOk readings whose raw red, green and blue add to zero; they are neither failed nor
  // kept.
  int dark = 0;
  // The mean and spread are only set by Average, which needs at least one sample.
  zoven::platform::Color mean;
  double spread = 0.0;  ///< The farthest sample from mean, in the matcher's distance.
};

// The checks that cost nothing: name, settings, and the file as it is.
int CheckCalibrateInput(const CalibrateOptions& calibrate, const std::string& shownPath,
                        std::string& path, Console& console) {
  // Checked in this order: name, settings, output path, existing file. The first failure is
  // printed and gives kExitBadInput.
  if (std::string why = CheckTargetName(calibrate.name); !why.empty()) {
    BadInput(console, "--name " + why);
    return kExitBadInput;
  }
  if (std::string why = calibrate.settings.Check(); !why.empty()) {
    BadInput(console, why);
    return kExitBadInput;
  }
  // Fills path, which every later file step uses; shownPath is only for messages.
  if (FileError error = ResolveOutputPath(calibrate.outPath, path); !error.empty()) {
    BadInput(console, shownPath + ": " + error);
    return kExitBadInput;
  }
  std::string error;
  // The loaded file is discarded. This only proves an existing file parses, so a damaged file is
  // rejected before any sampling; SaveTarget reloads it under the lock.
  LoadOrEmpty(path, error);
  if (!error.empty()) {
    BadInput(console, shownPath + ": " + error);
    return kExitBadInput;
  }
  return kExitOk;
}

// Take the readings, keeping the colours of those that can be learnt from.
void TakeSamples(Device& device, const CalibrateOptions& calibrate, Console& console,
                 Calibration& result) {
  InstallInterruptHandler();  // Before the line that invites Ctrl-C.
  Say(console.err, "tincta: taking " + std::to_string(calibrate.samples) +
                       (calibrate.samples == 1 ? " reading" : " readings") +
                       "; hold the target still (Ctrl-C stops)");
  const bool progress = console.progressOnErr;
  Sampling sampling;
  sampling.count = calibrate.samples;
  sampling.intervalMs = calibrate.intervalMs;
  // Only the count and interval come from the options. The callback writes nothing to out, so the
  // format is not used.
  Sample(device, sampling, console, [&](const Reading& reading) {
    result.tally.Count(reading);
    if (reading.status == ReadingStatus::kOk) {
      // Darkness has no colour to learn.
      if (static_cast<uint64_t>(reading.raw.red) + reading.raw.green + reading.raw.blue == 0) {
        ++result.dark;
      } else {
        result.samples.push_back(reading.color);
      }
    }
    if (progress) {
      // "\r" returns to the start of the line, so each bar overwrites the one before. The newline
      // after the run leaves the last bar on its own line.
      console.err << "\r" << ProgressBar(result.tally.taken, calibrate.samples) << std::flush;
    }
  });
  if (progress) {
    console.err << '\n';
  }
}

// The samples' average, and their spread as match will see it: the target
// as the matcher holds it, each sample's distance as the matcher measures it.
void Average(Calibration& result) {
  double sum[3] = {0, 0, 0};
  for (const zoven::platform::Color& c : result.samples) {
    sum[0] += c.red;
    sum[1] += c.green;
    sum[2] += c.blue;
  }
  // RunCalibrate calls this only after checking that samples is non-empty, so n is at least 1.
  const auto n = static_cast<double>(result.samples.size());
  result.mean = zoven::platform::Color(sum[0] / n, sum[1] / n, sum[2] / n);
  // A matcher holding only the mean gives each sample's confidence against it, so the spread is
  // measured as match will measure readings. Example: confidences 0.995 and 0.98 give a spread of
  // max(0.005, 0.02) = 0.02.
  ColorMatch alone;
  alone.AddColorMatch(result.mean);
  for (const zoven::platform::Color& c : result.samples) {
    double confidence = 0.0;
    alone.MatchClosestColor(c, confidence);
    result.spread = std::max(result.spread, 1.0 - confidence);
  }
}

// Merge target into the file as it is now and write it, taking turns with
// any other calibrate on the same directory.
int SaveTarget(const std::string& path, const std::string& shownPath, const Target& target,
               TargetFile& file, bool& replaced, ThresholdSuggestion& suggestion,
               Console& console) {
  DirectoryLock lock;
  // The callback prints the waiting line when the lock is held by another program.
  if (FileError error = lock.Acquire(path, [&] {
        Say(console.err, "tincta: waiting for another program to finish with the directory "
                         "of " + shownPath);
      });
      !error.empty()) {
    // A failed acquire after Ctrl-C is reported as an interruption with status 130. Any other
    // failure is reported as a write failure.
    if (Interrupted()) {
      Say(console.err, "tincta: interrupted; " + shownPath + " not changed");
      return kExitInterrupted;
    }
    Say(console.err, "tincta: " + shownPath + ": " + error + "; not changed");
    return kExitWriteFailed;
  }
  std::string error;
  // Reloaded under the lock, so targets that another calibrate wrote during sampling are kept. An
  // error here means the file changed after the earlier check.
  file = LoadOrEmpty(path, error);
  if (!error.empty()) {
    BadInput(console, shownPath + ": changed while sampling: " + error + "; not changed");
    return kExitBadInput;
  }
  // replaced receives AddOrReplace's result, which the report turns into "replaced" or "added".
  replaced = file.AddOrReplace(target);
  // The threshold is suggested from every target in the merged file and the largest spread among
  // them. Adding one target can therefore change the threshold used for all of them.
  suggestion = SuggestThreshold(file.targets, LargestSpread(file));
  file.threshold = suggestion.threshold;
  // This is the last Ctrl-C check; once the write starts, the file is either written in full or
  // left as it was.
  if (Interrupted()) {
    Say(console.err, "tincta: interrupted; " + shownPath + " not changed");
    return kExitInterrupted;
  }
  if (FileError why = WriteFileAtomically(path, SerializeTargetFile(file)); !why.empty()) {
    Say(console.err, "tincta: " + shownPath + ": " + why + "; not changed");
    return kExitWriteFailed;
  }
  return kExitOk;
}

// What calibrate did and how it chose the threshold.
void ReportCalibration(const CalibrateOptions& calibrate, const std::string& shownPath,
                       const Calibration& result, const TargetFile& file, bool replaced,
                       const ThresholdSuggestion& suggestion, Console& console) {
  std::ostream& out = console.out;
  const std::string name = "\"" + calibrate.name + "\"";
  Say(out, (replaced ? "replaced " : "added ") + name + " from " +
               std::to_string(result.samples.size()) + " readings: " + Fixed(result.mean.red, 4) +
               " " + Fixed(result.mean.green, 4) + " " + Fixed(result.mean.blue, 4) +
               " (spread " + Fixed(result.spread, 4) + ")");
  // Example: 50 taken with 44 kept gives 6 skipped, broken down into failed, dark and reset
  // readings.
  const int skipped = result.tally.taken - static_cast<int>(result.samples.size());
  if (skipped > 0) {
    Say(out, "skipped " + std::to_string(skipped) + " of " + std::to_string(result.tally.taken) +
                 " readings: " + std::to_string(result.tally.failed) + " failed, " +
                 std::to_string(result.dark) + " dark, " + std::to_string(result.tally.resets) +
                 " at a reset");
  }
  // Example: a spread of 0.035 exceeds 0.02 and prints this warning. The target is still saved.
  if (result.spread > kMovedSpread) {
    Say(out, "warning: the readings lie up to " + Fixed(result.spread, 4) +
                 " from their average, more than a still target gives (" +
                 Fixed(kMovedSpread, 2) + "): the target or its light probably moved while "
                 "sampling; hold it still and calibrate " + name + " again");
  }
  if (suggestion.closest) {
    Say(out, "closest targets: \"" + suggestion.closest->first + "\" and \"" +
                 suggestion.closest->second + "\", " + Fixed(suggestion.separation, 4) +
                 " apart");
  } else {
    Say(out, "closest targets: none (one target; separation taken as 1)");
  }
  // The sentence prints the formula with the numbers from suggestion; middle is taken from
  // suggestion, not computed here. A spread of 0.01 with separation 0.1 shows "1 - (0.0100 +
  // 0.0500) / 2 = " followed by the middle.
  std::string why = "The middle between the largest spread of any target's samples (" +
                    Fixed(suggestion.spread, 4) + ") and half the separation (" +
                    Fixed(suggestion.separation / 2, 4) + ") is 1 - (" +
                    Fixed(suggestion.spread, 4) + " + " + Fixed(suggestion.separation / 2, 4) +
                    ") / 2 = " + Fixed(suggestion.middle, 4) + ".";
  if (suggestion.capped) {
    why += " That would reject samples whose confidence is as low as " +
           Fixed(1.0 - suggestion.spread, 4) + ", so the threshold is just below it.";
  }
  out << "suggested threshold " << Fixed(suggestion.threshold, 4) << '\n'
      << Wrap(why, kParagraphWidth) << '\n';
  // An exact zero separation means identical colours and takes the first warning. Only one of the
  // two warnings is ever printed. With no closest pair, the crowded warning names the new target
  // twice.
  if (suggestion.closest && suggestion.separation == 0.0) {
    out << Wrap("warning: \"" + suggestion.closest->first + "\" and \"" +
                    suggestion.closest->second +
                    "\" are the same colour; match names only the first",
                kParagraphWidth)
        << '\n';
  } else if (suggestion.crowded) {
    out << Wrap("warning: the readings spread as far as half the separation; \"" +
                    (suggestion.closest ? suggestion.closest->first : calibrate.name) +
                    "\" and \"" +
                    (suggestion.closest ? suggestion.closest->second : calibrate.name) +
                    "\" may be confused",
                kParagraphWidth)
        << '\n';
  }
  Say(out, "wrote " + shownPath + " (" + std::to_string(file.targets.size()) +
               (file.targets.size() == 1 ? " target" : " targets") + ", threshold " +
               Fixed(file.threshold, 4) + ")");
}

}  // namespace

int RunCalibrate(const DeviceOptions& options, const CalibrateOptions& calibrate,
                 Console& console) {
  // shownPath is the printable form used in every message; path is filled by the input checks.
  const std::string shownPath = Printable(calibrate.outPath);
  std::string path;
  // Input is checked before the sensor is opened, so bad input costs nothing.
  if (const int status = CheckCalibrateInput(calibrate, shownPath, path, console);
      status != kExitOk) {
    return status;
  }
  Device device(options);
  Calibration result;
  // A result of -1 means no sensor was identified. Otherwise the failed-write count is carried
  // into the exit status through the tally.
  result.tally.failedWrites = StartSensor(device, calibrate.settings, console);
  if (result.tally.failedWrites < 0) {
    return kExitSensorFailed;
  }
  TakeSamples(device, calibrate, console, result);
  // A Ctrl-C during sampling leaves the file untouched, even when usable samples were taken.
  if (Interrupted()) {
    Say(console.err, "tincta: interrupted; " + shownPath + " not changed");
    return kExitInterrupted;
  }
  // Every reading failed, was dark or came at a reset, so there is nothing to average and the file
  // is left unchanged.
  if (result.samples.empty()) {
    Say(console.err, "tincta: no usable reading in " + std::to_string(result.tally.taken) +
                         " (" + std::to_string(result.tally.failed) + " failed, " +
                         std::to_string(result.dark) + " dark, " +
                         std::to_string(result.tally.resets) + " at a reset); " + shownPath +
                         " not changed");
    return kExitSensorFailed;
  }
  Average(result);
  // The spread is stored with the target, so LargestSpread includes it when later calibrations
  // suggest a threshold.
  const Target target{calibrate.name, result.mean.red, result.mean.green, result.mean.blue,
                      result.spread};
  TargetFile file;
  bool replaced = false;
  ThresholdSuggestion suggestion;
  if (const int status =
          SaveTarget(path, shownPath, target, file, replaced, suggestion, console);
      status != kExitOk) {
    return status;
  }
  ReportCalibration(calibrate, shownPath, result, file, replaced, suggestion, console);
  return kExitOk;
}

int RunConfig(const DeviceOptions& options, const SensorSettings& settings, Console& console) {
  // An empty request is rejected first, with a message listing what can be set.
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
  // groups holds Configure's description of each settings group. They are joined after "set" with
  // "; ".
  const std::vector<std::string> groups = device.Configure(settings);
  const std::vector<WriteRecord> writes = device.TakeWrites();
  std::string set = device.Describe() + ": set";
  for (std::size_t i = 0; i < groups.size(); ++i) {
    set += (i == 0 ? " " : "; ") + groups[i];
  }
  Say(console.out, set);
  bool failed = false;
  for (const WriteRecord& write : writes) {
    // Every recorded write is listed with its register and value, and FAILED marks the writes that
    // did not succeed.
    console.out << "  register " << Hex(static_cast<unsigned>(write.registerAddress)) << " <- "
                << Hex(write.value) << (write.failed ? "  FAILED" : "") << '\n';
    failed = failed || write.failed;
  }
  // This check comes after the list, so the writes are still shown, and it returns
  // kExitSensorFailed even when none failed.
  if (device.Facts().simulated) {
    // Nothing simulates the settings: the writes go to the bus, where no
    // device answers, and the simulated readings stay as they are.
    Say(console.err, "tincta: in simulation the settings reach no device and do not change "
                     "the simulated readings");
    return kExitSensorFailed;
  }
  if (failed) {
    Say(console.err, "tincta: some writes failed; the sensor may hold other settings");
    return kExitSensorFailed;
  }
  return kExitOk;
}

// Plot never opens the sensor; it works from files only.
int RunPlot(const PlotOptions& plot, Console& console) {
  const std::optional<TargetFile> file = LoadTargets(plot.targetsPath, console);
  if (!file) {
    return kExitBadInput;
  }
  ChartInput input;
  // input.file points into file, which lives until the function returns and so outlasts the
  // ChartSvg call.
  input.file = &*file;
  input.threshold = plot.threshold.value_or(file->threshold);
  input.title = "Targets of " + plot.targetsPath;
  // An empty logPath means no readings are drawn. Otherwise any read or parse error in the log
  // fails the command.
  if (!plot.logPath.empty()) {
    std::string bytes;
    bool existed = false;
    if (FileError error = ReadWholeFile(plot.logPath, bytes, existed); !error.empty()) {
      BadInput(console, Printable(plot.logPath) + ": " + error);
      return kExitBadInput;
    }
    SampleLog log = ParseSampleLog(bytes);
    if (!log.error.empty()) {
      BadInput(console, Printable(plot.logPath) + ": " + log.error);
      return kExitBadInput;
    }
    input.samples = std::move(log.samples);
  }
  const std::string shownPath = Printable(plot.outPath);
  std::string path;
  // The output path is resolved only after both inputs have loaded.
  if (FileError error = ResolveOutputPath(plot.outPath, path); !error.empty()) {
    BadInput(console, shownPath + ": " + error);
    return kExitBadInput;
  }
  // The whole chart is built in memory and then written atomically, so a failure leaves the old
  // file in place.
  if (FileError why = WriteFileAtomically(path, ChartSvg(input)); !why.empty()) {
    Say(console.err, "tincta: " + shownPath + ": " + why + "; not changed");
    return kExitWriteFailed;
  }
  Say(console.out, "wrote " + shownPath + " (" + std::to_string(file->targets.size()) +
                       (file->targets.size() == 1 ? " target" : " targets") +
                       (input.samples.empty()
                            ? std::string()
                            : ", " + std::to_string(input.samples.size()) + " readings") +
                       ", threshold " + Fixed(input.threshold, 4) + ")");
  return kExitOk;
}

}  // namespace zoven::tool
