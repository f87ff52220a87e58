#include <array>
#include <atomic>
#include <cerrno>
#include <map>
#include <unordered_map>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include <standin/Bus.h>
#include "PlatformNames.h"

#include "BusInternal.h"
#include "ChannelInternal.h"

namespace standin {
namespace {

constexpr int kMaxRegisterAddress = 0xFF;
constexpr int kMaxDeviceAddress = 0x7F;  // 7-bit addressing
// Every port as an index into the bus state's arrays.
constexpr std::size_t kPortSlots = static_cast<std::size_t>(kPortCount);
static_assert(kPortSlots == 2, "the bus state lists two ports' paths");

std::size_t PortIndex(Port port) { return static_cast<std::size_t>(port); }

bool IsBusPort(int port) { return port >= 0 && port < standin::kPortCount; }

// A channel: the transport a platform I2C object chose when it was constructed.
struct Channel {
  int port;
  int address;
  std::shared_ptr<I2CTransport> transport;  // null: every transfer fails
};

struct ObserverEntry {
  int id;
  TransferObserver observer;
};
using ObserverList = std::vector<ObserverEntry>;

struct BusState {
  std::mutex mutex;
  std::map<std::pair<int, int>, std::shared_ptr<I2CDevice>> devices;
  std::array<std::string, kPortSlots> paths{kPorts[0].devicePath, kPorts[1].devicePath};
  std::array<BusStatus, kPortSlots> statuses;
  std::array<std::atomic<int>, kPortSlots> lastTransferErrors{};
  // Replaced, never changed in place: a transfer takes a reference to the
  // current list under the lock and calls it outside, without allocating.
  std::shared_ptr<const ObserverList> observers;
  std::atomic<bool> hasObservers{false};
  int nextObserverId = 1;
  // How many users have each port open (HAL_InitializeI2C less HAL_CloseI2C).
  std::array<int, kPortSlots> openCounts{};
  // The channels of live platform I2C objects, by object.
  std::unordered_map<const void*, Channel> channels;
  // The i2c-dev transports of the shared route, by (port, address); closed
  // when their port's last user closes it.
  std::map<std::pair<int, int>, std::shared_ptr<I2CTransport>> sharedTransports;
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
  bool ReadBytes(int count, uint8_t* data) override { return m_device->ReadBytes(count, data); }
  bool WriteBytes(const uint8_t* data, int count) override {
    return m_device->WriteBytes(data, count);
  }

 private:
  std::shared_ptr<I2CDevice> m_device;
};

// Null when nothing answers at (port, address): every transfer then fails.
std::unique_ptr<I2CTransport> OpenTransport(Port port, int address) {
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

// The transport of the shared route for (port, address): the device attached
// there now, else the port's i2c-dev file while the port is open (opened at
// the first transfer, kept until the port's last user closes it). Null when
// nothing answers.
std::shared_ptr<I2CTransport> SharedTransport(int port, int address) {
  if (!IsBusPort(port)) {
    return nullptr;
  }
  const auto busPort = static_cast<Port>(port);
  BusState& state = State();
  std::string path;
  {
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto device = state.devices.find({port, address});
    if (device != state.devices.end()) {
      return std::make_shared<InProcessTransport>(device->second);
    }
    if (state.openCounts[PortIndex(busPort)] == 0) {
      return nullptr;
    }
    const auto open = state.sharedTransports.find({port, address});
    if (open != state.sharedTransports.end()) {
      return open->second;
    }
    path = state.paths[PortIndex(busPort)];
  }
  if (path.empty() || address < 0 || address > kMaxDeviceAddress) {
    return nullptr;
  }
  std::shared_ptr<I2CTransport> opened = OpenTransport(busPort, address);
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.openCounts[PortIndex(busPort)] == 0) {
    return opened;  // closed meanwhile: used for this transfer only
  }
  // Another thread may have opened one meanwhile; keep the first.
  return state.sharedTransports.emplace(std::make_pair(port, address), std::move(opened))
      .first->second;
}

// The transport for a transfer by owner (a platform I2C object, or null for the
// C calls): the owner's own channel when it is still on (port, address), else
// the shared route.
std::shared_ptr<I2CTransport> TransportFor(const void* owner, int port, int address) {
  if (owner != nullptr) {
    BusState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    const auto found = state.channels.find(owner);
    if (found != state.channels.end() && found->second.port == port &&
        found->second.address == address) {
      return found->second.transport;
    }
  }
  return SharedTransport(port, address);
}


// One register read through the transport for owner; true when it failed.
bool RegisterRead(const void* owner, int port, int address, int registerAddress, int count,
                  uint8_t* data) {
  if (count < 1 || count > kMaxTransferBytes || data == nullptr || registerAddress < 0 ||
      registerAddress > kMaxRegisterAddress) {
    return true;
  }
  const std::shared_ptr<I2CTransport> transport = TransportFor(owner, port, address);
  const bool failed = !transport || transport->Read(registerAddress, count, data);
  if (IsBusPort(port)) {
    NotifyTransfer({static_cast<Port>(port), address, TransferKind::kRead,
                    registerAddress, count, data, failed});
  }
  return failed;
}

// One register write through the transport for owner; true when it failed.
bool RegisterWrite(const void* owner, int port, int address, int registerAddress, uint8_t data) {
  if (registerAddress < 0 || registerAddress > kMaxRegisterAddress) {
    return true;
  }
  const std::shared_ptr<I2CTransport> transport = TransportFor(owner, port, address);
  const bool failed = !transport || transport->Write(registerAddress, data);
  if (IsBusPort(port)) {
    NotifyTransfer({static_cast<Port>(port), address, TransferKind::kWrite,
                    registerAddress, 1, &data, failed});
  }
  return failed;
}

// A read of count bytes with no register address through the transport for
// owner; true when it failed.
bool PlainRead(const void* owner, int port, int address, int count, uint8_t* data) {
  if (count < 1 || count > kMaxTransferBytes || data == nullptr) {
    return true;
  }
  const std::shared_ptr<I2CTransport> transport = TransportFor(owner, port, address);
  const bool failed = !transport || transport->ReadBytes(count, data);
  if (IsBusPort(port)) {
    NotifyTransfer({static_cast<Port>(port), address, TransferKind::kRead, kNoRegister, count,
                    data, failed});
  }
  return failed;
}

// A write of count bytes as one message through the transport for owner; true
// when it failed. Two bytes are a register and its value, so they take the
// register write: the wire cannot tell them apart, and devices see Write.
bool PlainWrite(const void* owner, int port, int address, const uint8_t* data, int count) {
  if (count < 1 || count > kMaxTransferBytes || data == nullptr) {
    return true;
  }
  if (count == 2) {
    return RegisterWrite(owner, port, address, data[0], data[1]);
  }
  const std::shared_ptr<I2CTransport> transport = TransportFor(owner, port, address);
  const bool failed = !transport || transport->WriteBytes(data, count);
  if (IsBusPort(port)) {
    NotifyTransfer({static_cast<Port>(port), address, TransferKind::kWrite, kNoRegister, count,
                    data, failed});
  }
  return failed;
}

// One transaction in the shapes the stand-in carries: a register read (1 byte
// out, then in), a read alone, a write alone. True when it failed; other
// shapes (a quick command with no data, several bytes out then a read) fail
// without a transfer.
bool Transaction(const void* owner, int port, int address, const uint8_t* dataToSend,
                 int sendSize, uint8_t* dataReceived, int receiveSize) {
  if (sendSize == 1 && receiveSize >= 1 && dataToSend != nullptr) {
    return RegisterRead(owner, port, address, dataToSend[0], receiveSize, dataReceived);
  }
  if (sendSize == 0 && receiveSize >= 1) {
    return PlainRead(owner, port, address, receiveSize, dataReceived);
  }
  if (sendSize >= 1 && receiveSize == 0) {
    return PlainWrite(owner, port, address, dataToSend, sendSize);
  }
  return true;
}

}  // namespace

bool I2CDevice::ReadBytes(int, uint8_t*) { return true; }

bool I2CDevice::WriteBytes(const uint8_t*, int) { return true; }

void AttachDevice(Port port, int address, std::shared_ptr<I2CDevice> device) {
  if (!device) {
    DetachDevice(port, address);
    return;
  }
  BusState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.devices[{static_cast<int>(port), address}] = std::move(device);
}

void DetachDevice(Port port, int address) {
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

void SetBusDevicePath(Port port, const std::string& path) {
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
  for (std::size_t i = 0; i < kPortSlots; ++i) {
    state.paths[i] = kPorts[i].devicePath;
  }
}

std::string GetBusDevicePath(Port port) {
  if (!IsValidPort(port)) {
    return {};
  }
  BusState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.paths[PortIndex(port)];
}

BusStatus GetBusStatus(Port port) {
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

void SetBusStatus(Port port, const std::string& path, int error) {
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

void SetLastTransferError(Port port, int error) {
  if (IsValidPort(port)) {
    State().lastTransferErrors[PortIndex(port)].store(error, std::memory_order_relaxed);
  }
}

void OpenChannel(const void* owner, int port, int address) {
  std::shared_ptr<I2CTransport> transport;
  if (IsBusPort(port)) {
    transport = OpenTransport(static_cast<Port>(port), address);
  }
  std::shared_ptr<I2CTransport> replaced;  // released outside the lock
  BusState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  Channel& channel = state.channels[owner];
  replaced = std::move(channel.transport);
  channel = Channel{port, address, std::move(transport)};
}

void CloseChannel(const void* owner) {
  std::shared_ptr<I2CTransport> closed;  // released outside the lock
  BusState& state = State();
  std::lock_guard<std::mutex> lock(state.mutex);
  const auto found = state.channels.find(owner);
  if (found != state.channels.end()) {
    closed = std::move(found->second.transport);
    state.channels.erase(found);
  }
}

bool ChannelRead(const void* owner, int port, int address, int registerAddress, int count,
                 uint8_t* data) {
  return RegisterRead(owner, port, address, registerAddress, count, data);
}

bool ChannelWrite(const void* owner, int port, int address, int registerAddress, uint8_t data) {
  return RegisterWrite(owner, port, address, registerAddress, data);
}

bool ChannelReadBytes(const void* owner, int port, int address, int count, uint8_t* data) {
  return PlainRead(owner, port, address, count, data);
}

bool ChannelWriteBytes(const void* owner, int port, int address, const uint8_t* data,
                       int count) {
  return PlainWrite(owner, port, address, data, count);
}

bool ChannelTransaction(const void* owner, int port, int address, const uint8_t* dataToSend,
                        int sendSize, uint8_t* dataReceived, int receiveSize) {
  return Transaction(owner, port, address, dataToSend, sendSize, dataReceived, receiveSize);
}

}  // namespace detail
}  // namespace standin

namespace {
// A C call's result: the stand-in's transports report success or failure only.
int32_t Result(bool failed) { return failed ? -1 : 0; }
}  // namespace

extern "C" {

void HAL_InitializeI2C(HAL_I2CPort port, int32_t* status) {
  if (!standin::IsBusPort(port)) {
    if (status != nullptr) {
      *status = standin::detail::kParameterOutOfRange;
    }
    return;
  }
  if (status != nullptr) {
    *status = 0;
  }
  standin::BusState& state = standin::State();
  std::lock_guard<std::mutex> lock(state.mutex);
  ++state.openCounts[static_cast<std::size_t>(port)];
}

int32_t HAL_TransactionI2C(HAL_I2CPort port, int32_t deviceAddress, const uint8_t* dataToSend,
                           int32_t sendSize, uint8_t* dataReceived, int32_t receiveSize) {
  return Result(standin::Transaction(nullptr, port, deviceAddress, dataToSend, sendSize,
                                     dataReceived, receiveSize));
}

int32_t HAL_WriteI2C(HAL_I2CPort port, int32_t deviceAddress, const uint8_t* dataToSend,
                     int32_t sendSize) {
  return Result(standin::PlainWrite(nullptr, port, deviceAddress, dataToSend, sendSize));
}

int32_t HAL_ReadI2C(HAL_I2CPort port, int32_t deviceAddress, uint8_t* buffer, int32_t count) {
  return Result(standin::PlainRead(nullptr, port, deviceAddress, count, buffer));
}

void HAL_CloseI2C(HAL_I2CPort port) {
  if (!standin::IsBusPort(port)) {
    return;
  }
  std::vector<std::shared_ptr<standin::I2CTransport>> closed;  // released outside the lock
  standin::BusState& state = standin::State();
  std::lock_guard<std::mutex> lock(state.mutex);
  int& count = state.openCounts[static_cast<std::size_t>(port)];
  if (count == 0) {
    return;  // more closes than opens: nothing to release
  }
  if (--count == 0) {
    // Channels still open on the port belong to objects that closed it
    // through their port handle alone (the platform's I2C from 2025 has no destructor).
    for (auto it = state.channels.begin(); it != state.channels.end();) {
      if (it->second.port == port) {
        closed.push_back(std::move(it->second.transport));
        it = state.channels.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = state.sharedTransports.begin(); it != state.sharedTransports.end();) {
      if (it->first.first == port) {
        closed.push_back(std::move(it->second));
        it = state.sharedTransports.erase(it);
      } else {
        ++it;
      }
    }
  }
}

}  // extern "C"
