// tincta: meet the colour sensor from the command line. With no hardware it
// talks to an emulated sensor looking at a turning wheel of colours.

#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "Commands.h"
#include "Names.h"
#include "Settings.h"
#include "Terminal.h"
#include "Text.h"

namespace {

using namespace zoven::tool;

// Width of the terminal line that error messages and help footers are wrapped to.
// ExplainParseError also uses it, where 8 is the length of "tincta: ".
constexpr std::size_t kWidth = 80;
// Quoted after "no command given" or "unknown command"; it has to list the same names as the
// subcommands added in AddCommands.
constexpr const char* kCommandNames = "probe, read, match, calibrate, config, plot";

// A value as an error line quotes it: printable, and short enough that the
// line fits the terminal.
std::string Shown(const std::string& input) {
  // A value longer than this keeps its first 21 characters plus "...", so the quote is never more
  // than 24 characters: a 30-character path shows as 21 characters and "...".
  constexpr std::size_t kLongest = 24;
  const std::string printable = Printable(input);
  return printable.size() <= kLongest ? printable : printable.substr(0, kLongest - 3) + "...";
}

// The checks below word their own errors; CLI11 puts the option's name in
// front ("--count: must be ...").

// A whole number from low to high.
CLI::Validator WholeNumber(long long low, long long high) {
  // With an upper bound of INT_MAX the message reads "from 1 up" rather than quoting 2147483647.
  // WholeNumber(0, 9) gives "from 0 to 9".
  const std::string range = high == std::numeric_limits<int>::max()
                                ? "from " + std::to_string(low) + " up"
                                : "from " + std::to_string(low) + " to " + std::to_string(high);
  // An empty returned string accepts the input, and any other string is the error CLI11 reports
  // after the option's name. The empty description adds nothing to the help.
  return CLI::Validator(
      [low, high, range](std::string& input) -> std::string {
        try {
          std::size_t used = 0;
          // stoll throws on input with no digits or on overflow, and both land in the error below.
          // Checking used against the size rejects trailing text, so "5x" fails even though stoll
          // reads 5.
          const long long value = std::stoll(input, &used);
          if (used == input.size() && value >= low && value <= high) {
            return {};
          }
        } catch (const std::exception&) {
        }
        return "must be a whole number " + range + ", got '" + Shown(input) + "'";
      },
      "");
}

// A finite number in [low, high]; CLI11's own range check lets a NaN through.
CLI::Validator Number(double low, double high, const std::string& what) {
  return CLI::Validator(
      [low, high, what](std::string& input) -> std::string {
        try {
          std::size_t used = 0;
          // stod accepts "nan" and "inf", and isfinite is what rejects them. As in WholeNumber,
          // trailing text fails the used check.
          const double value = std::stod(input, &used);
          if (used == input.size() && std::isfinite(value) && value >= low && value <= high) {
            return {};
          }
        } catch (const std::exception&) {
        }
        return "must be " + what + ", got '" + Shown(input) + "'";
      },
      "");
}

// One of the names of table.
template <typename E, std::size_t N>
CLI::Validator OneOf(const std::array<Named<E>, N>& table) {
  return CLI::Validator(
      [&table](std::string& input) -> std::string {
        if (ValueNamed(table, input)) {
          return {};
        }
        return "must be one of " + JoinedNames(table, ", ") + "; got '" + Shown(input) + "'";
      },
      "");
}

// CLI11 runs the check before the callback, so a name that reaches ValueNamed in the callback is
// always in the table. target stays nullopt when the option is not given, which lets a command
// tell an unset setting from a chosen one.
template <typename E, std::size_t N>
CLI::Option* AddNamed(CLI::App& app, const std::string& flag, const std::array<Named<E>, N>& table,
                      std::optional<E>& target, const std::string& help) {
  return app
      .add_option_function<std::string>(
          flag, [&target, &table](const std::string& name) { target = ValueNamed(table, name); },
          help)
      ->check(OneOf(table))
      ->type_name(JoinedNames(table, "|"));
}

// Every setting is optional. Each is paired in its help with the options it goes with, as the
// sensor writes them together.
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
  // The validator bounds pulses by the macros' range before the callback stores it.
  app.add_option_function<int>(
         "--pulses", [&settings](int pulses) { settings.pulses = pulses; },
         "LED pulses per measurement (with the LED options)")
      ->check(WholeNumber(ZOVEN_LED_PULSES_MIN, ZOVEN_LED_PULSES_MAX))
      ->group(group);
}

void AddSampling(CLI::App& app, Sampling& sampling) {
  // capture_default_str records the member's current value for the help. sampling must therefore
  // already hold its defaults when AddSampling runs.
  app.add_option("--count", sampling.count, "Readings to take; 0 reads until Ctrl-C")
      ->check(WholeNumber(0, std::numeric_limits<int>::max()))
      ->capture_default_str();
  app.add_option("--interval", sampling.intervalMs, "Milliseconds between readings")
      ->check(WholeNumber(0, std::numeric_limits<int>::max()))
      ->capture_default_str();
  app.add_option_function<std::string>(
         "--format",
         [&sampling](const std::string& name) {
           // The check has already accepted the name, so value_or is only a fallback that a valid
           // run never reaches.
           sampling.format = ValueNamed(kFormatNames, name).value_or(Format::kText);
         },
         "Output format")
      ->check(OneOf(kFormatNames))
      ->type_name(JoinedNames(kFormatNames, "|"))
      ->default_str(NameOf(kFormatNames, Format::kText));
}

// Left nullopt when not given, so the command falls back to the target file's threshold.
CLI::Option* AddThreshold(CLI::App& app, std::optional<double>& threshold) {
  return app.add_option_function<double>(
                "--threshold", [&threshold](double value) { threshold = value; },
                "Confidence to exceed (default: the file's)")
      ->check(Number(0.0, 1.0, "a number from 0 to 1"));
}

// The options of tincta itself, for the help of each subcommand, which
// CLI11 would otherwise leave out: they work before or after the command.
std::string GlobalOptionsHelp(const CLI::App& app) {
  // Option names are padded to column 30, and descriptions wrap into the remaining 50 columns.
  constexpr std::size_t kNameColumn = 30;
  std::string text = "Options of tincta itself (before or after the command):\n";
  for (const CLI::Option* option : app.get_options()) {
    // Options with an empty group are hidden from help, --fault among them. --help and --version
    // are skipped because each subcommand has its own.
    if (option->get_group().empty() || option->get_name() == "--help" ||
        option->get_name() == "--version") {
      continue;
    }
    std::string line = "  " + option->get_name();
    // A flag such as --sim has type size 0, so no type name follows it.
    if (!option->get_type_name().empty() && option->get_type_size() != 0) {
      line += " " + option->get_type_name();
    }
    // The name needs at least one space before the description. A name of 30 or more characters
    // gets a line of its own, and its description starts on the next line at column 30.
    if (line.size() + 1 > kNameColumn) {
      text += line + "\n";
      line.clear();
    }
    line.resize(kNameColumn, ' ');
    // The first wrapped line follows the padded name, and each later line is indented to the same
    // column.
    const std::string description = Wrap(option->get_description(), kWidth - kNameColumn);
    std::istringstream lines(description);
    std::string part;
    bool first = true;
    while (std::getline(lines, part)) {
      text += (first ? line : std::string(kNameColumn, ' ')) + part + "\n";
      first = false;
    }
  }
  return text;
}

// The options of tincta itself, as given.
struct GlobalOptions {
  // Kept so ToDevice can ask count() whether --bus was given at all, because a bare --bus leaves
  // no value behind.
  CLI::Option* bus = nullptr;
  std::vector<std::string> busFile;  // "" with a bare --bus.
  // Filled after parsing by GivenEmpty, because CLI11 cannot tell an empty value from no value.
  bool busEmpty = false;             // --bus "" or --bus=.
  bool sim = false;
  std::optional<standin::Port> port;
  std::optional<double> sceneTime;
  std::optional<Fault> fault;
  std::optional<MuxOptions> mux;
};

void AddGlobalOptions(CLI::App& app, GlobalOptions& globals) {
  // TINCTA_VERSION is joined to "tincta " by string-literal concatenation, so it must be a
  // string-literal macro.
  app.set_version_flag("--version", "tincta " TINCTA_VERSION);
  // expected(0, 1) allows both a bare --bus and --bus FILE.
  globals.bus = app.add_option("--bus", globals.busFile,
                               "Real sensor via the port's device file, or FILE")
                    ->expected(0, 1)
                    ->type_name("[FILE]");
  auto* sim = app.add_flag("--sim", globals.sim, "Platform simulation; the scene sets its values");
  // Giving both throws CLI::ExcludesError, which ExplainParseError words as a choice between
  // sensors.
  globals.bus->excludes(sim);
  // The default string only shows in help. ToDevice applies the same first entry of kPorts when
  // --port is absent.
  AddNamed(app, "--port", kPortNames, globals.port, "The I2C port the sensor is wired to")
      ->default_str(NameOf(kPortNames, standin::kPorts[0].port));
  // The text is parsed twice: the check reports ParseMux's error, and the callback parses again
  // after the check has passed, so its error is discarded.
  app.add_option_function<std::string>(
         "--mux",
         [&globals](const std::string& text) {
           std::string error;
           globals.mux = ParseMux(text, error);
         },
         "Sensor behind a multiplexer: 0x70-0x77[:0-7]")
      ->check(CLI::Validator(
          [](std::string& input) -> std::string {
            std::string error;
            return ParseMux(input, error) ? std::string() : error + ", got '" + Shown(input) + "'";
          },
          ""))
      ->type_name("ADDRESS[:CHANNEL]");
  // The bounds span every finite double, so this check only rejects NaN, infinities and malformed
  // text.
  app.add_option_function<double>(
         "--scene-time", [&globals](double seconds) { globals.sceneTime = seconds; },
         "Hold the wheel at this time, in seconds")
      ->check(Number(std::numeric_limits<double>::lowest(), std::numeric_limits<double>::max(),
                     "a finite number of seconds"))
      ->group("Emulated and simulated sensor");
  // For tests of the tool's own reports; not a user feature.
  AddNamed(app, "--fault", kFaultNames, globals.fault, "Emulated bus fault")->group("");
}

// The commands and what each was given.
struct Commands {
  // Each pointer converts to true once its subcommand was parsed, which is how Dispatch and
  // RunCommand tell which command was given.
  CLI::App* probe = nullptr;
  CLI::App* read = nullptr;
  CLI::App* match = nullptr;
  CLI::App* calibrate = nullptr;
  CLI::App* config = nullptr;
  CLI::App* plot = nullptr;
  ReadOptions readOptions;
  MatchOptions matchOptions;
  CalibrateOptions calibrateOptions;
  SensorSettings configSettings;
  PlotOptions plotOptions;
};

// AddCommands must run after AddGlobalOptions, because every footer copies the help of the global
// options that exist at that moment.
void AddCommands(CLI::App& app, Commands& c) {
  // Descriptions fit the 80-column list of commands; more is said below
  // each command's own options.
  std::vector<std::pair<CLI::App*, std::string>> about;
  c.probe = app.add_subcommand("probe", "Check the wiring: find and identify the sensor");
  about.emplace_back(c.probe,
                     "Starts the sensor and says what was found: the device file, identity, "
                     "configuration writes, status byte. Exit 0 when the sensor was identified. "
                     "With --mux ADDRESS alone, it lists the channels of that multiplexer "
                     "that have a sensor (exit 0 when one has).");

  c.read = app.add_subcommand("read", "Print readings (text, JSON or CSV)");
  about.emplace_back(c.read,
                     "Each reading comes from one measurement. Text shows raw counts, IR, colour "
                     "and proximity; JSON and CSV add CIE XYZ, the time and a status: ok, "
                     "failed (no values) or reset (the sensor was started again). Exit 1 when "
                     "a reading failed.");
  AddSampling(*c.read, c.readOptions.sampling);
  AddSettings(*c.read, c.readOptions.settings);

  c.match = app.add_subcommand("match", "Name each reading after the closest target");
  about.emplace_back(c.match,
                     "A reading is named only when its confidence exceeds the threshold. Exit 1 "
                     "when a reading failed.");
  // If --targets is left out, CLI11 throws "--targets is required", which ExplainParseError passes
  // on unchanged.
  c.match->add_option("--targets", c.matchOptions.targetsPath, "Target file (JSON)")->required();
  AddThreshold(*c.match, c.matchOptions.threshold);
  AddSampling(*c.match, c.matchOptions.sampling);
  AddSettings(*c.match, c.matchOptions.settings);

  CalibrateOptions& calibrate = c.calibrateOptions;
  c.calibrate = app.add_subcommand("calibrate", "Learn a target colour and suggest a threshold");
  about.emplace_back(c.calibrate,
                     "Averages readings of what the sensor sees now into target NAME of FILE "
                     "(failed and dark readings left out) and writes the threshold it "
                     "suggests, which never rejects the samples. Hold the scene still with "
                     "--scene-time on the emulated sensor.");
  c.calibrate->add_option("--name", calibrate.name, "Target name")->required();
  c.calibrate->add_option("--out", calibrate.outPath, "Target file to create or update")
      ->required();
  // At least one reading, so there is always something to average.
  c.calibrate->add_option("--samples", calibrate.samples, "Readings to average")
      ->check(WholeNumber(1, std::numeric_limits<int>::max()))
      ->capture_default_str();
  c.calibrate->add_option("--interval", calibrate.intervalMs, "Milliseconds between readings")
      ->check(WholeNumber(0, std::numeric_limits<int>::max()))
      ->capture_default_str();
  AddSettings(*c.calibrate, calibrate.settings);

  c.config = app.add_subcommand("config", "Write sensor settings");
  about.emplace_back(c.config,
                     "Settings last until the sensor loses power or a program starts it again "
                     "(which writes the defaults); read, match and calibrate take the same "
                     "options.");
  AddSettings(*c.config, c.configSettings);

  PlotOptions& plot = c.plotOptions;
  c.plot = app.add_subcommand("plot", "Draw a target file's targets as an SVG chart");
  about.emplace_back(c.plot,
                     "Draws every colour of one brightness as a triangle (red, green and blue "
                     "at the corners), each target on it in its own colour, and shaded around "
                     "it the readings that the threshold accepts: those within 1 - threshold. "
                     "With --log, also the readings of a 'read --format csv' log. Needs no "
                     "sensor.");
  c.plot->add_option("--targets", plot.targetsPath, "Target file (JSON)")->required();
  c.plot->add_option("--out", plot.outPath, "SVG file to write")->required();
  c.plot->add_option("--log", plot.logPath, "Readings to draw: a 'read --format csv' log");
  AddThreshold(*c.plot, plot.threshold);

  // Built once and shared by every footer, after all commands exist.
  const std::string globals = GlobalOptionsHelp(app);
  for (const auto& [command, text] : about) {
    // Each footer is the command's wrapped description, a blank line, then the global options.
    command->footer(Wrap(text, kWidth) + "\n\n" + globals);
  }
}

// CLI11's complaint in the tool's own words, one line.
std::string ExplainParseError(const CLI::ParseError& e, const CLI::App& app) {
  // Errors that match none of the cases below keep CLI11's wording. If longer than 72 characters,
  // they are cut to 69 characters plus "...", so the line fits after "tincta: ".
  const std::string what = e.what();
  // The word the command line could not place: an option if there is one.
  std::string stray;
  // remaining(true) also includes words left over by subcommands. The first word is kept unless a
  // later word starts with '-': for "foo --bar" the stray is "--bar", for "foo bar" it is "foo".
  for (const std::string& word : app.remaining(true)) {
    if (stray.empty() || (word[0] == '-' && stray[0] != '-')) {
      stray = word;
    }
  }
  const std::string shown = "'" + Shown(stray) + "'";
  // An unknown option is reported before anything else, even when no command was given.
  if (!stray.empty() && stray[0] == '-') {
    return "unknown option " + shown;
  }
  // No subcommand was parsed: either nothing was given or the word was not a command.
  if (app.get_subcommands().empty()) {
    const std::string commands = std::string(" (") + kCommandNames + ")";
    // The list of commands is 46 characters. "unknown command 'xyz'" (21) + 46 + 8 = 75 fits
    // within 80. A 10-character word makes 28 + 46 + 8 = 82, so only the problem is printed.
    const std::string problem =
        stray.empty() ? "no command given" : "unknown command " + shown;
    // "tincta: " and the list must fit the line; a long word goes alone.
    return problem.size() + commands.size() + 8 <= kWidth ? problem + commands : problem;
  }
  // Extra positional words after a subcommand. The error names the first parsed subcommand.
  if (dynamic_cast<const CLI::ExtrasError*>(&e) != nullptr) {
    return "unexpected argument " + shown + " for " + app.get_subcommands().front()->get_name();
  }
  if (dynamic_cast<const CLI::ExcludesError*>(&e) != nullptr) {
    return "--bus and --sim choose different sensors; give one";
  }
  // CLI11's text starts with the option name, and everything before the first ':' is kept:
  // "--count: 1 required INT missing" becomes "--count needs a value".
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&e) != nullptr) {
    // "--count: 1 required INT missing" and the like.
    return what.substr(0, what.find(':')) + " needs a value";
  }
  // Validators word their own messages, and CLI11 says "--targets is
  // required"; anything else as CLI11 says it, cut to fit.
  return what.size() <= kWidth - 8 ? what : what.substr(0, kWidth - 11) + "...";
}

// Whether argv gives option an empty value ("--bus ''" or "--bus="), which
// CLI11 cannot tell from the option given bare.
bool GivenEmpty(int argc, char** argv, const std::string& option) {
  // Starts at 1 to skip the program name.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Catches "--bus=" and "--bus" followed by an empty argument. The i + 1 < argc test keeps the
    // check inside argv.
    if (arg == option + "=" || (arg == option && i + 1 < argc && argv[i + 1][0] == '\0')) {
      return true;
    }
  }
  return false;
}

// Which sensor the options pick, or why they pick none ("" when they do).
std::string ToDevice(const GlobalOptions& globals, DeviceOptions& device) {
  // True for --bus in any form: bare, with a file, or empty.
  if (globals.bus->count() > 0) {
    // An unset variable must not pass a wiring check on the port's file.
    if (globals.busEmpty) {
      return "--bus FILE needs the path of an i2c-dev device file, got an empty one";
    }
    device.backend = Backend::kBus;
    // A bare --bus leaves busFile empty, and that gives an empty busPath.
    device.busPath = globals.busFile.empty() ? std::string() : globals.busFile.front();
  } else if (globals.sim) {
    // With neither --bus nor --sim, backend keeps the value DeviceOptions starts with.
    device.backend = Backend::kSim;
  }
  // The same first entry of kPorts that --port shows as its default in help.
  device.port = globals.port.value_or(standin::kPorts[0].port);
  device.sceneTime = globals.sceneTime;
  device.fault = globals.fault.value_or(Fault::kNone);
  device.mux = globals.mux;
  return {};
}

// require_subcommand(1) guarantees exactly one command was parsed, so config is the one left when
// no other matched. Only plot runs without the device.
int Dispatch(const Commands& c, const DeviceOptions& device, Console& console) {
  if (*c.probe) {
    return RunProbe(device, console);
  }
  if (*c.read) {
    return RunRead(device, c.readOptions, console);
  }
  if (*c.match) {
    return RunMatch(device, c.matchOptions, console);
  }
  if (*c.calibrate) {
    return RunCalibrate(device, c.calibrateOptions, console);
  }
  if (*c.plot) {
    return RunPlot(c.plotOptions, console);
  }
  return RunConfig(device, c.configSettings, console);
}

int RunCommand(int argc, char** argv, OutputBuffer& stdoutBuffer) {
  std::ostream out(&stdoutBuffer);
  CLI::App app{
      "Meet the colour sensor: check its wiring, watch what it sees, pick target\n"
      "colours. Without --bus or --sim it talks to an emulated sensor looking at a\n"
      "turning wheel of red, green, blue and yellow segments and a gap, 1 s each:\n"
      "red centred at 0 s, green 1, blue 2, yellow 3, gap 4 (--scene-time holds it).\n"
      "A bare --bus opens the port's own device file on the robot controller:\n" +
          std::string(standin::kPorts[0].name) + " " + PortDeviceFile(standin::kPorts[0].port) +
          ", " + standin::kPorts[1].name + " " + PortDeviceFile(standin::kPorts[1].port) +
          "; --bus FILE opens FILE instead.",
      "tincta"};
  // Exactly one command is required: none, or a second one, ends in a ParseError that
  // ExplainParseError words.
  app.require_subcommand(1);
  // Options a subcommand does not know fall through to the main app, so global options work before
  // or after the command.
  app.fallthrough();
  GlobalOptions globals;
  AddGlobalOptions(app, globals);
  Commands commands;
  AddCommands(app, commands);

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    // Help and version derive from ParseError, so these catches must come before the generic one,
    // or help would be reported as an error. app.exit prints them to out.
    return app.exit(e, out, std::cerr);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e, out, std::cerr);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e, out, std::cerr);
  } catch (const CLI::ParseError& e) {
    std::cerr << Wrap("tincta: " + ExplainParseError(e, app), kWidth)
              << "\nRun 'tincta --help' for more information.\n";
    // Every parse error gives the same exit status, after a one-line explanation and a pointer to
    // --help.
    return kExitBadInput;
  }

  // Done after parsing because it reads the raw argv, which CLI11 has already consumed.
  globals.busEmpty = GivenEmpty(argc, argv, "--bus");
  DeviceOptions device;
  if (const std::string why = ToDevice(globals, device); !why.empty()) {
    std::cerr << Wrap("tincta: " + why, kWidth) << '\n';
    return kExitBadInput;
  }
  // Only probe, which lists a multiplexer's channels, and plot, which needs no sensor, accept an
  // address without a channel.
  if (device.mux && !device.mux->channel && !*commands.probe && !*commands.plot) {
    std::cerr << Wrap("tincta: --mux needs the sensor's channel, as in --mux 0x70:3 (only "
                      "probe takes the address alone)",
                      kWidth)
              << '\n';
    return kExitBadInput;
  }
  // Colour is decided separately for standard output and standard error, since either may be
  // redirected.
  Console console{stdoutBuffer, out, std::cerr, IsColourTerminal(stdout),
                  IsColourTerminal(stderr)};
  return Dispatch(commands, device, console);
}

}  // namespace

int main(int argc, char** argv) {
  // All standard output goes through this buffer and is flushed once, after the command ends.
  OutputBuffer stdoutBuffer(1);
  int status = kExitOk;
  try {
    status = RunCommand(argc, argv, stdoutBuffer);
  } catch (const std::exception& e) {
    std::cerr << Wrap(std::string("tincta: ") + e.what(), kWidth) << '\n';
    // Any exception escaping a command, not only a sensor error, ends with this status.
    status = kExitSensorFailed;
  }
  // Every status says what became of the output: data that could not be
  // written is never passed off as done.
  if (!stdoutBuffer.Flush()) {
    // The flush happens even after an exception. A failed write of standard output replaces every
    // other status, success included.
    std::cerr << "tincta: cannot write to standard output: " << ErrnoText(stdoutBuffer.Error())
              << '\n';
    // Returned instead of status, so output that was lost is never reported as done.
    return kExitWriteFailed;
  }
  return status;
}
