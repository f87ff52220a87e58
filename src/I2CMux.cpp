#include "zoven/I2CMux.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>

namespace zoven {

namespace detail {

class MuxState {
 public:
  MuxState(platform::Port port, int address) : m_i2c(port, address), m_port(port), m_address(address) {}

  platform::Port Port() const { return m_port; }
  int Address() const { return m_address; }

  bool Transfer(int channel, bool (*transfer)(void*), void* context) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_selected != channel) {
      uint8_t mask = mux::MaskOf(channel);
      const bool failed = m_i2c.WriteBulk(&mask, 1);
      if (failed) {
        // The switch may have taken the byte all the same, or kept its old
        // one: nothing is known of its selection any more.
        m_selected = kUnknown;
        return true;
      }
      m_selected = channel;
    }
    const bool failed = transfer(context);
    if (failed) {
      // A switch that lost power has every channel off, and this transfer is
      // how we learn of it: select again next time.
      m_selected = kUnknown;
    }
    return failed;
  }

 private:
  static constexpr int kUnknown = -1;

  platform::I2C m_i2c;
  const platform::Port m_port;
  const int m_address;
  std::mutex m_mutex;  // held from the selection to the end of the sensor's transfer
  int m_selected = kUnknown;  // the channel the switch has, as far as we know
};

}  // namespace detail

namespace {

// Every live multiplexer by (port, address), so that handles made separately
// for one switch share its lock and selection.
struct Registry {
  std::mutex mutex;
  std::map<std::pair<int, int>, std::weak_ptr<detail::MuxState>> muxes;
};

Registry& TheRegistry() {
  // Never destroyed: sensors in static objects may outlive it otherwise.
  static Registry* const registry = new Registry;
  return *registry;
}

int CheckedAddress(int address) {
  if (!mux::IsValidAddress(address)) {
    throw std::invalid_argument(mux::AddressError(address));
  }
  return address;
}

#if defined(_WIN32) || defined(__CYGWIN__)
// As in Tincta.cpp: make the DLL emit the inline constants its users may bind
// references to.
[[gnu::used]] const void* const kExportedConstants[] = {
    &I2CMux::kDefaultAddress, &I2CMux::kFirstAddress, &I2CMux::kLastAddress,
    &I2CMux::kChannelCount};
#endif

}  // namespace

I2CMux::I2CMux(platform::Port port, int address) {
  CheckedAddress(address);
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  std::weak_ptr<detail::MuxState>& entry = registry.muxes[{static_cast<int>(port), address}];
  m_shared = entry.lock();
  if (!m_shared) {
    m_shared = std::make_shared<detail::MuxState>(port, address);
    entry = m_shared;
  }
}

I2CMux::~I2CMux() = default;

platform::Port I2CMux::GetPort() const { return m_shared->Port(); }

int I2CMux::GetAddress() const { return m_shared->Address(); }

bool I2CMux::Transfer(int channel, bool (*transfer)(void*), void* context) const {
  return m_shared->Transfer(channel, transfer, context);
}

}  // namespace zoven
