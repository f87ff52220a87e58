#pragma once

// The vectors file that the C++ and Java tests share: its lines, the register
// file every vector runs on, and the scenario runner that writes the transfer
// log both languages must agree on.

#include <memory>
#include <string>
#include <vector>

#include <zoven/Tincta.h>

namespace zoven::emulator {
class I2CMuxEmulator;
}  // namespace zoven::emulator

namespace zoven::vectors {

/// One vector line: its kind, the tokens before "->" and those after.
struct Line {
  int number = 0;
  std::string kind;
  std::vector<std::string> given;
  std::vector<std::string> expected;
};

/// A scenario: its steps (as token lists) and the log it must produce.
struct Scenario {
  std::string name;
  std::vector<std::vector<std::string>> steps;
  std::vector<std::string> expected;
};

/// The whole file.
struct SharedVectors {
  std::vector<Line> lines;
  std::vector<Scenario> scenarios;

  /// The lines of one kind, in file order.
  std::vector<Line> Lines(const std::string& kind) const;
};

/// Parse the file at path; throws std::runtime_error when it cannot be read
/// or a scenario has no end.
SharedVectors Load(const std::string& path);

/// The register file as the vectors' sensor sees it.
class RegisterFile;

/// A sensor on a fresh register file at the onboard port (nothing answers on
/// the MXP port), with a log of every transfer; the stand-in is reset first
/// and again when the bench goes.
class Bench {
 public:
  Bench();
  ~Bench();
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  /// Store bytes (hexadecimal tokens) from register onward.
  void Set(int reg, const std::vector<std::string>& bytes);
  /// Build the sensor on the port named kOnboard or kMXP.
  void New(const std::string& port);
  /// Call an operation; the result as the log writes it, "" for none.
  std::string Call(const std::string& operation, const std::vector<std::string>& args);
  /// Apply one scenario step; the result line's text, "" for none.
  std::string Step(const std::vector<std::string>& step);

  /// The transfers logged so far.
  std::vector<std::string>& Log() { return m_log; }

 private:
  friend std::vector<std::string> ReaderBatch(const std::vector<std::string>& asked);

  std::shared_ptr<RegisterFile> m_device;
  // The switch the register file sits behind, if a scenario puts one there.
  std::shared_ptr<emulator::I2CMuxEmulator> m_mux;
  std::unique_ptr<Tincta> m_sensor;
  std::vector<std::string> m_log;
  int m_observer = 0;
};

/// The writes a background reader on a new sensor makes for the settings
/// asked (calls separated by ";") while its thread is held in its first poll,
/// so that it finds them all pending at once: "register=byte" each.
std::vector<std::string> ReaderBatch(const std::vector<std::string>& asked);

/// Run a scenario and return its log.
std::vector<std::string> RunScenario(const Scenario& scenario);

/// One transfer in the shared text form: "read 0a 12: 10 27 ..." or
/// "read 06 1: failed", "write 00: 07" or "write 00: 07 failed".
std::string FormatTransfer(bool read, int reg, int count, const uint8_t* data, bool failed);

/// The enumerators of the public enumeration named enumeration, as
/// "name=code" in declaration order; empty for an unknown enumeration.
std::vector<std::string> EnumeratorCodes(const std::string& enumeration);
/// The enumerations EnumeratorCodes knows, in the chip header's order.
std::vector<std::string> EnumerationNames();

/// Settings as the log writes them: enumerator names in declaration order.
std::string SettingsText(const Tincta::Settings& settings);

/// The default settings with the colour resolution and rate and the
/// proximity rate named.
Tincta::Settings SettingsWithRates(const std::string& colorResolution,
                                   const std::string& colorRate,
                                   const std::string& proximityRate);

/// Tokens joined by single blanks.
std::string Join(const std::vector<std::string>& tokens);

/// A hexadecimal token as a number.
int Hex(const std::string& token);

}  // namespace zoven::vectors
