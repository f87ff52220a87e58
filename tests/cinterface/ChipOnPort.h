#pragma once

// An emulated chip for tests that must not see the library's own classes
// (the inline classes over the C interface share their names).

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace zoven::testing {

/// The chip attached at the sensor's address on port while the object lives.
class ChipOnPort {
 public:
  explicit ChipOnPort(int port);
  ~ChipOnPort();
  ChipOnPort(const ChipOnPort&) = delete;
  ChipOnPort& operator=(const ChipOnPort&) = delete;

  /// Measure on the machine's steady clock from now on, once per period as
  /// the chip does (until then the chip measures at once).
  void MeasureInRealTime();
  /// Set the light the chip sees, and its proximity.
  void SetCounts(uint32_t red, uint32_t green, uint32_t blue, uint32_t ir, uint32_t proximity);
  /// Reset the chip as at power-on; it keeps its light and proximity.
  void PowerOnReset();
  /// Fail (or stop failing) every read.
  void SetFailReads(bool fail);
  /// (register, byte) of every write since the last call, in order.
  std::vector<std::pair<int, int>> TakeWrites();

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

/// A multiplexer at address on port, with a chip on each of channels, while
/// the object lives.
class ChipsBehindMux {
 public:
  ChipsBehindMux(int port, int address, const std::vector<int>& channels);
  ~ChipsBehindMux();
  ChipsBehindMux(const ChipsBehindMux&) = delete;
  ChipsBehindMux& operator=(const ChipsBehindMux&) = delete;

  /// Set the light and proximity the chip on channel sees, measured at once.
  void SetCounts(int channel, uint32_t red, uint32_t green, uint32_t blue, uint32_t ir,
                 uint32_t proximity);
  /// The switch loses power for a moment: every channel off.
  void PowerGlitch();
  /// Transfers to which two chips answered at once.
  uint64_t Conflicts() const;

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

}  // namespace zoven::testing
