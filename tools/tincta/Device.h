#pragma once

// The sensor the tool talks to, wherever it is: the emulated chip driven by
// the demo scene (the default), real hardware through Linux i2c-dev, or the
// platform's simulation with the scene setting the simulated values.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <standin/Ports.h>
#include <zoven/TinctaPlatform.h>
#include <standin/Bus.h>
#include <zoven/I2CMux.h>
#include <zoven/Tincta.h>

#include "Names.h"
#include "ReadingFormat.h"
#include "Settings.h"

namespace zoven::emulator {
class I2CMuxEmulator;
class SensorEmulator;
}

namespace zoven::tool {

/// Where the sensor is.
enum class Backend { kEmulated, kBus, kSim };

/// Bus faults the emulated sensor can show, for testing the tool's reports:
/// from the start (absent, foreign identity, failing reads or writes, the
/// multiplexer absent), or while reading (every fifth reading's transfer
/// fails; a power-on reset before the third reading; the multiplexer losing
/// power before the third reading).
enum class Fault {
  kNone,
  kAbsent,
  kWrongId,
  kFailReads,
  kFailWrites,
  kFlaky,
  kReset,
  kMuxAbsent,
  kMuxGlitch
};

constexpr std::array<Named<Fault>, 9> kFaultNames = {{
    {"none", Fault::kNone},
    {"absent", Fault::kAbsent},
    {"wrong-id", Fault::kWrongId},
    {"fail-reads", Fault::kFailReads},
    {"fail-writes", Fault::kFailWrites},
    {"flaky", Fault::kFlaky},
    {"reset", Fault::kReset},
    {"mux-absent", Fault::kMuxAbsent},
    {"mux-glitch", Fault::kMuxGlitch},
}};

/// A multiplexer between the port and the sensor: its address, and the
/// sensor's channel (none: every channel, for probe).
struct MuxOptions {
  int address = I2CMux::kDefaultAddress;
  std::optional<int> channel;
};

/// The multiplexer that "ADDRESS" or "ADDRESS:CHANNEL" names (address in hex
/// with 0x, or decimal; 0x70 to 0x77; channel 0 to 7), or no value and why
/// in error.
std::optional<MuxOptions> ParseMux(const std::string& text, std::string& error);

/// The channels the emulated multiplexer has a sensor on (without --bus or --sim).
constexpr std::array<int, 3> kEmulatedMuxChannels = {0, 1, 2};

/// The controller's I2C ports as the command line spells them.
constexpr std::array<Named<standin::Port>, standin::kPortCount> kPortNames = {{
    {standin::kPorts[0].name, standin::kPorts[0].port},
    {standin::kPorts[1].name, standin::kPorts[1].port},
}};

/// How to reach the sensor.
struct DeviceOptions {
  Backend backend = Backend::kEmulated;
  standin::Port port = standin::kPorts[0].port;
  std::string busPath;                ///< For kBus: the device file; empty for the port's own.
  std::optional<double> sceneTime;    ///< Hold the scene at this time instead of letting it run.
  Fault fault = Fault::kNone;         ///< For kEmulated.
  std::optional<MuxOptions> mux;      ///< The multiplexer the sensor is behind, with its channel.
};

/// One register write the sensor object made.
struct WriteRecord {
  int registerAddress = 0;
  uint8_t value = 0;
  bool failed = false;
};

/// What construction revealed about the sensor.
struct ConstructionFacts {
  bool simulated = false;               ///< The platform granted a simulated device.
  bool identified = false;              ///< Simulated, or the identity was accepted.
  std::optional<uint8_t> identityByte;  ///< The identity register, when it was read.
  std::optional<uint8_t> statusByte;    ///< The status register, when it was read.
  int configurationWrites = 0;          ///< Register writes made while starting.
  int failedConfigurationWrites = 0;    ///< How many of those failed.
  std::vector<std::string> reports;     ///< Driver-station messages.
  std::optional<standin::BusStatus> bus;  ///< For kBus: how the device file opened.
  /// Behind a multiplexer: whether it took a selection (no value when none
  /// was tried, as in simulation).
  std::optional<bool> muxAnswered;
};

/// What the i2c-dev device file showed when no sensor was identified, in a
/// few words ("/dev/i2c-9: no such file"), or "" when the file opened and
/// the bus carried the transfers (then the identity tells the story).
std::string BusFailureReason(const ConstructionFacts& facts);

/// The i2c-dev device file of port on the robot controller, as its HAL
/// opens it: /dev/i2c-2 for onboard, /dev/i2c-1 for MXP.
std::string PortDeviceFile(standin::Port port);

/// An open sensor. Construct one per command; not copyable.
class Device {
 public:
  explicit Device(const DeviceOptions& options);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  /// The sensor object.
  Tincta& Sensor() { return *m_sensor; }
  /// What construction showed.
  const ConstructionFacts& Facts() const { return m_facts; }
  /// A short description that names the device file it opened:
  /// "sensor on /dev/i2c-2 for port onboard", "emulated sensor on port mxp".
  std::string Describe() const;
  /// The name of the simulated device the sensor asks the platform for.
  std::string SimulatedDeviceName() const;

  /// Write settings (the sensor remembers those written, for a restart).
  /// Returns a line per group written.
  std::vector<std::string> Configure(const SensorSettings& settings);

  /// Move the scene on, then take one snapshot with the status. After a
  /// reset (the chip then restarts with measurement off, so the values are
  /// void) the sensor is started again with its settings, and the reading
  /// says so instead of showing values.
  Reading Read();

  /// Start recording the sensor's register writes.
  void RecordWrites();
  /// The writes recorded since RecordWrites, and stop recording.
  std::vector<WriteRecord> TakeWrites();

 private:
  void Step();
  bool Restart();
  std::chrono::system_clock::time_point NextStamp();

  DeviceOptions m_options;
  std::chrono::steady_clock::time_point m_start;
  std::shared_ptr<emulator::SensorEmulator> m_emulator;
  std::shared_ptr<emulator::I2CMuxEmulator> m_muxEmulator;
  std::vector<std::shared_ptr<emulator::SensorEmulator>> m_muxedChips;  // beside m_emulator
  int m_observer = -1;
  bool m_constructing = false;
  bool m_recording = false;
  std::vector<WriteRecord> m_writes;
  long m_readings = 0;
  std::optional<std::chrono::system_clock::time_point> m_lastStamp;
  ConstructionFacts m_facts;
  std::unique_ptr<Tincta> m_sensor;
  zoven::platform::SimDouble m_simValues[5];
};

}  // namespace zoven::tool
