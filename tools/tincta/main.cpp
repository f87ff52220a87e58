// tincta: meet the colour sensor from the command line. With no hardware it
// talks to an emulated sensor looking at a turning wheel of colours.

#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "Commands.h"
#include "DemoScene.h"
#include "Settings.h"
#include "Terminal.h"
#include "Text.h"

namespace {

using namespace zoven::tool;

// A whole number from 0 up; CLI11's NonNegativeNumber names DBL_MAX in full.
const CLI::Validator kNonNegative =
    CLI::Range(0, std::numeric_limits<int>::max()).description("");

// A double in [0, 1]; CLI11's own range check lets a NaN through.
const CLI::Validator kUnitInterval(
    [](std::string& input) -> std::string {
      try {
        std::size_t used = 0;
        const double value = std::stod(input, &used);
        if (used == input.size() && std::isfinite(value) && value >= 0.0 && value <= 1.0) {
          return {};
        }
      } catch (const std::exception&) {
      }
      return "must be a number in [0, 1], got " + input;
    },
    "in [0, 1]");

template <typename E, std::size_t N>
CLI::Option* AddNamed(CLI::App& app, const std::string& flag, const std::array<Named<E>, N>& table,
                      std::optional<E>& target, const std::string& help) {
  auto names = NamesOf(table);
  std::string joined;
  for (const auto& name : names) {
    joined += (joined.empty() ? "" : "|") + name;
  }
  return app
      .add_option_function<std::string>(
          flag, [&target, &table](const std::string& name) { target = ValueNamed(table, name); },
          help)
      ->check(CLI::IsMember(names).description(""))
      ->type_name(joined);
}

void AddSettings(CLI::App& app, SensorSettings& settings) {
  const char* group = "Sensor settings (written after the sensor starts)";
  AddNamed(app, "--gain", kGainNames, settings.gain, "Colour gain")->group(group);
  AddNamed(app, "--color-resolution", kColorResolutionNames, settings.colorResolution,
           "Colour resolution (with --color-rate)")
      ->group(group);
  AddNamed(app, "--color-rate", kColorRateNames, settings.colorRate,
           "Colour measurement rate (with --color-resolution)")
      ->group(group);
  AddNamed(app, "--proximity-resolution", kProximityResolutionNames, settings.proximityResolution,
           "Proximity resolution (with --proximity-rate)")
      ->group(group);
  AddNamed(app, "--proximity-rate", kProximityRateNames, settings.proximityRate,
           "Proximity rate (with --proximity-resolution)")
      ->group(group);
  AddNamed(app, "--led-frequency", kLedFrequencyNames, settings.ledFrequency,
           "LED pulse frequency (with --led-current, --pulses)")
      ->group(group);
  AddNamed(app, "--led-current", kLedCurrentNames, settings.ledCurrent,
           "LED pulse current (with --led-frequency, --pulses)")
      ->group(group);
  app.add_option_function<int>(
         "--pulses", [&settings](int pulses) { settings.pulses = pulses; },
         "LED pulses per measurement (with the LED options)")
      ->check(CLI::Range(0, 255))
      ->group(group);
}

void AddSampling(CLI::App& app, Sampling& sampling) {
  app.add_option("--count", sampling.count, "Readings to take; 0 reads until Ctrl-C")
      ->check(kNonNegative)
      ->capture_default_str();
  app.add_option("--interval", sampling.intervalMs, "Milliseconds between readings")
      ->check(kNonNegative)
      ->capture_default_str();
  app.add_option_function<std::string>(
         "--format",
         [&sampling](const std::string& name) {
           sampling.format = name == "json" ? Format::kJson
                             : name == "csv" ? Format::kCsv
                                             : Format::kText;
         },
         "Output format")
      ->check(CLI::IsMember({"text", "json", "csv"}).description(""))
      ->type_name("text|json|csv")
      ->default_str("text");
}

// The options of tincta itself, for the help of each subcommand, which
// CLI11 would otherwise leave out: they work before or after the command.
std::string GlobalOptionsHelp(const CLI::App& app) {
  constexpr std::size_t kNameColumn = 30;
  constexpr std::size_t kWidth = 80;
  std::string text = "Options of tincta itself (before or after the command):\n";
  for (const CLI::Option* option : app.get_options()) {
    if (option->get_group().empty() || option->get_name() == "--help" ||
        option->get_name() == "--version") {
      continue;
    }
    std::string left = "  " + option->get_name();
    if (!option->get_type_name().empty() && option->get_type_size() != 0) {
      left += " " + option->get_type_name();
    }
    std::string line = left;
    if (line.size() + 1 > kNameColumn) {
      text += line + "\n";
      line.clear();
    }
    line.resize(kNameColumn, ' ');
    std::istringstream words(option->get_description());
    std::string word;
    bool first = true;
    while (words >> word) {
      if (!first && line.size() + 1 + word.size() > kWidth) {
        text += line + "\n";
        line.assign(kNameColumn, ' ');
        first = true;
      }
      line += (first ? "" : " ") + word;
      first = false;
    }
    text += line + "\n";
  }
  return text;
}

int RunCommand(int argc, char** argv, OutputBuffer& stdoutBuffer);

}  // namespace

int main(int argc, char** argv) {
  OutputBuffer stdoutBuffer(1);
  int status = kExitOk;
  try {
    status = RunCommand(argc, argv, stdoutBuffer);
  } catch (const std::exception& e) {
    std::cerr << "tincta: " << e.what() << '\n';
    status = kExitSensorFailed;
  }
  // Every status says what became of the output: data that could not be
  // written is never passed off as done.
  if (!stdoutBuffer.Flush()) {
    std::cerr << "tincta: cannot write to standard output: " << ErrnoText(stdoutBuffer.Error())
              << '\n';
    return kExitWriteFailed;
  }
  return status;
}

namespace {

int RunCommand(int argc, char** argv, OutputBuffer& stdoutBuffer) {
  std::ostream out(&stdoutBuffer);
  CLI::App app{
      "Meet the colour sensor: check its wiring, watch what it sees, pick target\n"
      "colours. Without --bus or --sim it talks to an emulated sensor looking at a\n"
      "turning wheel of red, green, blue and yellow segments and a gap, 1 s each:\n"
      "red centred at 0 s, green 1, blue 2, yellow 3, gap 4 (--scene-time holds it).",
      "tincta"};
  app.require_subcommand(1);
  app.fallthrough();
  app.set_version_flag("--version", "tincta " TINCTA_VERSION);

  DeviceOptions device;
  std::string bus;
  bool sim = false;
  std::string port = "onboard";
  double sceneTime = 0.0;
  std::string fault = "none";

  auto* busOption = app.add_option("--bus", bus,
                                   "Real sensor via this i2c-dev file (/dev/i2c-1)");
  auto* simOption =
      app.add_flag("--sim", sim, "Platform simulation; the scene sets its values");
  busOption->excludes(simOption);
  app.add_option("--port", port, "The I2C port the sensor is wired to")
      ->check(CLI::IsMember({"onboard", "mxp"}).description(""))
      ->type_name("onboard|mxp")
      ->capture_default_str();
  auto* sceneOption =
      app.add_option("--scene-time", sceneTime,
                     "Hold the wheel at this time, in seconds")
          ->group("Emulated and simulated sensor");
  // For tests of the tool's own reports; not a user feature.
  app.add_option("--fault", fault, "Emulated bus fault")
      ->check(CLI::IsMember(
          {"none", "absent", "wrong-id", "fail-reads", "fail-writes", "flaky", "reset"}))
      ->group("");

  // Descriptions fit the 80-column list of commands; more is said below
  // each command's own options.
  std::vector<std::pair<CLI::App*, std::string>> about;
  CLI::App* probe = app.add_subcommand("probe", "Check the wiring: find and identify the sensor");
  about.emplace_back(probe,
                     "Starts the sensor and says what was found: identity, configuration "
                     "writes, status byte. Exit 0 when the sensor was identified.");

  ReadOptions read;
  CLI::App* readCommand = app.add_subcommand("read", "Print readings (text, JSON or CSV)");
  about.emplace_back(readCommand,
                     "Each reading comes from one measurement. Text shows raw counts, IR, colour "
                     "and proximity; JSON and CSV add CIE XYZ, the time and a status: ok, "
                     "failed (no values) or reset (the sensor was started again). Exit 1 when "
                     "a reading failed.");
  AddSampling(*readCommand, read.sampling);
  AddSettings(*readCommand, read.settings);

  MatchOptions match;
  double threshold = 0.0;
  CLI::App* matchCommand =
      app.add_subcommand("match", "Name each reading after the closest target");
  about.emplace_back(matchCommand,
                     "A reading is named only when its confidence exceeds the threshold. Exit 1 "
                     "when a reading failed.");
  matchCommand->add_option("--targets", match.targetsPath, "Target file (JSON)")->required();
  auto* thresholdOption =
      matchCommand
          ->add_option("--threshold", threshold,
                       "Confidence to exceed (default: the file's)")
          ->check(kUnitInterval);
  AddSampling(*matchCommand, match.sampling);
  AddSettings(*matchCommand, match.settings);

  CalibrateOptions calibrate;
  CLI::App* calibrateCommand =
      app.add_subcommand("calibrate", "Learn a target colour and suggest a threshold");
  about.emplace_back(calibrateCommand,
                     "Averages readings of what the sensor sees now into target NAME of FILE "
                     "(failed and dark readings left out) and writes the threshold it "
                     "suggests, which never rejects the samples. Hold the scene still with "
                     "--scene-time on the emulated sensor.");
  calibrateCommand->add_option("--name", calibrate.name, "Target name")->required();
  calibrateCommand->add_option("--out", calibrate.outPath, "Target file to create or update")
      ->required();
  calibrateCommand->add_option("--samples", calibrate.samples, "Readings to average")
      ->check(CLI::Range(1, std::numeric_limits<int>::max()))
      ->capture_default_str();
  calibrateCommand->add_option("--interval", calibrate.intervalMs, "Milliseconds between readings")
      ->check(kNonNegative)
      ->capture_default_str();
  AddSettings(*calibrateCommand, calibrate.settings);

  SensorSettings config;
  CLI::App* configCommand = app.add_subcommand("config", "Write sensor settings");
  about.emplace_back(configCommand,
                     "Settings last until the sensor loses power or a program starts it again "
                     "(which writes the defaults); read, match and calibrate take the same "
                     "options.");
  AddSettings(*configCommand, config);

  const std::string globals = GlobalOptionsHelp(app);
  for (const auto& [command, text] : about) {
    command->footer(Wrap(text, 80) + "\n\n" + globals);
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e, out, std::cerr);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e, out, std::cerr);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e, out, std::cerr);
  } catch (const CLI::ParseError& e) {
    std::string what = e.what();
    // CLI11 says only that a subcommand is required when the word given is
    // not one; name the word.
    if (app.get_subcommands().empty()) {
      for (const std::string& word : app.remaining()) {
        if (!word.empty() && word[0] != '-') {
          what = "unknown command '" + Printable(word) +
                 "' (commands: probe, read, match, calibrate, config)";
          break;
        }
      }
    }
    std::cerr << "tincta: " << what << "\nRun 'tincta --help' for more information.\n";
    return kExitBadInput;
  }

  if (*busOption && bus.empty()) {
    std::cerr << "tincta: --bus needs the path of an i2c-dev device file, got an empty one\n";
    return kExitBadInput;
  }
  if (!bus.empty()) {
    device.backend = Backend::kBus;
    device.busPath = bus;
  } else if (sim) {
    device.backend = Backend::kSim;
  }
  device.port = port == "mxp" ? frc::I2C::kMXP : frc::I2C::kOnboard;
  if (*sceneOption) {
    if (!std::isfinite(sceneTime)) {
      std::cerr << "tincta: --scene-time must be a finite number of seconds\n";
      return kExitBadInput;
    }
    device.sceneTime = sceneTime;
  }
  if (fault == "absent") {
    device.fault = Fault::kAbsent;
  } else if (fault == "wrong-id") {
    device.fault = Fault::kWrongId;
  } else if (fault == "fail-reads") {
    device.fault = Fault::kFailReads;
  } else if (fault == "fail-writes") {
    device.fault = Fault::kFailWrites;
  } else if (fault == "flaky") {
    device.fault = Fault::kFlaky;
  } else if (fault == "reset") {
    device.fault = Fault::kReset;
  }
  if (*thresholdOption) {
    match.threshold = threshold;
  }

  Console console{stdoutBuffer, out, std::cerr, IsColourTerminal(stdout),
                  IsColourTerminal(stderr)};
  if (*probe) {
    return RunProbe(device, console);
  }
  if (*readCommand) {
    return RunRead(device, read, console);
  }
  if (*matchCommand) {
    return RunMatch(device, match, console);
  }
  if (*calibrateCommand) {
    return RunCalibrate(device, calibrate, console);
  }
  return RunConfig(device, config, console);
}
}  // namespace
