// The Linux i2c-dev transport: one device file per adapter, driven with
// I2C_RDWR where the adapter speaks plain I2C and with SMBus transfers where
// it does not (some SMBus-only controllers). Transfers without a register
// address are one I2C_RDWR message each, as the platform's HAL sends them; on
// SMBus they are the receive-byte and send-byte commands (one byte), or an
// I2C-block write (a longer write); SMBus has no longer plain read.

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <utility>

#include <standin/SysCalls.h>

#include "BusInternal.h"

namespace standin {
namespace {

class RealSysCalls final : public SysCalls {
 public:
  int Open(const char* path, int flags) override {
    const int fd = ::open(path, flags);
    return fd < 0 ? -errno : fd;
  }
  int Close(int fd) override { return ::close(fd) < 0 ? -errno : 0; }
  int Ioctl(int fd, unsigned long request, void* arg) override {  // NOLINT(runtime/int)
    const int result = ::ioctl(fd, request, arg);
    return result < 0 ? -errno : result;
  }
  int IoctlValue(int fd, unsigned long request,  // NOLINT(runtime/int)
                 unsigned long value) override {  // NOLINT(runtime/int)
    const int result = ::ioctl(fd, request, value);
    return result < 0 ? -errno : result;
  }
};

struct SysCallsState {
  std::mutex mutex;
  std::shared_ptr<SysCalls> real = std::make_shared<RealSysCalls>();
  std::shared_ptr<SysCalls> current = real;
};

SysCallsState& SysCallsSlot() {
  // Never destroyed, like the rest of the bus state.
  static SysCallsState* const state = new SysCallsState;
  return *state;
}

std::shared_ptr<SysCalls> CurrentSysCalls() {
  SysCallsState& state = SysCallsSlot();
  std::lock_guard<std::mutex> lock(state.mutex);
  return state.current;
}

// SMBus moves at most this many bytes per block transfer.
constexpr int kSmbusChunk = I2C_SMBUS_BLOCK_MAX;
constexpr int kMaxCommand = 0xFF;

class I2CDevTransport final : public I2CTransport {
 public:
  // A channel that came up: fd is open, funcs is the adapter's functionality.
  I2CDevTransport(Port port, int address, std::shared_ptr<SysCalls> calls, int fd,
                  unsigned long funcs)  // NOLINT(runtime/int)
      : m_port(port),
        m_address(static_cast<uint16_t>(address)),
        m_calls(std::move(calls)),
        m_fd(fd),
        m_funcs(funcs) {}

  // A channel that did not come up: every transfer fails with setupError.
  I2CDevTransport(Port port, int setupError)
      : m_port(port), m_address(0), m_fd(-1), m_funcs(0), m_setupError(setupError) {}

  ~I2CDevTransport() override {
    if (m_fd >= 0) {
      m_calls->Close(m_fd);
    }
  }

  I2CDevTransport(const I2CDevTransport&) = delete;
  I2CDevTransport& operator=(const I2CDevTransport&) = delete;

  bool Read(int registerAddress, int count, uint8_t* data) override {
    if (m_fd < 0) {
      return Finish(m_setupError);
    }
    if ((m_funcs & I2C_FUNC_I2C) != 0) {
      return Finish(ReadCombined(registerAddress, count, data));
    }
    if ((m_funcs & I2C_FUNC_SMBUS_READ_I2C_BLOCK) != 0) {
      return Finish(ReadSmbusBlocks(registerAddress, count, data));
    }
    return Finish(EOPNOTSUPP);
  }

  bool Write(int registerAddress, uint8_t data) override {
    if (m_fd < 0) {
      return Finish(m_setupError);
    }
    if ((m_funcs & I2C_FUNC_I2C) != 0) {
      return Finish(WriteMessage(registerAddress, data));
    }
    if ((m_funcs & I2C_FUNC_SMBUS_WRITE_BYTE_DATA) != 0) {
      return Finish(WriteSmbusByte(registerAddress, data));
    }
    return Finish(EOPNOTSUPP);
  }

  bool ReadBytes(int count, uint8_t* data) override {
    if (m_fd < 0) {
      return Finish(m_setupError);
    }
    if ((m_funcs & I2C_FUNC_I2C) != 0) {
      return Finish(OneMessage(I2C_M_RD, count, data));
    }
    if (count == 1 && (m_funcs & I2C_FUNC_SMBUS_READ_BYTE) != 0) {
      return Finish(ReceiveSmbusByte(data));
    }
    return Finish(EOPNOTSUPP);
  }

  bool WriteBytes(const uint8_t* data, int count) override {
    if (m_fd < 0) {
      return Finish(m_setupError);
    }
    if ((m_funcs & I2C_FUNC_I2C) != 0) {
      // The kernel only reads from a write message's buffer.
      return Finish(OneMessage(0, count, const_cast<uint8_t*>(data)));
    }
    if (count == 1 && (m_funcs & I2C_FUNC_SMBUS_WRITE_BYTE) != 0) {
      return Finish(SendSmbusByte(data[0]));
    }
    if (count > 1 && count - 1 <= kSmbusChunk &&
        (m_funcs & I2C_FUNC_SMBUS_WRITE_I2C_BLOCK) != 0) {
      return Finish(WriteSmbusBlock(data, count));
    }
    return Finish(EOPNOTSUPP);
  }

 private:
  // Records the outcome for tools and turns an errno into the channel's result.
  bool Finish(int error) {
    detail::SetLastTransferError(m_port, error);
    return error != 0;
  }

  // The results below are 0 or an errno.

  // One transaction: the register byte, a repeated start, then count bytes in.
  int ReadCombined(int registerAddress, int count, uint8_t* data) {
    uint8_t command = static_cast<uint8_t>(registerAddress);
    i2c_msg messages[2] = {
        {m_address, 0, 1, &command},
        {m_address, I2C_M_RD, static_cast<uint16_t>(count), data},
    };
    i2c_rdwr_ioctl_data transaction{messages, 2};
    const int result = m_calls->Ioctl(m_fd, I2C_RDWR, &transaction);
    if (result < 0) {
      return -result;
    }
    return result == 2 ? 0 : EIO;
  }

  int WriteMessage(int registerAddress, uint8_t data) {
    uint8_t bytes[2] = {static_cast<uint8_t>(registerAddress), data};
    i2c_msg message = {m_address, 0, 2, bytes};
    i2c_rdwr_ioctl_data transaction{&message, 1};
    const int result = m_calls->Ioctl(m_fd, I2C_RDWR, &transaction);
    if (result < 0) {
      return -result;
    }
    return result == 1 ? 0 : EIO;
  }

  // One read (I2C_M_RD) or write (0) message of count bytes, nothing before it.
  int OneMessage(uint16_t flags, int count, uint8_t* data) {
    i2c_msg message = {m_address, flags, static_cast<uint16_t>(count), data};
    i2c_rdwr_ioctl_data transaction{&message, 1};
    const int result = m_calls->Ioctl(m_fd, I2C_RDWR, &transaction);
    if (result < 0) {
      return -result;
    }
    return result == 1 ? 0 : EIO;
  }

  int ReceiveSmbusByte(uint8_t* data) {
    i2c_smbus_data value{};
    i2c_smbus_ioctl_data request{I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE, &value};
    const int result = m_calls->Ioctl(m_fd, I2C_SMBUS, &request);
    if (result < 0) {
      return -result;
    }
    *data = value.byte;
    return 0;
  }

  // Send byte carries its byte where other commands carry the command.
  int SendSmbusByte(uint8_t byte) {
    i2c_smbus_data unused{};
    i2c_smbus_ioctl_data request{I2C_SMBUS_WRITE, byte, I2C_SMBUS_BYTE, &unused};
    const int result = m_calls->Ioctl(m_fd, I2C_SMBUS, &request);
    return result < 0 ? -result : 0;
  }

  // The first byte goes as the command, the rest as the block: on the wire
  // the same single write message.
  int WriteSmbusBlock(const uint8_t* data, int count) {
    i2c_smbus_data block{};
    block.block[0] = static_cast<uint8_t>(count - 1);
    std::memcpy(&block.block[1], data + 1, static_cast<std::size_t>(count - 1));
    i2c_smbus_ioctl_data request{I2C_SMBUS_WRITE, data[0], I2C_SMBUS_I2C_BLOCK_DATA, &block};
    const int result = m_calls->Ioctl(m_fd, I2C_SMBUS, &request);
    return result < 0 ? -result : 0;
  }

  // I2C-block reads of at most 32 bytes, each addressed at its own first
  // register, since the device auto-increments within a transfer only.
  int ReadSmbusBlocks(int registerAddress, int count, uint8_t* data) {
    // Every chunk's first register must fit the 8-bit command; check before
    // any transfer so that a read that cannot finish does not start.
    const int lastChunkStart = registerAddress + (count - 1) / kSmbusChunk * kSmbusChunk;
    if (lastChunkStart > kMaxCommand) {
      return EINVAL;
    }
    for (int offset = 0; offset < count; offset += kSmbusChunk) {
      const int length = std::min(kSmbusChunk, count - offset);
      i2c_smbus_data block{};
      block.block[0] = static_cast<uint8_t>(length);
      i2c_smbus_ioctl_data request{I2C_SMBUS_READ, static_cast<uint8_t>(registerAddress + offset),
                                   I2C_SMBUS_I2C_BLOCK_DATA, &block};
      const int result = m_calls->Ioctl(m_fd, I2C_SMBUS, &request);
      if (result < 0) {
        return -result;
      }
      if (block.block[0] < length) {
        return EIO;  // a short block would leave bytes unread
      }
      std::memcpy(data + offset, &block.block[1], static_cast<std::size_t>(length));
    }
    return 0;
  }

  int WriteSmbusByte(int registerAddress, uint8_t data) {
    i2c_smbus_data value{};
    value.byte = data;
    i2c_smbus_ioctl_data request{I2C_SMBUS_WRITE, static_cast<uint8_t>(registerAddress),
                                 I2C_SMBUS_BYTE_DATA, &value};
    const int result = m_calls->Ioctl(m_fd, I2C_SMBUS, &request);
    return result < 0 ? -result : 0;
  }

  Port m_port;
  uint16_t m_address;
  std::shared_ptr<SysCalls> m_calls;
  int m_fd;
  unsigned long m_funcs;  // NOLINT(runtime/int)
  int m_setupError = 0;
};

std::unique_ptr<I2CTransport> FailedChannel(Port port, const std::string& path,
                                            int error) {
  detail::SetBusStatus(port, path, error);
  return std::make_unique<I2CDevTransport>(port, error);
}

}  // namespace

void SetSysCallsForTesting(std::shared_ptr<SysCalls> calls) {
  SysCallsState& state = SysCallsSlot();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.current = calls ? std::move(calls) : state.real;
}

namespace detail {

std::unique_ptr<I2CTransport> OpenI2CDev(Port port, int address,
                                         const std::string& path) {
  std::shared_ptr<SysCalls> calls = CurrentSysCalls();
  const int fd = calls->Open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    return FailedChannel(port, path, -fd);
  }
  unsigned long funcs = 0;  // NOLINT(runtime/int)
  int result = calls->Ioctl(fd, I2C_FUNCS, &funcs);
  if (result >= 0 && (funcs & I2C_FUNC_I2C) == 0) {
    // SMBus transfers carry no address of their own; bind the file to ours.
    constexpr unsigned long kSmbusFuncs =  // NOLINT(runtime/int)
        I2C_FUNC_SMBUS_READ_I2C_BLOCK | I2C_FUNC_SMBUS_WRITE_BYTE_DATA |
        I2C_FUNC_SMBUS_READ_BYTE | I2C_FUNC_SMBUS_WRITE_BYTE | I2C_FUNC_SMBUS_WRITE_I2C_BLOCK;
    result = (funcs & kSmbusFuncs) == 0
                 ? -EOPNOTSUPP
                 : calls->IoctlValue(fd, I2C_SLAVE, static_cast<unsigned long>(address));  // NOLINT
  }
  if (result < 0) {
    calls->Close(fd);
    return FailedChannel(port, path, -result);
  }
  detail::SetBusStatus(port, path, 0);
  return std::make_unique<I2CDevTransport>(port, address, std::move(calls), fd, funcs);
}

}  // namespace detail
}  // namespace standin
