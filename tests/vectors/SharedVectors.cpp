/*
 * Loads the shared vector file and replays its checks against the Tincta driver on the standin I2C
 * bus. Load splits the file into single-line checks, grouped by kind, and multi-line scenarios. A
 * Bench attaches a RegisterFile at the sensor's address and logs every bus transfer in text
 * through an observer. Bench::Step applies one scenario step: it changes the register file, bus,
 * multiplexer emulator or simulation, builds the sensor, or calls one of its operations.
 * RunScenario adds each step's result and any new Driver Station reports to that log. ReaderBatch
 * drives a TinctaReader instead and returns only the register writes it sends.
 */
#include "SharedVectors.h"

#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <frc/I2C.h>
#include <frc/simulation/SimDeviceSim.h>
#include <standin/Bus.h>
#include <standin/Reports.h>
#include <standin/Simulation.h>
#include <zoven/I2CMux.h>
#include <zoven/TinctaChip.h>
#include <zoven/TinctaReader.h>
#include <zoven/emulator/I2CMuxEmulator.h>

namespace zoven::vectors {

namespace {

using T = Tincta;

// Enumerators by the names the vectors use, their C++ names, from the chip's
// rows (zoven/TinctaCodes.h).
template <typename E>
E Parse(const std::string& name) {
  // This is a linear search over the chip's rows, and E{} only picks the overload. An unknown name
  // throws, so a misspelt enumerator in the vectors fails loudly instead of defaulting.
  for (const chip::NamedCode& entry : chip::CodesOf(E{})) {
    if (name == entry.name) {
      return static_cast<E>(entry.code);
    }
  }
  throw std::invalid_argument("unknown enumerator " + name);
}

template <typename E>
std::string NameOf(E value) {
  for (const chip::NamedCode& entry : chip::CodesOf(E{})) {
    if (entry.code == static_cast<int>(value)) {
      return entry.name;
    }
  }
  // A code with no row prints as "?" rather than throwing.
  return "?";
}

template <typename E>
std::vector<std::string> Codes() {
  std::vector<std::string> codes;
  for (const chip::NamedCode& entry : chip::CodesOf(E{})) {
    codes.push_back(std::string(entry.name) + "=" + std::to_string(entry.code));
  }
  return codes;
}

// Splits on any run of whitespace, so extra spaces in the vector file do not matter.
std::vector<std::string> Tokens(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> tokens;
  std::string token;
  while (in >> token) {
    tokens.push_back(token);
  }
  return tokens;
}

// Only the low byte is printed, as two lowercase digits; 300 becomes 0x2c and prints "2c". The
// three-byte buffer holds both digits and the terminator.
std::string HexByte(int value) {
  char text[3];
  std::snprintf(text, sizeof text, "%02x", value & 0xFF);
  return text;
}

std::string Counts(const T::RawColor& c) {
  return std::to_string(c.red) + " " + std::to_string(c.green) + " " + std::to_string(c.blue) +
         " " + std::to_string(c.ir);
}

std::string SnapshotText(const std::optional<T::Snapshot>& s) {
  return s ? Counts(s->color) + " " + std::to_string(s->proximity) : "none";
}

// Whole numbers as integers, others with six decimals.
std::string Number(double value) {
  // A whole value prints as an integer (5.0 gives "5") and anything else with six decimals (2.5
  // gives "2.500000"). NaN fails the equality test, and the bound keeps the cast within the range
  // of long long.
  if (value == std::rint(value) && std::fabs(value) < 9007199254740992.0) {
    return std::to_string(static_cast<long long>(value));
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

// Call a setting operation on a sensor or a reader, whose setters share
// their names; false for another operation.
template <typename Target>
bool CallSetting(Target& t, const std::string& operation, const std::vector<std::string>& args) {
  // A step with too few arguments throws out_of_range from at(). The pulse count is cut to 8 bits,
  // so 300 becomes 44.
  if (operation == "setGain") {
    t.SetGain(Parse<T::GainFactor>(args.at(0)));
  } else if (operation == "configureColorSensor") {
    t.ConfigureColorSensor(Parse<T::ColorResolution>(args.at(0)), Parse<T::ColorMeasurementRate>(args.at(1)));
  } else if (operation == "configureProximitySensor") {
    t.ConfigureProximitySensor(Parse<T::ProximityResolution>(args.at(0)),
                               Parse<T::ProximityMeasurementRate>(args.at(1)));
  } else if (operation == "configureProximitySensorLED") {
    t.ConfigureProximitySensorLED(Parse<T::LEDPulseFrequency>(args.at(0)), Parse<T::LEDCurrent>(args.at(1)),
                                  static_cast<uint8_t>(std::stoi(args.at(2))));
  } else {
    return false;
  }
  return true;
}

}  // namespace

// Emulates a chip as a 256-byte register array; like standin's devices, Read and Write return true
// when the transfer failed.
class RegisterFile : public standin::I2CDevice {
 public:
  // The register at 0x06 starts out holding the expected device ID, so a fresh bench reads that
  // value there.
  RegisterFile() { m_registers[0x06] = Tincta::kExpectedDeviceID; }

  bool Read(int registerAddress, int count, uint8_t* data) override {
    // A read that runs past the array fails; Read(0xFE, 3) fails because 254 + 3 > 256.
    if (Fails() || registerAddress + count > static_cast<int>(m_registers.size())) {
      return true;
    }
    for (int i = 0; i < count; ++i) {
      data[i] = m_registers[static_cast<std::size_t>(registerAddress + i)];
    }
    return false;
  }

  bool Write(int registerAddress, uint8_t data) override {
    if (Fails()) {
      return true;
    }
    m_registers[static_cast<std::size_t>(registerAddress)] = data;
    return false;
  }

  void Set(int reg, const std::vector<std::string>& bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      // Each token is parsed as hex, and at() throws if the bytes would run past register 0xFF.
      m_registers.at(static_cast<std::size_t>(reg) + i) = static_cast<uint8_t>(Hex(bytes[i]));
    }
  }

  // While absent is set, every read and write fails.
  bool absent = false;
  // Each transfer counts this down, and only the one that takes it from 1 to 0 fails: with 3, the
  // first two succeed and the third fails, and later transfers follow absent again.
  int failCountdown = 0;

 private:
  bool Fails() {
    if (failCountdown > 0 && --failCountdown == 0) {
      return true;
    }
    return absent;
  }

  std::array<uint8_t, 256> m_registers{};
};

std::vector<Line> SharedVectors::Lines(const std::string& kind) const {
  std::vector<Line> selected;
  for (const auto& line : lines) {
    if (line.kind == kind) {
      selected.push_back(line);
    }
  }
  return selected;
}

// Text after '#' is dropped and blank lines are skipped, but number still counts every physical
// line, so a check can name its line in the file. Lines between "scenario name" and "end" are
// steps until a lone "expect", and every line after that is an expected result. A "scenario" line
// with any other token count is kept as an ordinary check.
SharedVectors Load(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    throw std::runtime_error("cannot read " + path);
  }
  SharedVectors vectors;
  Scenario scenario;
  bool inScenario = false;
  bool inExpect = false;
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    const std::vector<std::string> tokens = Tokens(raw.substr(0, raw.find('#')));
    if (tokens.empty()) {
      continue;
    }
    if (inScenario) {
      if (tokens.size() == 1 && tokens[0] == "end") {
        vectors.scenarios.push_back(scenario);
        inScenario = false;
      } else if (tokens.size() == 1 && tokens[0] == "expect") {
        inExpect = true;
      } else if (inExpect) {
        scenario.expected.push_back(Join(tokens));
      } else {
        scenario.steps.push_back(tokens);
      }
    } else if (tokens[0] == "scenario" && tokens.size() == 2) {
      scenario = Scenario{tokens[1], {}, {}};
      inScenario = true;
      inExpect = false;
    } else {
      Line line;
      line.number = number;
      line.kind = tokens[0];
      bool after = false;
      for (std::size_t i = 1; i < tokens.size(); ++i) {
        // For example, "kind a b -> c" gives given {a, b} and expected {c}.
        if (tokens[i] == "->") {
          after = true;
        } else {
          (after ? line.expected : line.given).push_back(tokens[i]);
        }
      }
      vectors.lines.push_back(line);
    }
  }
  if (inScenario) {
    // A scenario still open at end of file is an error, not a silently dropped scenario.
    throw std::runtime_error(path + ": scenario " + scenario.name + " has no end");
  }
  return vectors;
}

// std::stoi with base 16 also accepts a leading "0x" and throws invalid_argument on a token that
// is not hex.
int Hex(const std::string& token) { return std::stoi(token, nullptr, 16); }

std::string Join(const std::vector<std::string>& tokens) {
  std::string text;
  for (const auto& token : tokens) {
    text += (text.empty() ? "" : " ") + token;
  }
  return text;
}

// For example, a read of two bytes from 0x07 gives "read 07 2: 12 34", and a write of 5 to 0x00
// gives "write 00: 05". A failed read prints no data bytes, while a failed write keeps its byte
// before " failed".
std::string FormatTransfer(bool read, int reg, int count, const uint8_t* data, bool failed) {
  // A transfer with no register address, as only the multiplexer takes them.
  std::string line = reg == standin::kNoRegister
                         ? std::string(read ? "mux read" : "mux write")
                         : std::string(read ? "read " : "write ") + HexByte(reg);
  if (read) {
    line += " " + std::to_string(count);
  }
  line += ":";
  if (read && failed) {
    return line + " failed";
  }
  for (int i = 0; i < count; ++i) {
    line += " " + HexByte(data[i]);
  }
  return failed ? line + " failed" : line;
}

std::string SettingsText(const Tincta::Settings& settings) {
  return NameOf(settings.gain) + " " + NameOf(settings.ledFrequency) + " " +
         NameOf(settings.ledCurrent) + " " + std::to_string(settings.ledPulses) + " " +
         NameOf(settings.proximityResolution) + " " +
         NameOf(settings.proximityRate) + " " +
         NameOf(settings.colorResolution) + " " +
         NameOf(settings.colorRate);
}

// Every field not named here keeps the default value of Tincta::Settings.
Tincta::Settings SettingsWithRates(const std::string& colorResolution,
                                   const std::string& colorRate,
                                   const std::string& proximityRate) {
  Tincta::Settings settings;
  settings.colorResolution = Parse<T::ColorResolution>(colorResolution);
  settings.colorRate = Parse<T::ColorMeasurementRate>(colorRate);
  settings.proximityRate = Parse<T::ProximityMeasurementRate>(proximityRate);
  return settings;
}

// ZOVEN_CONFIG_ENUMERATIONS expands the macro once per configuration enumeration; "Register" comes
// first in the list.
std::vector<std::string> EnumerationNames() {
  std::vector<std::string> names = {"Register"};
#define ZOVEN_VECTOR_NAME(Name, list) names.emplace_back(#Name);
  ZOVEN_CONFIG_ENUMERATIONS(ZOVEN_VECTOR_NAME)
#undef ZOVEN_VECTOR_NAME
  return names;
}

// An enumeration name that matches none of these gets an empty list.
std::vector<std::string> EnumeratorCodes(const std::string& enumeration) {
  if (enumeration == "Register") return Codes<T::Register>();
#define ZOVEN_VECTOR_CODES(Name, list) \
  if (enumeration == #Name) return Codes<T::Name>();
  ZOVEN_CONFIG_ENUMERATIONS(ZOVEN_VECTOR_CODES)
#undef ZOVEN_VECTOR_CODES
  return {};
}

// Global standin state is reset here so one bench never inherits reports, simulation switches or
// devices from an earlier one. The observer logs transfers on both ports.
Bench::Bench() : m_device(std::make_shared<RegisterFile>()) {
  standin::SetReportsEchoedToStderr(false);
  standin::ClearDriverStationReports();
  standin::SetSimDevicesEnabled(false);
  standin::SetRefusedSimValueName("");
  // Nothing but the register file answers: no i2c-dev file behind either port.
  standin::SetBusDevicePath(frc::I2C::kOnboard, "");
  standin::SetBusDevicePath(frc::I2C::kMXP, "");
  standin::AttachDevice(frc::I2C::kOnboard, Tincta::kAddress, m_device);
  m_observer = standin::AddTransferObserver([this](const standin::Transfer& t) {
    m_log.push_back(FormatTransfer(t.kind == standin::TransferKind::kRead, t.registerAddress,
                                   t.count, t.data, t.failed));
  });
}

Bench::~Bench() {
  // The sensor is destroyed first, while the bus devices and the observer are still in place.
  m_sensor.reset();
  if (m_mux) {
    m_mux->Detach();
  }
  standin::RemoveTransferObserver(m_observer);
  standin::DetachDevice(frc::I2C::kOnboard, Tincta::kAddress);
  standin::ResetBusDevicePaths();
  standin::SetSimDevicesEnabled(false);
  standin::SetRefusedSimValueName("");
  standin::ClearDriverStationReports();
}

void Bench::Set(int reg, const std::vector<std::string>& bytes) { m_device->Set(reg, bytes); }

void Bench::New(const std::string& port) {
  m_sensor.reset();
  // The old sensor is destroyed before the new one is built, so the two never exist at the same
  // time. Any port name other than "kMXP" means the onboard port.
  m_sensor = std::make_unique<Tincta>(port == "kMXP" ? frc::I2C::kMXP : frc::I2C::kOnboard);
}

std::string Bench::Call(const std::string& operation, const std::vector<std::string>& args) {
  if (!m_sensor) {
    throw std::invalid_argument(operation + " before the sensor was built");
  }
  Tincta& s = *m_sensor;
  // Setting operations return an empty result, so Step logs no line for them.
  if (CallSetting(s, operation, args)) {
    return "";
  }
  if (operation == "getRawColor") return Counts(s.GetRawColor());
  if (operation == "getIR") return Number(s.GetIR());
  if (operation == "getProximity") return std::to_string(s.GetProximity());
  if (operation == "getSnapshot") return SnapshotText(s.GetSnapshot());
  if (operation == "getStatusSnapshot") {
    const auto status = s.GetStatusSnapshot();
    if (!status) {
      return "none";
    }
    const T::MainStatus& b = status->status;
    // The status fields are packed into one byte, proximityDataReady at bit 0 up to reserved at
    // bit 6. With lightDataReady and resetFlag set, the byte is 0x28, printed "28".
    const int byte = b.proximityDataReady | (b.proximityInterrupt << 1) |
                     (b.proximityLogicState << 2) | (b.lightDataReady << 3) |
                     (b.lightInterrupt << 4) | (b.resetFlag << 5) | (b.reserved << 6);
    return HexByte(byte) + " " + SnapshotText(status->snapshot);
  }
  if (operation == "hasReset") return s.HasReset() ? "true" : "false";
  if (operation == "isConnected") return s.IsConnected() ? "true" : "false";
  if (operation == "reinitialize") return s.Reinitialize() ? "true" : "false";
  if (operation == "getSettings") return SettingsText(s.GetSettings());
  throw std::invalid_argument("unknown operation " + operation);
}

std::string Bench::Step(const std::vector<std::string>& step) {
  const std::string& what = step.at(0);
  const std::vector<std::string> args(step.begin() + 1, step.end());
  if (what == "set") {
    Set(Hex(args.at(0)), std::vector<std::string>(args.begin() + 1, args.end()));
  } else if (what == "absent") {
    m_device->absent = true;
  } else if (what == "present") {
    m_device->absent = false;
  } else if (what == "fail-transfer") {
    m_device->failCountdown = std::stoi(args.at(0));
  } else if (what == "simulation") {
    standin::SetSimDevicesEnabled(true);
  } else if (what == "refuse") {
    standin::SetRefusedSimValueName(args.at(0));
  } else if (what == "new") {
    New(args.at(0));
  } else if (what == "sim") {
    // Looks up the sensor's simulated device by its name, index 0 and bus address.
    frc::sim::SimDeviceSim device(Tincta::kSimDeviceName, 0, Tincta::kAddress);
    hal::SimDouble value = device.GetDouble(args.at(0).c_str());
    if (!value) {
      throw std::invalid_argument("no simulated value " + args.at(0));
    }
    value.Set(std::stod(args.at(1)));
  } else if (what == "mux") {
    // The sensor's direct attachment is replaced: the multiplexer emulator sits at the hex address
    // given, with the register file behind channel args[1] at the sensor's address.
    standin::DetachDevice(frc::I2C::kOnboard, Tincta::kAddress);
    m_mux = emulator::I2CMuxEmulator::Attach(frc::I2C::kOnboard, Hex(args.at(0)));
    m_mux->AddDevice(std::stoi(args.at(1)), Tincta::kAddress, m_device);
  } else if (what == "new-mux") {
    m_sensor.reset();
    try {
      // An invalid_argument from building the multiplexer or sensor becomes a log line, and
      // m_sensor stays empty.
      const I2CMux mux(frc::I2C::kOnboard, Hex(args.at(0)));
      m_sensor = std::make_unique<Tincta>(mux, std::stoi(args.at(1)));
    } catch (const std::invalid_argument&) {
      return "new-mux = invalid";
    }
  } else if (what == "glitch") {
    m_mux->PowerGlitch();
  } else if (what == "mux-absent" || what == "mux-present") {
    m_mux->SetAbsent(what == "mux-absent");
  } else if (what == "call") {
    const std::string result =
        Call(args.at(0), std::vector<std::string>(args.begin() + 1, args.end()));
    // Calls with empty results add nothing to the log.
    return result.empty() ? "" : args.at(0) + " = " + result;
  } else {
    throw std::invalid_argument("unknown step " + what);
  }
  return "";
}

std::vector<std::string> ReaderBatch(const std::vector<std::string>& asked) {
  Bench bench;
  bench.New("kOnboard");
  // The log is cleared after construction, so it holds only the reader's own transfers.
  bench.Log().clear();
  // Holds the first transfer after it is added, once the bench's own
  // observer has logged it, until released.
  std::mutex mutex;
  std::condition_variable changed;
  bool armed = true;
  bool held = false;
  bool released = false;
  // Blocks the thread making the first transfer until release. The settings can then be queued
  // while the reader is in the middle of a poll.
  const int gate = standin::AddTransferObserver([&](const standin::Transfer&) {
    std::unique_lock<std::mutex> lock(mutex);
    if (!armed) {
      return;
    }
    armed = false;
    held = true;
    changed.notify_all();
    // wait releases the mutex while blocked, so release can take it.
    changed.wait(lock, [&] { return released; });
  });
  const auto release = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    changed.notify_all();
  };
  {
    // The reader ends at the closing brace, before the gate is removed and the log is read.
    TinctaReader reader(*bench.m_sensor);
    try {
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return held; });
      }
      std::vector<std::string> call;
      // Running i one past the end acts as a final ";", so "setGain X ; setGain Y" makes two
      // calls. An empty call between two ";" makes at(0) throw.
      for (std::size_t i = 0; i <= asked.size(); ++i) {
        if (i < asked.size() && asked[i] != ";") {
          call.push_back(asked[i]);
          continue;
        }
        const std::vector<std::string> args(call.begin() + 1, call.end());
        if (!CallSetting(reader, call.at(0), args)) {
          throw std::invalid_argument("unknown setting " + call.at(0));
        }
        call.clear();
      }
      reader.SetPeriod(TinctaReader::kMinimumPeriod);
      release();
      // The batch goes out between the first poll and the second.
      if (!reader.WaitForPolls(2, std::chrono::seconds(60))) {
        throw std::runtime_error("the reader stopped polling");
      }
    } catch (...) {
      release();
      standin::RemoveTransferObserver(gate);
      throw;
    }
  }
  standin::RemoveTransferObserver(gate);
  std::vector<std::string> writes;
  for (const std::string& transfer : bench.Log()) {
    // rfind at position 0 is a prefix test; "write 05: 0a" becomes "05=0a".
    if (transfer.rfind("write ", 0) == 0) {
      std::string write = transfer.substr(6);
      write.replace(write.find(": "), 2, "=");
      writes.push_back(write);
    }
  }
  return writes;
}

std::vector<std::string> RunScenario(const Scenario& scenario) {
  Bench bench;
  // reportsSeen counts the reports already logged, so each report is added once, in order, ahead
  // of the result of the step that raised it.
  std::size_t reportsSeen = 0;
  for (const auto& step : scenario.steps) {
    const std::string result = bench.Step(step);
    const std::vector<std::string> reports = standin::GetDriverStationReports();
    for (; reportsSeen < reports.size(); ++reportsSeen) {
      bench.Log().push_back("report " + reports[reportsSeen]);
    }
    if (!result.empty()) {
      bench.Log().push_back(result);
    }
  }
  return bench.Log();
}

}  // namespace zoven::vectors
