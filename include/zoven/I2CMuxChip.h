#pragma once

// The I2C multiplexer as data: an 8-channel switch whose one control byte is
// a mask of the channels that are connected to the controller's bus, written
// and read back with no register address. Header-only and free of the
// platform, so that the library, the C interface's inline classes (built by
// another compiler), the emulator and the tool read the same facts.

#include <cstdint>
#include <string>

namespace zoven::mux {

/// The switch's 7-bit address with its three address pins low.
inline constexpr int kDefaultAddress = 0x70;
/// The lowest address the switch takes (A2 A1 A0 = 000).
inline constexpr int kFirstAddress = 0x70;
/// The highest address the switch takes (A2 A1 A0 = 111).
inline constexpr int kLastAddress = 0x77;
/// Channels behind one switch, numbered 0 to kChannelCount - 1.
inline constexpr int kChannelCount = 8;
/// The control byte with every channel off, as the switch powers up.
inline constexpr uint8_t kNoChannel = 0x00;

/// True for an address the switch can be strapped to.
constexpr bool IsValidAddress(int address) {
  return address >= kFirstAddress && address <= kLastAddress;
}

/// True for a channel the switch has.
constexpr bool IsValidChannel(int channel) { return channel >= 0 && channel < kChannelCount; }

/// The control byte that connects channel alone (a valid channel).
constexpr uint8_t MaskOf(int channel) { return static_cast<uint8_t>(1u << channel); }

/// Why an address is refused, naming it and the range.
inline std::string AddressError(int address) {
  return "I2CMux: address " + std::to_string(address) +
         " is outside the multiplexer's range 0x70 to 0x77 (112 to 119)";
}

/// Why a channel is refused, naming it and the range.
inline std::string ChannelError(int channel) {
  return "Tincta: multiplexer channel " + std::to_string(channel) +
         " is outside the range 0 to 7";
}

/// The name of the simulated device of a sensor behind the switch at address
/// on port, on channel: "<device>[<port>,<address>,<channel>]", all decimal,
/// beside the "<device>[<port>,<sensor address>]" of a sensor wired to the
/// port directly.
inline std::string SimDeviceName(const char* device, int port, int address, int channel) {
  return std::string(device) + "[" + std::to_string(port) + "," + std::to_string(address) + "," +
         std::to_string(channel) + "]";
}

}  // namespace zoven::mux
