/*
 * Builds and drives the tool's sensor over one of three backends: an emulated chip (or several
 * behind an emulated multiplexer), an i2c-dev device file, or the platform's simulation. The
 * constructor sets the backend up and registers a transfer observer. It then constructs the Tincta
 * object with m_constructing raised, so the observer can capture the identity and status bytes and
 * count start-up writes into m_facts. Read calls Step to push the demo scene into whichever
 * backend is in use, triggers any reading-time fault, then takes one status snapshot and restarts
 * the sensor after a reset. RecordWrites and TakeWrites bracket a span in which the same observer
 * logs single-byte register writes.
 */
#include "Device.h"

#include <cerrno>
#include <cstdio>
#include <thread>

#if __has_include(<wpi/simulation/SimDeviceSim.hpp>)
#include <wpi/simulation/SimDeviceSim.hpp>
using SimDeviceSim = wpi::sim::SimDeviceSim;
#else
#include <frc/simulation/SimDeviceSim.h>
using SimDeviceSim = frc::sim::SimDeviceSim;
#endif
#include <standin/Reports.h>
#include <standin/Simulation.h>
#include <zoven/emulator/I2CMuxEmulator.h>
#include <zoven/emulator/SensorEmulator.h>

#include "DemoScene.h"

namespace zoven::tool {

namespace {

// Kept as int so they compare directly with the register address of each observed transfer.
constexpr int kDeviceIdRegister = static_cast<int>(Tincta::Register::kDeviceID);
constexpr int kStatusRegister = static_cast<int>(Tincta::Register::kMainStatus);
// Any identity but the expected one, for the wrong-id fault.
constexpr uint8_t kForeignDeviceId = 0xC3;

// Sets only the faults present from the start on one chip; kFlaky, kReset and kMuxGlitch are
// triggered in Read, and kMuxAbsent is set on the multiplexer emulator in the constructor.
void ApplyFault(emulator::SensorEmulator& chip, Fault fault) {
  switch (fault) {
    case Fault::kNone:
      break;
    case Fault::kAbsent:
      chip.SetAbsent(true);
      break;
    case Fault::kWrongId:
      chip.SetDeviceId(kForeignDeviceId);
      break;
    case Fault::kFailReads:
      chip.SetFailReads(true);
      break;
    case Fault::kFailWrites:
      chip.SetFailWrites(true);
      break;
    case Fault::kFlaky:
    case Fault::kReset:
    case Fault::kMuxAbsent:
    case Fault::kMuxGlitch:
      break;  // While reading, or the multiplexer's.
  }
}

// A whole number in text from low to high, in hex with 0x or decimal.
std::optional<int> ParseNumber(const std::string& text, int low, int high) {
  // The prefix counts only with a digit after it: "0x" alone is read as decimal and fails on 'x';
  // signs and spaces fail as non-digits.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  // Four digits at most keeps value within 0xFFFF or 9999 before the range check; "0x70" gives
  // 7*16+0 = 112, as does decimal "112".
  if (digits.empty() || digits.size() > 4) {
    return std::nullopt;
  }
  int value = 0;
  for (const char c : digits) {
    int digit = -1;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    }
    if (digit < 0) {
      return std::nullopt;
    }
    value = value * (hex ? 16 : 10) + digit;
  }
  if (value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

// The address is everything before the first colon (the whole text when there is none, leaving
// channel empty); "0x71:3" gives address 113 and channel 3, while "0x71:" fails because an empty
// channel has no digits.
std::optional<MuxOptions> ParseMux(const std::string& text, std::string& error) {
  const std::size_t colon = text.find(':');
  const std::string address = text.substr(0, colon);
  MuxOptions mux;
  if (const auto value = ParseNumber(address, I2CMux::kFirstAddress, I2CMux::kLastAddress)) {
    mux.address = *value;
  } else {
    error = "the multiplexer's address must be 0x70 to 0x77";
    return std::nullopt;
  }
  if (colon != std::string::npos) {
    const auto channel = ParseNumber(text.substr(colon + 1), 0, I2CMux::kChannelCount - 1);
    if (!channel || text.find(':', colon + 1) != std::string::npos) {
      error = "the channel after the address must be 0 to 7";
      return std::nullopt;
    }
    mux.channel = *channel;
  }
  return mux;
}

// Empty unless an open was attempted; an open error is reported first, and a failed transfer only
// when no identity byte was captured, since otherwise the identity explains the outcome.
std::string BusFailureReason(const ConstructionFacts& facts) {
  if (!facts.bus || !facts.bus->attempted) {
    return {};
  }
  const standin::BusStatus& bus = *facts.bus;
  if (bus.error != 0) {
    return bus.path + ": " +
           (bus.message.empty() ? standin::DescribeBusError(bus.error) : bus.message);
  }
  if (bus.lastTransferError != 0 && !facts.identityByte) {
    // The identity read failed on the wire: ENXIO and the like mean that
    // nothing acknowledged the address.
    char address[8];
    std::snprintf(address, sizeof address, "0x%02X", static_cast<unsigned>(Tincta::kAddress));
    return bus.path + ": " + standin::DescribeBusError(bus.lastTransferError) + " at address " +
           address;
  }
  return {};
}

// Resetting first makes the lookup give the port's default rather than a path set earlier with
// SetBusDevicePath.
std::string PortDeviceFile(standin::Port port) {
  // The stand-in's defaults are the controller's own files; nothing else
  // in the tool knows them.
  standin::ResetBusDevicePaths();
  return standin::GetBusDevicePath(port);
}

// Echo is turned off and old reports cleared so that m_facts.reports holds only what this
// construction produced.
Device::Device(const DeviceOptions& options)
    : m_options(options), m_start(std::chrono::steady_clock::now()) {
  standin::SetReportsEchoedToStderr(false);
  standin::ClearDriverStationReports();
  switch (options.backend) {
    case Backend::kEmulated:
      if (options.mux) {
        // Sensors on a few channels, each seeing the scene; the faults are
        // the chosen channel's.
        m_muxEmulator = emulator::I2CMuxEmulator::Attach(options.port, options.mux->address);
        // kMuxAbsent is the one fault applied to the multiplexer at start-up; the chips behind it
        // are still added.
        m_muxEmulator->SetAbsent(options.fault == Fault::kMuxAbsent);
        for (const int channel : kEmulatedMuxChannels) {
          auto chip = std::make_shared<emulator::SensorEmulator>();
          m_muxEmulator->AddDevice(channel, Tincta::kAddress, chip);
          m_muxedChips.push_back(chip);
          // m_emulator is set only when the chosen channel is one of kEmulatedMuxChannels; with no
          // channel (value_or(-1)) or channel 5 it stays empty, so no chip fault is applied and
          // Read triggers none.
          if (channel == options.mux->channel.value_or(-1)) {
            m_emulator = chip;
          }
        }
        if (m_emulator) {
          ApplyFault(*m_emulator, options.fault);
        }
        break;
      }
      // Without a multiplexer a single chip answers on the port directly.
      m_emulator = emulator::SensorEmulator::Attach(options.port);
      ApplyFault(*m_emulator, options.fault);
      break;
    case Backend::kBus:
      // Reset before the optional override, so a path set for an earlier Device does not carry
      // over when busPath is empty.
      standin::ResetBusDevicePaths();
      if (!options.busPath.empty()) {
        standin::SetBusDevicePath(options.port, options.busPath);
      }
      break;
    case Backend::kSim:
      standin::SetSimDevicesEnabled(true);
      break;
  }

  // The constructor reads the identity and the status once and keeps
  // neither; watch the bus to show them.
  m_observer = standin::AddTransferObserver([this](const standin::Transfer& t) {
    // Transfers on other ports belong to nothing this Device watches.
    if (t.port != m_options.port) {
      return;
    }
    // Once any selection write to the multiplexer succeeds during construction this stays true;
    // failures make it false only while no write has succeeded.
    if (m_constructing && m_options.mux && t.address == m_options.mux->address &&
        t.kind == standin::TransferKind::kWrite) {
      m_facts.muxAnswered = m_facts.muxAnswered.value_or(false) || !t.failed;
    }
    if (t.address != Tincta::kAddress) {
      return;
    }
    const bool oneByteRead = t.kind == standin::TransferKind::kRead && t.count == 1;
    // A later read of the same register during construction overwrites the earlier byte, so the
    // last value read is kept.
    if (m_constructing && oneByteRead && !t.failed && t.data != nullptr) {
      if (t.registerAddress == kDeviceIdRegister) {
        m_facts.identityByte = t.data[0];
      } else if (t.registerAddress == kStatusRegister) {
        m_facts.statusByte = t.data[0];
      }
    }
    // The address check above keeps multiplexer selection writes out of this count.
    if (m_constructing && t.kind == standin::TransferKind::kWrite) {
      ++m_facts.configurationWrites;
      m_facts.failedConfigurationWrites += t.failed ? 1 : 0;
    }
    // Only single-byte writes are recorded; longer writes pass unlogged.
    if (m_recording && t.kind == standin::TransferKind::kWrite && t.count == 1 &&
        t.data != nullptr) {
      m_writes.push_back(WriteRecord{t.registerAddress, t.data[0], t.failed});
    }
  });

  // Raised only around the Tincta construction, so later reads and writes never change m_facts;
  // with no channel chosen the sensor object uses channel 0.
  m_constructing = true;
  if (options.mux) {
    m_sensor = std::make_unique<Tincta>(I2CMux(options.port, options.mux->address),
                                        options.mux->channel.value_or(0));
  } else {
    m_sensor = std::make_unique<Tincta>(options.port);
  }
  m_constructing = false;

  m_facts.reports = standin::GetDriverStationReports();
  if (options.backend == Backend::kBus) {
    m_facts.bus = standin::GetBusStatus(options.port);
  }
  // A multiplexed sensor is looked up by its full name, a direct one by name, port and address;
  // when the platform has no such device the values stay unset and Step writes none.
  SimDeviceSim sim =
      options.mux ? SimDeviceSim(SimulatedDeviceName().c_str())
                  : SimDeviceSim(Tincta::kSimDeviceName, static_cast<int>(options.port),
                                 Tincta::kAddress);
  m_facts.simulated = static_cast<bool>(sim);
  if (m_facts.simulated) {
    // Same order as the values Step writes: red, green, blue, IR, proximity.
    const char* names[] = {Tincta::kSimRedName, Tincta::kSimGreenName, Tincta::kSimBlueName,
                           Tincta::kSimIRName, Tincta::kSimProximityName};
    for (int i = 0; i < 5; ++i) {
      m_simValues[i] = sim.GetDouble(names[i]);
    }
  }
  // A simulated device counts as identified without any identity byte; otherwise construction must
  // raise no reports and read the expected identity, so the wrong-id fault fails even with no
  // reports.
  m_facts.identified =
      m_facts.simulated || (m_facts.reports.empty() && m_facts.identityByte &&
                            *m_facts.identityByte == Tincta::kExpectedDeviceID);
}

// The sensor goes first while the emulators it talks to are still attached; the observer's lambda
// captures this, so it must be removed before the object is gone.
Device::~Device() {
  m_sensor.reset();
  standin::RemoveTransferObserver(m_observer);
  if (m_muxEmulator) {
    m_muxEmulator->Detach();
  } else if (m_emulator) {
    standin::DetachDevice(m_options.port, Tincta::kAddress);
  }
}

// Without a multiplexer the name is kSimDeviceName followed by "[port,address]" with both in
// decimal, matching the lookup in the constructor.
std::string Device::SimulatedDeviceName() const {
  if (!m_options.mux) {
    return std::string(Tincta::kSimDeviceName) + "[" +
           std::to_string(static_cast<int>(m_options.port)) + "," +
           std::to_string(Tincta::kAddress) + "]";
  }
  return mux::SimDeviceName(Tincta::kSimDeviceName, static_cast<int>(m_options.port),
                            m_options.mux->address, m_options.mux->channel.value_or(0));
}

// For an emulated sensor on channel 2 of a multiplexer at 0x70 on port mxp this gives "emulated
// sensor on channel 2 of the multiplexer at 0x70 on port mxp"; the bus form swaps the port phrase
// for the device file.
std::string Device::Describe() const {
  const std::string portName = NameOf(kPortNames, m_options.port);
  std::string port = " on port " + portName;
  std::string behind;
  if (m_options.mux) {
    char address[8];
    std::snprintf(address, sizeof address, "0x%02X", static_cast<unsigned>(m_options.mux->address));
    behind = " on channel " + std::to_string(m_options.mux->channel.value_or(0)) +
             " of the multiplexer at " + address;
    port = behind + port;
  }
  switch (m_options.backend) {
    case Backend::kBus: {
      // The file the channel opened, else the one it was to open.
      const std::string file = m_facts.bus && !m_facts.bus->path.empty()
                                   ? m_facts.bus->path
                                   : standin::GetBusDevicePath(m_options.port);
      return "sensor" + behind + " on " + file +
             (m_options.busPath.empty() ? " for port " + portName : std::string());
    }
    case Backend::kSim:
      return "simulated sensor" + port;
    case Backend::kEmulated:
      break;
  }
  return "emulated sensor" + port;
}

// Real hardware sees real light, so only emulated and simulated backends get the scene.
void Device::Step() {
  if (m_options.backend == Backend::kBus) {
    return;
  }
  const double seconds =
      m_options.sceneTime
          ? *m_options.sceneTime
          : std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
  const SceneSample scene = DemoSceneAt(seconds);
  // Chip i is i seconds ahead, so at time 0 the chips on channels 0, 1 and 2 sit on the red, green
  // and blue segments.
  for (std::size_t i = 0; i < m_muxedChips.size(); ++i) {
    // Each channel's sensor a second further round the wheel, so that one
    // read through the wrong channel shows.
    const SceneSample own = DemoSceneAt(seconds + static_cast<double>(i));
    m_muxedChips[i]->SetRawCounts(own.red, own.green, own.blue, own.ir);
    m_muxedChips[i]->SetProximity(own.proximity);
  }
  // The chosen channel's chip is one of m_muxedChips and already carries its offset scene; writing
  // the unshifted scene here would undo that.
  if (m_muxEmulator) {
    // Done above.
  } else if (m_emulator) {
    m_emulator->SetRawCounts(scene.red, scene.green, scene.blue, scene.ir);
    m_emulator->SetProximity(scene.proximity);
  } else if (m_facts.simulated) {
    const uint32_t values[] = {scene.red, scene.green, scene.blue, scene.ir, scene.proximity};
    for (int i = 0; i < 5; ++i) {
      m_simValues[i].Set(static_cast<double>(values[i]));
    }
  }
}

std::vector<std::string> Device::Configure(const SensorSettings& settings) {
  return settings.Apply(*m_sensor);
}

// The one place that brings a reset sensor back: the sensor object starts
// the chip again in place with the settings it remembers.
bool Device::Restart() { return m_sensor->Reinitialize(); }

// m_readings counts earlier reads: kFlaky fails one transfer at indices 4, 9, 14 (every fifth
// reading), and kReset and kMuxGlitch strike once, just before the third reading.
Reading Device::Read() {
  Step();
  if (m_emulator) {
    const long index = m_readings;
    if (m_options.fault == Fault::kFlaky && index % 5 == 4) {
      m_emulator->FailNextTransfers(1);
    } else if (m_options.fault == Fault::kReset && index == 2) {
      m_emulator->PowerOnReset();
    }
  }
  if (m_muxEmulator && m_options.fault == Fault::kMuxGlitch && m_readings == 2) {
    m_muxEmulator->PowerGlitch();
  }
  // Counted before the snapshot, so failed and reset readings also advance the fault schedule.
  ++m_readings;
  Reading reading;
  reading.time = NextStamp();
  // The status comes in the same transaction as the data, so a reset is
  // seen in the reading it voids, at no extra bus time.
  const std::optional<Tincta::StatusSnapshot> snapshot = m_sensor->GetStatusSnapshot();
  if (!snapshot) {
    reading.status = ReadingStatus::kFailed;
    return reading;
  }
  // The values after a reset are void, so raw and derived fields stay at their defaults.
  if (snapshot->status.resetFlag) {
    reading.status = ReadingStatus::kReset;
    reading.restartFailed = !Restart();
    return reading;
  }
  reading.raw = snapshot->snapshot.color;
  reading.proximity = snapshot->snapshot.proximity;
  DeriveColours(reading);
  return reading;
}

// Rows are told apart by their time, printed to the millisecond: a reading
// in the same millisecond as the last waits for the next one, and a clock
// set back never repeats a time already given.
std::chrono::system_clock::time_point Device::NextStamp() {
  using std::chrono::milliseconds;
  // Stamps are whole milliseconds; if the last was t and now is also t, the call sleeps to t+1 and
  // reads again, and a clock set back to t-70 still yields t+1.
  std::chrono::system_clock::time_point now =
      std::chrono::floor<milliseconds>(std::chrono::system_clock::now());
  if (m_lastStamp && now == *m_lastStamp) {
    std::this_thread::sleep_until(*m_lastStamp + milliseconds(1));
    now = std::chrono::floor<milliseconds>(std::chrono::system_clock::now());
  }
  if (m_lastStamp && now <= *m_lastStamp) {
    now = *m_lastStamp + milliseconds(1);
  }
  m_lastStamp = now;
  return now;
}

// Clearing here also makes m_writes usable again after a TakeWrites moved it out.
void Device::RecordWrites() {
  m_writes.clear();
  m_recording = true;
}

std::vector<WriteRecord> Device::TakeWrites() {
  m_recording = false;
  return std::move(m_writes);
}

}  // namespace zoven::tool
