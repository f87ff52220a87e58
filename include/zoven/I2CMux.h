#pragma once

// A program built with MSVC cannot use the MinGW-built library's C++
// classes; there this header gives the same classes written inline over the
// C interface, so that robot code includes it unchanged on every compiler.
#if defined(_MSC_VER)
#include "zoven/TinctaInline.h"
#else

#include <cstdint>
#include <memory>

#include "zoven/TinctaPlatform.h"

#include "zoven/Export.h"
#include "zoven/I2CMuxChip.h"

namespace zoven {

namespace detail {
class MuxState;
}  // namespace detail

/// An I2C multiplexer: an 8-channel switch at 0x70 to 0x77 that connects the
/// controller's bus to the channels set in a one-byte mask. Several sensors,
/// all at 0x52, sit on its channels, each built with Tincta(mux, channel).
///
/// A sensor's transfer and the selection of its channel form one step under
/// the multiplexer's lock, so no other sensor on the same multiplexer can come
/// between them, whatever threads the sensors are read from. The channel is
/// selected only when another one (or none) was selected last; any failed
/// transfer through the multiplexer forgets the selection, so the next one
/// selects again. A switch that lost power has every channel off: the next
/// transfer finds no sensor and fails, and the one after selects anew.
///
/// The object is a handle: copies, and every sensor built on it, share the
/// one multiplexer, which lives as long as any of them. Handles made
/// separately for the same port and address also share it, so its selection
/// is never tracked twice.
class TINCTA_API I2CMux {
 public:
  /// The address with the switch's three address pins low.
  static constexpr int kDefaultAddress = mux::kDefaultAddress;
  /// The lowest address the switch takes.
  static constexpr int kFirstAddress = mux::kFirstAddress;
  /// The highest address the switch takes.
  static constexpr int kLastAddress = mux::kLastAddress;
  /// Channels, numbered 0 to kChannelCount - 1.
  static constexpr int kChannelCount = mux::kChannelCount;

  /// The multiplexer at address (0x70 to 0x77) on port. An address outside
  /// that range throws std::invalid_argument, before any bus traffic. No
  /// transfer is made until a sensor behind it makes one.
  explicit I2CMux(platform::Port port, int address = kDefaultAddress);

  /// Another handle to the same multiplexer.
  I2CMux(const I2CMux&) = default;
  /// Make this a handle to other's multiplexer.
  I2CMux& operator=(const I2CMux&) = default;
  ~I2CMux();

  /// The port the multiplexer is wired to.
  platform::Port GetPort() const;
  /// The multiplexer's 7-bit address.
  int GetAddress() const;

 private:
  friend class Tincta;

  // No multiplexer: a sensor wired to the port directly.
  I2CMux() = default;

  // Select channel unless it is the one selected, then run transfer(context),
  // which returns true when it failed, all under the multiplexer's lock. True
  // when the selection or the transfer failed; either forgets the selection.
  bool Transfer(int channel, bool (*transfer)(void* context), void* context) const;

  // Shared by the handles and sensors of one multiplexer.
  std::shared_ptr<detail::MuxState> m_shared;
};

}  // namespace zoven

#endif  // defined(_MSC_VER)
