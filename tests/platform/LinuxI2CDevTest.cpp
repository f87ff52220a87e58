// The i2c-dev transport driven through the system-call seam: what goes to
// the kernel, and what each kernel answer does to the channel.

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <frc/I2C.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <hal/I2C.h>
#include <standin/Bus.h>
#include <standin/SysCalls.h>
#include "../SeasonPorts.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Seven-bit address, the same as in the in-process tests.
constexpr int kAddress = 0x52;
// The descriptor every successful `Open` returns; `Ioctl` and `IoctlValue` check each call uses
// it.
constexpr int kFd = 7;
// `SetUp` points `kMXP` at this path, so opening an `kMXP` channel calls `Open` with it.
constexpr const char* kPath = "/dev/i2c-test";
// An adapter that takes raw I2C messages. With these bits the channel is expected to use
// `I2C_RDWR` and never `I2C_SLAVE` or `I2C_SMBUS`.
constexpr unsigned long kPlainI2C = I2C_FUNC_I2C | I2C_FUNC_SMBUS_EMUL;  // NOLINT(runtime/int)
// An adapter limited to two SMBus commands: I2C-block reads and byte-data writes. The channel is
// expected to set the slave address once at open and use `I2C_SMBUS`.
constexpr unsigned long kSmbusOnly =                                      // NOLINT(runtime/int)
    I2C_FUNC_SMBUS_READ_I2C_BLOCK | I2C_FUNC_SMBUS_WRITE_BYTE_DATA;

// What the fake chip answers an SMBus receive-byte with.
constexpr uint8_t kReceivedByte = 0x6D;

// What the fake chip holds at a register: distinct per register.
uint8_t Pattern(int reg) { return static_cast<uint8_t>(reg * 7 + 3); }

// Copy of one `i2c_msg`, taken when the ioctl is made and before read buffers are filled.
struct MessageRecord {
  uint16_t addr;
  uint16_t flags;
  uint16_t len;
  std::vector<uint8_t> written;  // the bytes sent (empty for a read message)
  bool operator==(const MessageRecord& o) const {
    return addr == o.addr && flags == o.flags && len == o.len && written == o.written;
  }
};

// `firstByte` is taken from `block[0]` before the fake fills the block, so for a block read it is
// the length that was asked for.
struct SmbusRecord {
  uint8_t readWrite;
  uint8_t command;
  uint32_t size;
  uint8_t firstByte;  // block length requested for a read, the byte for a write
  bool operator==(const SmbusRecord& o) const {
    return readWrite == o.readWrite && command == o.command && size == o.size &&
           firstByte == o.firstByte;
  }
};

// A kernel with one adapter: an i2c-dev file answering like a chip whose
// registers hold Pattern(reg) and auto-increment.
class FakeKernel : public standin::SysCalls {
 public:
  // A nonzero value is returned negated, matching the seam's negative-errno convention for
  // failures.
  int openError = 0;
  int funcsError = 0;
  int slaveError = 0;
  unsigned long funcs = kPlainI2C;  // NOLINT(runtime/int)
  // Keyed by the shared `transfers` counter, which both `I2C_RDWR` and `I2C_SMBUS` calls advance.
  // `I2C_FUNCS` and `I2C_SLAVE` do not advance it.
  std::map<int, int> transferErrors;  // transfer number (from 0) -> errno
  // `Rdwr` returns the message count minus this value; the kernel's `I2C_RDWR` returns the number
  // of messages it performed.
  int shortenRdwrBy = 0;              // answer I2C_RDWR with fewer messages done
  // Keyed by the block's index in `smbus`, which restarts when a test clears that vector, not by
  // `transfers`.
  std::map<int, int> shortBlocks;     // SMBus transfer number (from 0) -> bytes it brings

  std::vector<std::string> opened;
  std::vector<int> openFlags;
  std::vector<int> closed;
  std::vector<unsigned long> slaveAddresses;  // NOLINT(runtime/int)
  std::vector<std::vector<MessageRecord>> rdwr;
  std::vector<SmbusRecord> smbus;
  int transfers = 0;

  // Records the path and flags even when it fails, so tests can check what was attempted.
  int Open(const char* path, int flags) override {
    opened.emplace_back(path);
    openFlags.push_back(flags);
    return openError != 0 ? -openError : kFd;
  }

  int Close(int fd) override {
    closed.push_back(fd);
    return 0;
  }

  int Ioctl(int fd, unsigned long request, void* arg) override {  // NOLINT(runtime/int)
    EXPECT_EQ(fd, kFd);
    switch (request) {
      // Reports the adapter's function bits (`funcs`), or fails with `funcsError` so setup never
      // learns them.
      case I2C_FUNCS:
        if (funcsError != 0) {
          return -funcsError;
        }
        *static_cast<unsigned long*>(arg) = funcs;  // NOLINT(runtime/int)
        return 0;
      case I2C_RDWR:
        return Rdwr(*static_cast<i2c_rdwr_ioctl_data*>(arg));
      case I2C_SMBUS:
        return Smbus(*static_cast<i2c_smbus_ioctl_data*>(arg));
      default:
        // Any other request fails the test and answers `-ENOTTY`, the kernel's reply to an ioctl a
        // file does not support.
        ADD_FAILURE() << "unexpected ioctl " << request;
        return -ENOTTY;
    }
  }

  // Only `I2C_SLAVE` is expected here; each requested address is recorded.
  int IoctlValue(int fd, unsigned long request,  // NOLINT(runtime/int)
                 unsigned long value) override {  // NOLINT(runtime/int)
    EXPECT_EQ(fd, kFd);
    EXPECT_EQ(request, static_cast<unsigned long>(I2C_SLAVE));  // NOLINT(runtime/int)
    slaveAddresses.push_back(value);
    return slaveError != 0 ? -slaveError : 0;
  }

 private:
  // Post-increments, so every transfer uses up one number whether or not an error is set. Keys {0,
  // 2} therefore fail the first and third transfers.
  int NextTransferError() {
    const auto found = transferErrors.find(transfers++);
    return found == transferErrors.end() ? 0 : found->second;
  }

  int Rdwr(const i2c_rdwr_ioctl_data& data) {
    std::vector<MessageRecord> messages;
    for (uint32_t i = 0; i < data.nmsgs; ++i) {
      const i2c_msg& m = data.msgs[i];
      const bool read = (m.flags & I2C_M_RD) != 0;
      messages.push_back({m.addr, m.flags, m.len,
                          read ? std::vector<uint8_t>() : std::vector<uint8_t>(m.buf, m.buf + m.len)});
    }
    // The messages are recorded before the injected error is applied, so a failed transfer is
    // still visible to the test.
    rdwr.push_back(messages);
    if (const int error = NextTransferError(); error != 0) {
      return -error;
    }
    // A write message sets the register to its first byte, and a later read message fills
    // Pattern(reg + k). For example, writing {0x0A} then reading 3 gives 0x49, 0x50, 0x57. With no
    // write first, `reg` stays 0.
    int reg = 0;
    for (uint32_t i = 0; i < data.nmsgs; ++i) {
      const i2c_msg& m = data.msgs[i];
      if ((m.flags & I2C_M_RD) != 0) {
        for (int k = 0; k < m.len; ++k) {
          m.buf[k] = Pattern(reg + k);
        }
      } else {
        reg = m.buf[0];
      }
    }
    return static_cast<int>(data.nmsgs) - shortenRdwrBy;
  }

  int Smbus(const i2c_smbus_ioctl_data& data) {
    // `block[0]` is read for every command, including a send-byte.
    smbus.push_back({data.read_write, data.command, data.size, data.data->block[0]});
    if (const int error = NextTransferError(); error != 0) {
      return -error;
    }
    // For an I2C-block read, `block[0]` carries the requested length in and the delivered length
    // out. A `shortBlocks` entry replaces it with fewer bytes before the block is filled from the
    // command register onward.
    if (data.read_write == I2C_SMBUS_READ && data.size == I2C_SMBUS_I2C_BLOCK_DATA) {
      const auto shortBlock = shortBlocks.find(static_cast<int>(smbus.size()) - 1);
      if (shortBlock != shortBlocks.end()) {
        data.data->block[0] = static_cast<uint8_t>(shortBlock->second);
      }
      for (int k = 0; k < data.data->block[0]; ++k) {
        data.data->block[1 + k] = Pattern(data.command + k);
      }
    }
    // Receive-byte gets the fixed `kReceivedByte`, since it has no register.
    if (data.read_write == I2C_SMBUS_READ && data.size == I2C_SMBUS_BYTE) {
      data.data->byte = kReceivedByte;
    }
    return 0;
  }
};

class LinuxI2CDevTest : public ::testing::Test {
 protected:
  // The fake replaces the system calls for the whole test. Only `kMXP` is redirected; `kOnboard`
  // keeps its default path unless a test changes it.
  void SetUp() override {
    m_kernel = std::make_shared<FakeKernel>();
    standin::SetSysCallsForTesting(m_kernel);
    standin::SetBusDevicePath(frc::I2C::kMXP, kPath);
  }
  void TearDown() override {
    standin::SetSysCallsForTesting(nullptr);
    standin::ResetBusDevicePaths();
  }

  // Mirrors the fake's auto-increment: the bytes a read of `count` from `reg` should return.
  static std::vector<uint8_t> Expected(int reg, int count) {
    std::vector<uint8_t> bytes;
    for (int k = 0; k < count; ++k) {
      bytes.push_back(Pattern(reg + k));
    }
    return bytes;
  }

  std::shared_ptr<FakeKernel> m_kernel;
};

TEST_F(LinuxI2CDevTest, PortsOpenTheControllersAdaptersUnlessPointedElsewhere) {
  // Undoes `SetUp`'s redirect, so the first two channels open each port's default file from
  // `SeasonPorts.h`. Only then is `kOnboard` pointed elsewhere.
  standin::ResetBusDevicePaths();
  { frc::I2C onboard(frc::I2C::kOnboard, kAddress); }
  { frc::I2C mxp(frc::I2C::kMXP, kAddress); }
  standin::SetBusDevicePath(frc::I2C::kOnboard, "/dev/i2c-1");
  { frc::I2C board(frc::I2C::kOnboard, kAddress); }
  EXPECT_THAT(m_kernel->opened, ElementsAre(zoven::test::kFirstPortFile, zoven::test::kSecondPortFile,
                                            "/dev/i2c-1"));
  for (const int flags : m_kernel->openFlags) {
    EXPECT_EQ(flags, O_RDWR | O_CLOEXEC);
  }
  // Each channel is scoped to its braces, so its file is closed at the closing brace: three opens,
  // three closes.
  EXPECT_THAT(m_kernel->closed, ElementsAre(kFd, kFd, kFd)) << "each channel closes its file";
  // The bus status records the last setup attempt for the port: the path it tried and the errno, 0
  // here.
  const standin::BusStatus status = standin::GetBusStatus(frc::I2C::kOnboard);
  EXPECT_TRUE(status.attempted);
  EXPECT_EQ(status.path, "/dev/i2c-1");
  EXPECT_EQ(status.error, 0);
}

TEST_F(LinuxI2CDevTest, PlainI2CReadIsOneCombinedTransaction) {
  frc::I2C channel(frc::I2C::kMXP, kAddress);
  // 33 and `kMaxTransferBytes` are past SMBus's 32-byte block, yet a plain adapter still takes
  // each read as one combined write-then-read `I2C_RDWR`.
  for (const int count : {1, 12, 33, standin::kMaxTransferBytes}) {
    SCOPED_TRACE(count);
    m_kernel->rdwr.clear();
    std::vector<uint8_t> buffer(static_cast<std::size_t>(count));
    ASSERT_FALSE(channel.Read(0x0A, count, buffer.data()));
    EXPECT_EQ(buffer, Expected(0x0A, count));
    ASSERT_EQ(m_kernel->rdwr.size(), 1U);
    EXPECT_THAT(m_kernel->rdwr[0],
                ElementsAre(MessageRecord{kAddress, 0, 1, {0x0A}},
                            MessageRecord{kAddress, I2C_M_RD, static_cast<uint16_t>(count), {}}));
  }
  EXPECT_THAT(m_kernel->slaveAddresses, IsEmpty()) << "messages carry the address";
  EXPECT_THAT(m_kernel->smbus, IsEmpty());
}

TEST_F(LinuxI2CDevTest, PlainI2CWriteIsOneTwoByteMessage) {
  frc::I2C channel(frc::I2C::kMXP, kAddress);
  ASSERT_FALSE(channel.Write(0x04, 0x9C));
  ASSERT_EQ(m_kernel->rdwr.size(), 1U);
  EXPECT_THAT(m_kernel->rdwr[0], ElementsAre(MessageRecord{kAddress, 0, 2, {0x04, 0x9C}}));
}

// Blocks start at 0x10, 0x10 + 32 = 0x30 and 0x30 + 32 = 0x50; the last carries 70 − 64 = 6 bytes.
TEST_F(LinuxI2CDevTest, SmbusAdapterReadsInBlocksOfAtMost32Bytes) {
  m_kernel->funcs = kSmbusOnly;
  frc::I2C channel(frc::I2C::kMXP, kAddress);
  // SMBus calls carry no address, so it is set once with `I2C_SLAVE` when the channel opens.
  EXPECT_THAT(m_kernel->slaveAddresses, ElementsAre(kAddress));

  std::vector<uint8_t> buffer(70);
  ASSERT_FALSE(channel.Read(0x10, 70, buffer.data()));
  EXPECT_EQ(buffer, Expected(0x10, 70));
  EXPECT_THAT(m_kernel->smbus,
              ElementsAre(SmbusRecord{I2C_SMBUS_READ, 0x10, I2C_SMBUS_I2C_BLOCK_DATA, 32},
                          SmbusRecord{I2C_SMBUS_READ, 0x30, I2C_SMBUS_I2C_BLOCK_DATA, 32},
                          SmbusRecord{I2C_SMBUS_READ, 0x50, I2C_SMBUS_I2C_BLOCK_DATA, 6}));

  m_kernel->smbus.clear();
  std::array<uint8_t, 32> exact{};
  ASSERT_FALSE(channel.Read(0x00, 32, exact.data()));
  EXPECT_THAT(m_kernel->smbus,
              ElementsAre(SmbusRecord{I2C_SMBUS_READ, 0x00, I2C_SMBUS_I2C_BLOCK_DATA, 32}));
  EXPECT_THAT(m_kernel->rdwr, IsEmpty());
}

TEST_F(LinuxI2CDevTest, SmbusAdapterWritesByteData) {
  m_kernel->funcs = kSmbusOnly;
  frc::I2C channel(frc::I2C::kMXP, kAddress);
  ASSERT_FALSE(channel.Write(0x01, 0x76));
  EXPECT_THAT(m_kernel->smbus,
              ElementsAre(SmbusRecord{I2C_SMBUS_WRITE, 0x01, I2C_SMBUS_BYTE_DATA, 0x76}));
}

// The SMBus command byte holds one register, 0..255. Reading 40 from 0xF0 would need a second
// block at 0xF0 + 32 = 0x110, so the whole read is refused before any block is requested.
TEST_F(LinuxI2CDevTest, SmbusReadWhoseBlocksWouldPassRegister255FailsBeforeStarting) {
  m_kernel->funcs = kSmbusOnly;
  frc::I2C channel(frc::I2C::kMXP, kAddress);
  std::array<uint8_t, 40> buffer{};
  EXPECT_TRUE(channel.Read(0xF0, 40, buffer.data()));  // second block would start at 0x110
  EXPECT_THAT(m_kernel->smbus, IsEmpty());
  // 16 bytes from 0xF0 fit one block ending at 0xFF.
  EXPECT_FALSE(channel.Read(0xF0, 16, buffer.data())) << "one block may run to the end";
}

struct CapabilityCase {
  const char* name;
  unsigned long funcs;  // NOLINT(runtime/int)
  bool readFails;
  bool writeFails;
  int openError;  // kept in the bus status
};

TEST_F(LinuxI2CDevTest, MissingCapabilitiesFailOnlyWhatTheyAreNeededFor) {
  // An adapter with neither usable read nor write fails setup with `EOPNOTSUPP`. One with only one
  // of the two opens cleanly and fails only the missing direction, at transfer time.
  constexpr CapabilityCase kCases[] = {
      {"nothing usable", I2C_FUNC_SMBUS_QUICK, true, true, EOPNOTSUPP},
      {"no block read", I2C_FUNC_SMBUS_WRITE_BYTE_DATA, true, false, 0},
      {"no byte write", I2C_FUNC_SMBUS_READ_I2C_BLOCK, false, true, 0},
  };
  for (const CapabilityCase& c : kCases) {
    SCOPED_TRACE(c.name);
    m_kernel->funcs = c.funcs;
    m_kernel->closed.clear();
    {
      frc::I2C channel(frc::I2C::kMXP, kAddress);
      EXPECT_EQ(standin::GetBusStatus(frc::I2C::kMXP).error, c.openError);
      std::array<uint8_t, 4> buffer{};
      EXPECT_EQ(channel.Read(0x06, 4, buffer.data()), c.readFails);
      EXPECT_EQ(channel.Write(0x00, 0x01), c.writeFails);
    }
    // The file is closed exactly once per case: at failed setup in the first case, at the end of
    // the scope in the others.
    EXPECT_THAT(m_kernel->closed, ElementsAre(kFd)) << "closed once, failed or not";
  }
}

// Transfers with no register address (a multiplexer's control byte): one
// message each on a plain I2C adapter, as the platform's HAL sends them.
TEST_F(LinuxI2CDevTest, PlainI2CBulkWritesAndReadsAreOneMessageEach) {
  // A plain adapter is expected to send each bulk write or plain read as a single `I2C_RDWR`
  // message. A plain read has no register write before it, so the fake answers from register 0:
  // Pattern(0), Pattern(1) = 3, 10.
  frc::I2C channel(frc::I2C::kMXP, kAddress);
  uint8_t mask = 0x04;
  ASSERT_FALSE(channel.WriteBulk(&mask, 1));
  uint8_t three[3] = {0x01, 0x02, 0x03};
  ASSERT_FALSE(channel.WriteBulk(three, 3));
  std::array<uint8_t, 2> read{};
  ASSERT_FALSE(channel.ReadOnly(2, read.data()));
  EXPECT_EQ(read, (std::array<uint8_t, 2>{Pattern(0), Pattern(1)}));
  EXPECT_THAT(m_kernel->rdwr,
              ElementsAre(ElementsAre(MessageRecord{kAddress, 0, 1, {0x04}}),
                          ElementsAre(MessageRecord{kAddress, 0, 3, {0x01, 0x02, 0x03}}),
                          ElementsAre(MessageRecord{kAddress, I2C_M_RD, 2, {}})));
  EXPECT_THAT(m_kernel->smbus, IsEmpty());

  // Three transfers (numbers 0 to 2) have run, so number 3 is the next read. `ENXIO` is then what
  // the bus status keeps as the last transfer error.
  m_kernel->transferErrors[3] = ENXIO;
  EXPECT_TRUE(channel.ReadOnly(1, read.data())) << "no device answering";
  EXPECT_EQ(standin::GetBusStatus(frc::I2C::kMXP).lastTransferError, ENXIO);
}

// On SMBus, a byte alone is the send-byte and receive-byte commands, a longer
// write an I2C-block write (command byte first); a longer plain read has no
// SMBus form and fails without a transfer.
struct SmbusPlainCase {
  // `sent` lists the SMBus calls expected in order; an empty list means the failures never reached
  // the kernel.
  const char* name;
  unsigned long funcs;  // NOLINT(runtime/int)
  std::vector<uint8_t> write;
  int readCount;
  bool writeFails;
  bool readFails;
  std::vector<SmbusRecord> sent;
};

TEST_F(LinuxI2CDevTest, SmbusAdapterCarriesPlainBytesWhereSmbusHasAForm) {
  constexpr unsigned long kBytes =  // NOLINT(runtime/int)
      I2C_FUNC_SMBUS_READ_BYTE | I2C_FUNC_SMBUS_WRITE_BYTE;
  // In the I2C-block row, the first of the three bytes (0x10) becomes the command and the block
  // carries the other 2. A 2-byte plain read has no SMBus form, so it fails in every row.
  const SmbusPlainCase kCases[] = {
      {"one byte each way", kSmbusOnly | kBytes, {0x04}, 1, false, false,
       {{I2C_SMBUS_WRITE, 0x04, I2C_SMBUS_BYTE, 0}, {I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE, 0}}},
      {"an adapter with the byte commands only", kBytes, {0x80}, 1, false, false,
       {{I2C_SMBUS_WRITE, 0x80, I2C_SMBUS_BYTE, 0}, {I2C_SMBUS_READ, 0, I2C_SMBUS_BYTE, 0}}},
      {"no byte commands", kSmbusOnly, {0x04}, 1, true, true, {}},
      {"a longer write as an I2C block", kSmbusOnly | I2C_FUNC_SMBUS_WRITE_I2C_BLOCK,
       {0x10, 0x20, 0x30}, 2, false, true,
       {{I2C_SMBUS_WRITE, 0x10, I2C_SMBUS_I2C_BLOCK_DATA, 2}}},
      {"a longer write without I2C-block writes", kSmbusOnly | kBytes, {0x10, 0x20, 0x30}, 2,
       true, true, {}},
  };
  for (const SmbusPlainCase& c : kCases) {
    SCOPED_TRACE(c.name);
    m_kernel->funcs = c.funcs;
    m_kernel->smbus.clear();
    frc::I2C channel(frc::I2C::kMXP, kAddress);
    // Each row's adapter has at least one usable function, so setup succeeds and failures only
    // come at transfer time.
    EXPECT_EQ(standin::GetBusStatus(frc::I2C::kMXP).error, 0);
    std::vector<uint8_t> write = c.write;
    EXPECT_EQ(channel.WriteBulk(write.data(), static_cast<int>(write.size())), c.writeFails);
    std::vector<uint8_t> read(static_cast<std::size_t>(c.readCount), 0);
    EXPECT_EQ(channel.ReadOnly(c.readCount, read.data()), c.readFails);
    if (!c.readFails) {
      EXPECT_EQ(read[0], kReceivedByte);
    }
    EXPECT_EQ(m_kernel->smbus, c.sent);
    EXPECT_THAT(m_kernel->rdwr, IsEmpty());
  }
  // The last row ends with a read refused without a transfer; the status records that refusal as
  // `EOPNOTSUPP`.
  EXPECT_EQ(standin::GetBusStatus(frc::I2C::kMXP).lastTransferError, EOPNOTSUPP);
}

struct OpenFailure {
  const char* name;
  int openError;
  int funcsError;
  int slaveError;
  unsigned long funcs;  // NOLINT(runtime/int)
  const char* message;
  bool opened;  // the file was opened (and must be closed again)
};

TEST_F(LinuxI2CDevTest, FailedSetupKeepsTheReasonAndEveryTransferFails) {
  // Each row sets exactly one of the three errors, which is why their sum at the status check
  // equals that error. The busy-address row uses `kSmbusOnly` because only an SMBus adapter gets
  // `I2C_SLAVE`.
  constexpr OpenFailure kCases[] = {
      {"missing file", ENOENT, 0, 0, kPlainI2C, "no such file", false},
      {"no permission", EACCES, 0, 0, kPlainI2C, "permission denied", false},
      {"not an adapter", 0, ENOTTY, 0, kPlainI2C, "not an I2C adapter", true},
      {"address taken by a driver", 0, 0, EBUSY, kSmbusOnly, "address in use by a kernel driver",
       true},
  };
  for (const OpenFailure& c : kCases) {
    SCOPED_TRACE(c.name);
    // A fresh kernel per row, so `closed` and `transfers` start empty and the errors of earlier
    // rows are gone.
    m_kernel = std::make_shared<FakeKernel>();
    m_kernel->openError = c.openError;
    m_kernel->funcsError = c.funcsError;
    m_kernel->slaveError = c.slaveError;
    m_kernel->funcs = c.funcs;
    standin::SetSysCallsForTesting(m_kernel);
    {
      frc::I2C channel(frc::I2C::kMXP, kAddress);
      const standin::BusStatus status = standin::GetBusStatus(frc::I2C::kMXP);
      EXPECT_TRUE(status.attempted);
      EXPECT_EQ(status.path, kPath);
      EXPECT_EQ(status.error, c.openError + c.funcsError + c.slaveError);
      EXPECT_EQ(status.message, c.message);
      // When `Open` succeeded but a later setup step failed, the file is closed during
      // construction, not kept until the channel is destroyed.
      EXPECT_EQ(m_kernel->closed.size(), c.opened ? 1U : 0U) << "closed at once";

      std::array<uint8_t, 2> buffer = {0x11, 0x22};
      EXPECT_TRUE(channel.Read(0x06, 2, buffer.data()));
      EXPECT_TRUE(channel.Write(0x00, 0x01));
      EXPECT_THAT(buffer, ElementsAre(0x11, 0x22));
      // A failed channel refuses transfers without reaching the kernel, leaving the caller's
      // buffer unchanged.
      EXPECT_EQ(m_kernel->transfers, 0);
    }
    EXPECT_EQ(m_kernel->closed.size(), c.opened ? 1U : 0U) << "never closed twice";
  }
}

struct TransferFailure {
  const char* name;
  unsigned long funcs;  // NOLINT(runtime/int)
  int error;
};

TEST_F(LinuxI2CDevTest, ErrnoOnATransferFailsThatTransferOnly) {
  constexpr TransferFailure kCases[] = {
      {"I2C, bus error", kPlainI2C, EIO},
      {"I2C, no acknowledge", kPlainI2C, ENXIO},
      {"I2C, no acknowledge (some adapters)", kPlainI2C, EREMOTEIO},
      {"SMBus, bus error", kSmbusOnly, EIO},
      {"SMBus, no acknowledge", kSmbusOnly, ENXIO},
  };
  for (const TransferFailure& c : kCases) {
    SCOPED_TRACE(c.name);
    m_kernel->funcs = c.funcs;
    m_kernel->transfers = 0;
    // Transfer numbers run: 0 the first read (fails), 1 the second read, 2 the first write
    // (fails), 3 the second write. `transfers` is reset so each row starts at 0.
    m_kernel->transferErrors = {{0, c.error}, {2, c.error}};
    frc::I2C channel(frc::I2C::kMXP, kAddress);
    std::array<uint8_t, 3> buffer{};
    EXPECT_TRUE(channel.Read(0x06, 3, buffer.data()));
    EXPECT_EQ(standin::GetBusStatus(frc::I2C::kMXP).lastTransferError, c.error);
    EXPECT_FALSE(channel.Read(0x06, 3, buffer.data())) << "the next transfer is unaffected";
    // A successful transfer resets the last transfer error to 0.
    EXPECT_EQ(standin::GetBusStatus(frc::I2C::kMXP).lastTransferError, 0);
    EXPECT_TRUE(channel.Write(0x00, 0x01));
    EXPECT_FALSE(channel.Write(0x00, 0x01));
  }
  EXPECT_EQ(standin::DescribeBusError(ENXIO), "no device answering");
  // `EREMOTEIO` is described the same way as `ENXIO`.
  EXPECT_EQ(standin::DescribeBusError(EREMOTEIO), "no device answering");
}

TEST_F(LinuxI2CDevTest, SmbusReadFailingMidwayStopsAndStaysInsideTheBuffer) {
  m_kernel->funcs = kSmbusOnly;
  // Transfer 1 is the second 32-byte block of the 70-byte read from 0x10.
  m_kernel->transferErrors = {{1, EIO}};
  frc::I2C channel(frc::I2C::kMXP, kAddress);
  // Eight guard bytes past the 70 requested; `0xEE` in them proves no block wrote beyond the
  // buffer.
  std::array<uint8_t, 70 + 8> buffer;
  buffer.fill(0xEE);
  EXPECT_TRUE(channel.Read(0x10, 70, buffer.data()));
  EXPECT_EQ(m_kernel->smbus.size(), 2U) << "no block after the failed one";
  for (std::size_t i = 70; i < buffer.size(); ++i) {
    EXPECT_EQ(buffer[i], 0xEE) << "byte " << i << " past the buffer";
  }
}

TEST_F(LinuxI2CDevTest, ShortSmbusBlockFailsTheRead) {
  const struct {
    const char* name;
    int block;  // which block comes short
    int bytes;  // how many bytes it brings
    std::size_t blocks;  // blocks asked for before the read gave up
  } cases[] = {
      {"first block one byte short", 0, 31, 1},
      {"first block empty", 0, 0, 1},
      {"second block one byte short", 1, 5, 2},
  };
  // 38 bytes from 0x00 take two blocks, 32 and 6, so a short first block stops the read after one
  // request and a short second one after two.
  m_kernel->funcs = kSmbusOnly;
  frc::I2C channel(frc::I2C::kMXP, kAddress);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing `smbus` makes `shortBlocks`' indexes count from this read's first block.
    m_kernel->smbus.clear();
    m_kernel->shortBlocks = {{c.block, c.bytes}};
    std::array<uint8_t, 38> buffer{};
    EXPECT_TRUE(channel.Read(0x00, 38, buffer.data()));
    // The status reports a short block as `EIO`, even though the fake returned success.
    EXPECT_EQ(standin::GetBusStatus(frc::I2C::kMXP).lastTransferError, EIO);
    EXPECT_EQ(m_kernel->smbus.size(), c.blocks);
  }
  m_kernel->smbus.clear();
  m_kernel->shortBlocks.clear();
  std::array<uint8_t, 38> buffer{};
  EXPECT_FALSE(channel.Read(0x00, 38, buffer.data())) << "whole blocks again";
}

TEST_F(LinuxI2CDevTest, IncompleteCombinedTransactionIsAFailure) {
  // The fake answers one message fewer than were sent: 1 of 2 for the read, 0 of 1 for the write.
  m_kernel->shortenRdwrBy = 1;
  frc::I2C channel(frc::I2C::kMXP, kAddress);
  std::array<uint8_t, 2> buffer{};
  EXPECT_TRUE(channel.Read(0x06, 2, buffer.data()));
  EXPECT_TRUE(channel.Write(0x00, 0x01));
}

// The channel keeps the system calls it was opened with, so swapping in `later` before destroying
// the channel still closes through `m_kernel`.
TEST_F(LinuxI2CDevTest, ChannelClosesThroughTheCallsItWasOpenedWith) {
  auto channel = std::make_unique<frc::I2C>(frc::I2C::kMXP, kAddress);
  auto later = std::make_shared<FakeKernel>();
  standin::SetSysCallsForTesting(later);
  channel.reset();
  EXPECT_THAT(m_kernel->closed, ElementsAre(kFd));
  EXPECT_THAT(later->closed, IsEmpty());
}

TEST_F(LinuxI2CDevTest, ObserversSeeI2CDevTransfers) {
  std::vector<std::vector<uint8_t>> seen;
  // The observer sees the bytes each transfer moved, here the 3 bytes read from 0x0A.
  const int id = standin::AddTransferObserver([&](const standin::Transfer& t) {
    seen.emplace_back(t.data, t.data + t.count);
  });
  frc::I2C channel(frc::I2C::kMXP, kAddress);
  std::array<uint8_t, 3> buffer{};
  channel.Read(0x0A, 3, buffer.data());
  standin::RemoveTransferObserver(id);
  EXPECT_THAT(seen, ElementsAre(ElementsAreArray(Expected(0x0A, 3))));
}

// The HAL's C calls use the port's i2c-dev file only while the port is open,
// opening it for an address at its first transfer and closing it with the
// port's last user, whatever the order of opens and closes.
TEST_F(LinuxI2CDevTest, HalCallsUseTheFileWhileThePortIsOpen) {
  // The port is not yet initialised, so the first transaction must fail without opening anything.
  // Each `HAL_InitializeI2C` then adds a user: two here. The file opens at the first transfer for
  // `kAddress` and stays open for the write. The first `HAL_CloseI2C` leaves one user, the second
  // closes the file, and the extra third changes nothing. After that, transfers fail again and no
  // new file is opened.
  uint8_t reg = 0x0A;
  std::array<uint8_t, 3> buffer{};
  EXPECT_LT(HAL_TransactionI2C(HAL_I2C_kMXP, kAddress, &reg, 1, buffer.data(), 3), 0)
      << "port not open";
  EXPECT_THAT(m_kernel->opened, IsEmpty());

  int32_t status = -1;
  HAL_InitializeI2C(HAL_I2C_kMXP, &status);
  EXPECT_EQ(status, 0);
  HAL_InitializeI2C(HAL_I2C_kMXP, &status);
  ASSERT_EQ(HAL_TransactionI2C(HAL_I2C_kMXP, kAddress, &reg, 1, buffer.data(), 3), 0);
  EXPECT_THAT(buffer, ElementsAreArray(Expected(0x0A, 3)));
  const uint8_t write[2] = {0x04, 0x9C};
  EXPECT_EQ(HAL_WriteI2C(HAL_I2C_kMXP, kAddress, write, 2), 0);
  EXPECT_THAT(m_kernel->opened, ElementsAre(kPath)) << "one file for the address, kept";

  HAL_CloseI2C(HAL_I2C_kMXP);
  EXPECT_THAT(m_kernel->closed, IsEmpty()) << "one user left";
  HAL_CloseI2C(HAL_I2C_kMXP);
  EXPECT_THAT(m_kernel->closed, ElementsAre(kFd)) << "closed with the last user";
  HAL_CloseI2C(HAL_I2C_kMXP);  // one close too many changes nothing
  EXPECT_LT(HAL_TransactionI2C(HAL_I2C_kMXP, kAddress, &reg, 1, buffer.data(), 3), 0);
  EXPECT_THAT(m_kernel->opened, ElementsAre(kPath));
}

}  // namespace
