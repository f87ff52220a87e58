#include <frc/I2C.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include <standin/Bus.h>

#include "BusInternal.h"

namespace standin {
namespace {

constexpr int kMaxRegisterAddress = 0xFF;
constexpr int kMaxDeviceAddress = 0x7F;  // 7-bit addressing
constexpr std::size_t kPortCount = 2;
// The robot controller wires its onboard port to adapter 2 and MXP to adapter 1.
constexpr std::array<const char*, kPortCount> kDefaultBusPaths = {"/dev/i2c-2", "/dev/i2c-1"};

bool IsValidPort(frc::I2C::Port port) {
  return port == frc::I2C::kOnboard || port == frc::I2C::kMXP;
}

std::size_t PortIndex(frc::I2C::Port port) { return static_cast<std::size_t>(port); }

struct ObserverEntry {
  int id;
  TransferObserver observer;
};
using ObserverList = std::vector<ObserverEntry>;

struct BusState {
  std::mutex mutex;
  std::map<std::pair<int, int>, std::shared_ptr<I2CDevice>> devices;
  std::array<std::string, kPortCount> paths{kDefaultBusPaths[0], kDefaultBusPaths[1]};
  std::array<BusStatus, kPortCount> statuses;
  std::array<std::atomic<int>, kPortCount> lastTransferErrors{};
  // Replaced, never changed in place: a transfer takes a reference to the
  // current list under the lock and calls it outside, without allocating.
  std::shared_ptr<const ObserverList> observers;
  std::atomic<bool> hasObservers{false};
  int nextObserverId = 1;
};

BusState& State() {
  // Never destroyed: channels in static objects may still transfer during exit.
  static BusState* const state = new BusState;
  return *state;
}

void NotifyTransfer(const Transfer& transfer) {
  BusState& state = State();
  if (!state.hasObservers.load(std::memory_order_acquire)) {
    return;
  }
  std::shared_ptr<const ObserverList> observers;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    observers = state.observers;
  }
  if (observers) {
    for (const ObserverEntry& entry : *observers) {
      entry.observer(transfer);
    }
  }
}

// Talks to a device model in this process.
class InProcessTransport final : public I2CTransport {
 public:
  explicit InProcessTransport(std::shared_ptr<I2CDevice> device) : m_device(std::move(device)) {}

  bool Read(int registerAddress, int count, uint8_t* data) override {
    return m_device->Read(registerAddress, count, data);
  }
  bool Write(int registerAddress, uint8_t data) override {
    return m_device->Write(registerAddress, data);
  }

 private:
  std::shared_ptr<I2CDevice> m_device;
};

// Null when nothing answers at (port, address): every transfer then fails.
std::unique_ptr<I2CTransport> OpenTransport(frc::I2C::Port port, int address) {
  if (!IsValidPort(port) || address < 0 || address > kMaxDeviceAddress) {
    return nullptr;
  }
  std::shared_ptr<I2CDevice> device;
  std::string path;
  {
    BusState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto found = state.devices.find({static_cast<int>(port), address});
    if (found != state.devices.end()) {
      device = found->second;
    }
    path = state.paths[PortIndex(port)];
  }
  if (device) {
    return std::make_unique<InProcessTransport>(std::move(device));
  }
#if defined(STANDIN_HAS_I2C_DEV)
  if (!path.empty()) {
    return detail::OpenI2CDev(port, address, path);
  }
#endif
  return nullptr;
}

std::string DescribeOpenError(int error) {
  // At open these mean the adapter itself is missing, not the device.
  if (error == ENXIO || error == ENODEV) {
    return "no such I2C adapter";
  }
  return DescribeBusError(error);
}

}  // namespace

void AttachDevice(frc::I2C::Port port, int address, std::shared_ptr<I2CDevice> device) {
  if (!device) {
    DetachDevice(port, address);
    return;
  }
  BusState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.devices[{static_cast<int>(port), address}] = std::move(device);
}

void DetachDevice(frc::I2C::Port port, int address) {
  std::shared_ptr<I2CDevice> detached;  // released outside the lock
  BusState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  const auto found = state.devices.find({static_cast<int>(port), address});
  if (found != state.devices.end()) {
    detached = std::move(found->second);
    state.devices.erase(found);
  }
}

int AddTransferObserver(TransferObserver observer) {
  BusState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  auto next = state.observers ? std::make_shared<ObserverList>(*state.observers)
                              : std::make_shared<ObserverList>();
  const int id = state.nextObserverId++;
  next->push_back({id, std::move(observer)});
  state.observers = std::move(next);
  state.hasObservers.store(true, std::memory_order_release);
  return id;
}

void RemoveTransferObserver(int id) {
  BusState& state = State();
  std::shared_ptr<const ObserverList> previous;  // released outside the lock
  std::lock_guard<std::mutex> lock(state.mutex);
  if (!state.observers) {
    return;
  }
  auto next = std::make_shared<ObserverList>();
  for (const ObserverEntry& entry : *state.observers) {
    if (entry.id != id) {
      next->push_back(entry);
    }
  }
  const bool empty = next->empty();
  previous = std::move(state.observers);
  if (!empty) {
    state.observers = std::move(next);
  }
  state.hasObservers.store(!empty, std::memory_order_release);
}

void SetBusDevicePath(frc::I2C::Port port, const std::string& path) {
  if (!IsValidPort(port)) {
    return;
  }
  BusState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.paths[PortIndex(port)] = path;
}

void ResetBusDevicePaths() {
  BusState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  for (std::size_t i = 0; i < kPortCount; ++i) {
    state.paths[i] = kDefaultBusPaths[i];
  }
}

std::string GetBusDevicePath(frc::I2C::Port port) {
  if (!IsValidPort(port)) {
    return {};
  }
  BusState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.paths[PortIndex(port)];
}

BusStatus GetBusStatus(frc::I2C::Port port) {
  if (!IsValidPort(port)) {
    return {};
  }
  BusState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  BusStatus status = state.statuses[PortIndex(port)];
  status.lastTransferError = state.lastTransferErrors[PortIndex(port)].load();
  return status;
}

std::string DescribeBusError(int error) {
  switch (error) {
    case 0:
      return "ok";
    case ENOENT:
      return "no such file";
    case EACCES:
    case EPERM:
      return "permission denied";
    case ENXIO:
    case ENODEV:
#if defined(EREMOTEIO)
    case EREMOTEIO:
#endif
      return "no device answering";
    case EIO:
      return "input/output error";
    case EBUSY:
      return "address in use by a kernel driver";
    case ETIMEDOUT:
      return "bus timed out";
    case EAGAIN:
      return "bus arbitration lost";
    case EOPNOTSUPP:
      return "adapter lacks the needed I2C functions";
    case ENOTTY:
      return "not an I2C adapter";
    default:
      return std::generic_category().message(error);
  }
}

namespace detail {

void SetBusStatus(frc::I2C::Port port, const std::string& path, int error) {
  if (!IsValidPort(port)) {
    return;
  }
  BusStatus status;
  status.path = path;
  status.attempted = true;
  status.error = error;
  status.message = error == 0 ? std::string() : DescribeOpenError(error);
  BusState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.statuses[PortIndex(port)] = std::move(status);
}

void SetLastTransferError(frc::I2C::Port port, int error) {
  if (IsValidPort(port)) {
    State().lastTransferErrors[PortIndex(port)].store(error, std::memory_order_relaxed);
  }
}

}  // namespace detail
}  // namespace standin

namespace frc {

I2C::I2C(Port port, int deviceAddress)
    : m_port(port),
      m_deviceAddress(deviceAddress),
      m_transport(standin::OpenTransport(port, deviceAddress)) {}

I2C::~I2C() = default;
I2C::I2C(I2C&&) noexcept = default;
I2C& I2C::operator=(I2C&&) noexcept = default;

bool I2C::Read(int registerAddress, int count, uint8_t* data) {
  if (count < 1 || count > standin::kMaxTransferBytes || data == nullptr ||
      registerAddress < 0 || registerAddress > standin::kMaxRegisterAddress) {
    return true;
  }
  const bool failed = !m_transport || m_transport->Read(registerAddress, count, data);
  standin::NotifyTransfer({m_port, m_deviceAddress, standin::TransferKind::kRead,
                           registerAddress, count, data, failed});
  return failed;
}

bool I2C::Write(int registerAddress, uint8_t data) {
  if (registerAddress < 0 || registerAddress > standin::kMaxRegisterAddress) {
    return true;
  }
  const bool failed = !m_transport || m_transport->Write(registerAddress, data);
  standin::NotifyTransfer({m_port, m_deviceAddress, standin::TransferKind::kWrite,
                           registerAddress, 1, &data, failed});
  return failed;
}

}  // namespace frc
