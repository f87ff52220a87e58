#pragma once

// The tool's commands, apart from the command line that selects them. Each
// returns the process's exit status (see ExitStatus).

#include <optional>
#include <ostream>
#include <string>

#include "Device.h"
#include "ReadingFormat.h"
#include "Terminal.h"
#include "Settings.h"

namespace zoven::tool {

/// Exit statuses.
enum ExitStatus : int {
  kExitOk = 0,
  kExitSensorFailed = 1,  ///< Not identified, a reading failed, a write to it failed.
  kExitBadInput = 2,      ///< Bad command line or target file; nothing was changed.
  kExitWriteFailed = 3,   ///< Standard output or the target file could not be written.
  kExitInterrupted = 130,  ///< calibrate stopped by Ctrl-C; nothing was changed.
};

/// Where output goes and what it may contain.
struct Console {
  OutputBuffer& buffer;  ///< Standard output; out writes through it.
  std::ostream& out;
  std::ostream& err;
  bool colourOut = false;      ///< out is a colour terminal.
  bool progressOnErr = false;  ///< err is a terminal that can show progress.
};

/// A run of readings.
struct Sampling {
  int count = 0;          ///< 0: until interrupted.
  int intervalMs = 100;
  Format format = Format::kText;
};

struct ReadOptions {
  Sampling sampling;
  SensorSettings settings;
};

struct MatchOptions {
  std::string targetsPath;
  std::optional<double> threshold;
  Sampling sampling;
  SensorSettings settings;
};

struct CalibrateOptions {
  std::string name;
  std::string outPath;
  int samples = 50;
  int intervalMs = 100;
  SensorSettings settings;
};

struct PlotOptions {
  std::string targetsPath;
  std::string outPath;
  std::string logPath;  ///< Empty: no readings drawn.
  std::optional<double> threshold;
};

/// Open the sensor and say what was found.
int RunProbe(const DeviceOptions& device, Console& console);
/// Print readings.
int RunRead(const DeviceOptions& device, const ReadOptions& options, Console& console);
/// Name each reading after the closest target.
int RunMatch(const DeviceOptions& device, const MatchOptions& options, Console& console);
/// Average readings into a target and suggest a threshold.
int RunCalibrate(const DeviceOptions& device, const CalibrateOptions& options, Console& console);
/// Draw a target file as an SVG chart.
int RunPlot(const PlotOptions& options, Console& console);
/// Write settings.
int RunConfig(const DeviceOptions& device, const SensorSettings& settings, Console& console);

}  // namespace zoven::tool
