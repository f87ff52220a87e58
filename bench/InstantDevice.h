#pragma once

// A sensor that answers every transfer at once from a plain register file, so
// that what is measured around it is the library's own work. Shared by the
// benchmarks and the allocation test.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <standin/Bus.h>

namespace zoven::bench {

class InstantDevice final : public standin::I2CDevice {
 public:
  static constexpr int kRegisterCount = 0x16;  // up to the last red byte

  InstantDevice() {
    m_registers[0x06] = 0xC2;  // identity
    // Proximity 0x08-0x09, then infrared, green, blue and red, three bytes
    // each; the bits above each value's width are set to show the masking.
    const uint8_t data[] = {0x34, 0xFA,                                    //
                            0x10, 0x27, 0xF0, 0x40, 0x9C, 0xF1,            //
                            0x20, 0x4E, 0xF0, 0x80, 0x38, 0xF1};
    std::memcpy(&m_registers[0x08], data, sizeof data);
  }

  /// Make every transfer fail from now on (or succeed again).
  void SetFailing(bool failing) { m_failing = failing; }

  bool Read(int registerAddress, int count, uint8_t* data) override {
    if (m_failing || registerAddress < 0 || registerAddress + count > kRegisterCount) {
      return true;
    }
    std::memcpy(data, &m_registers[static_cast<std::size_t>(registerAddress)],
                static_cast<std::size_t>(count));
    return false;
  }

  bool Write(int registerAddress, uint8_t data) override {
    if (m_failing || registerAddress < 0 || registerAddress >= kRegisterCount) {
      return true;
    }
    m_registers[static_cast<std::size_t>(registerAddress)] = data;
    return false;
  }

 private:
  std::array<uint8_t, kRegisterCount> m_registers{};
  bool m_failing = false;
};

}  // namespace zoven::bench
