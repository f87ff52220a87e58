#pragma once

// The system calls behind the Linux i2c-dev transport, as a seam: tests
// install their own to drive every path (capabilities, errno values, the
// exact messages sent) without a kernel. Linux only.

#if defined(__linux__)

#include <memory>

namespace standin {

/// open, close and ioctl as the i2c-dev transport uses them. Each returns
/// what the system call returns on success and -errno on failure, so an
/// implementation never has to touch errno.
class SysCalls {
 public:
  virtual ~SysCalls() = default;
  /// open(path, flags): a file descriptor, or -errno.
  virtual int Open(const char* path, int flags) = 0;
  /// close(fd): 0, or -errno.
  virtual int Close(int fd) = 0;
  /// ioctl(fd, request, arg) for requests that take a pointer: >= 0, or -errno.
  virtual int Ioctl(int fd, unsigned long request, void* arg) = 0;  // NOLINT(runtime/int)
  /// ioctl(fd, request, value) for requests that take a value (I2C_SLAVE).
  virtual int IoctlValue(int fd, unsigned long request,  // NOLINT(runtime/int)
                         unsigned long value) = 0;        // NOLINT(runtime/int)
};

/// Use calls for i2c-dev channels opened from now on; null restores the real
/// system calls. A channel keeps the calls it was opened with (and keeps them
/// alive) until it is destroyed, so its close goes where its open went.
void SetSysCallsForTesting(std::shared_ptr<SysCalls> calls);

}  // namespace standin

#endif  // __linux__
