#include <frc/I2C.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <hal/I2C.h>
#include <standin/Bus.h>

namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::ElementsAre;
using ::testing::Return;
using ::testing::SetArrayArgument;
using ::testing::StrictMock;

// A seven-bit address (below 0x80), used on both ports.
constexpr int kAddress = 0x52;

// Compile-time checks: a test that tried to copy or copy-assign a channel would not build.
static_assert(!std::is_copy_constructible_v<frc::I2C>, "a channel is not copied");
static_assert(!std::is_copy_assignable_v<frc::I2C>, "a channel is not copied");

// Mocks all four transfer hooks: register `Read`/`Write` and plain `ReadBytes`/`WriteBytes`.
// Wrapped in `StrictMock`, it turns any unplanned call into a test failure, which is how the
// "touches nothing" tests prove a request was stopped before the device.
class MockDevice : public standin::I2CDevice {
 public:
  MOCK_METHOD(bool, Read, (int registerAddress, int count, uint8_t* data), (override));
  MOCK_METHOD(bool, Write, (int registerAddress, uint8_t data), (override));
  MOCK_METHOD(bool, ReadBytes, (int count, uint8_t* data), (override));
  MOCK_METHOD(bool, WriteBytes, (const uint8_t* data, int count), (override));
};

// A device that knows register transfers only, as most chips' models do.
class RegisterOnlyDevice : public standin::I2CDevice {
 public:
  // Fills the buffer with 0x11 so a test can tell the read reached this device, and returns false,
  // meaning success.
  bool Read(int, int count, uint8_t* data) override {
    std::fill(data, data + count, uint8_t{0x11});
    return false;
  }
  // `ReadBytes` and `WriteBytes` are not overridden here, so plain transfers get the base class's
  // behaviour; `DeviceWithoutPlainTransfersFailsThemAsANack` expects that to be a failure.
  bool Write(int, uint8_t) override { return false; }
};

// What an observer saw, with the bytes copied out while they were valid.
struct Seen {
  // The fields mirror `standin::Transfer`, except that `bytes` owns a copy of the data;
  // `operator==` lets `ElementsAre` and `EXPECT_EQ` compare whole records.
  frc::I2C::Port port;
  int address;
  standin::TransferKind kind;
  int registerAddress;
  std::vector<uint8_t> bytes;
  bool failed;
  bool operator==(const Seen& o) const {
    return port == o.port && address == o.address && kind == o.kind &&
           registerAddress == o.registerAddress && bytes == o.bytes && failed == o.failed;
  }
};

class I2CTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Keep every channel off the machine's real i2c-dev files.
    standin::SetBusDevicePath(frc::I2C::kOnboard, "");
    standin::SetBusDevicePath(frc::I2C::kMXP, "");
    // A fresh strict mock per test, attached only on `kOnboard` at `kAddress`. Every other port
    // and address has no device unless a test attaches one.
    m_device = std::make_shared<StrictMock<MockDevice>>();
    standin::AttachDevice(frc::I2C::kOnboard, kAddress, m_device);
  }
  // Observers are removed first, so no callback can append to `m_seen` while the fixture is being
  // torn down. `kMXP` is detached too because several tests attach a device there.
  void TearDown() override {
    for (const int id : m_observers) {
      standin::RemoveTransferObserver(id);
    }
    standin::DetachDevice(frc::I2C::kOnboard, kAddress);
    standin::DetachDevice(frc::I2C::kMXP, kAddress);
    standin::ResetBusDevicePaths();
  }

  // The lambda captures `this`, so the observer must be removed before the fixture dies;
  // `TearDown` does that using the ids kept in `m_observers`.
  void Observe() {
    m_observers.push_back(standin::AddTransferObserver([this](const standin::Transfer& t) {
      m_seen.push_back({t.port, t.address, t.kind, t.registerAddress,
                        std::vector<uint8_t>(t.data, t.data + t.count), t.failed});
    }));
  }

  std::shared_ptr<StrictMock<MockDevice>> m_device;
  std::vector<int> m_observers;
  std::vector<Seen> m_seen;
};

TEST_F(I2CTest, InProcessDeviceAnswersTheChannelAndObserversSeeEveryTransfer) {
  Observe();
  const std::array<uint8_t, 3> answer = {0xC2, 0x01, 0xFF};
  // `SetArrayArgument<2>` copies `answer` into the buffer pointer the channel passes as the third
  // argument, standing in for what the chip sends back.
  EXPECT_CALL(*m_device, Read(0x06, 3, _))
      .WillOnce(DoAll(SetArrayArgument<2>(answer.begin(), answer.end()), Return(false)));
  EXPECT_CALL(*m_device, Write(0x00, 0x06)).WillOnce(Return(false));
  // The device reports failure (true) for this write, so the channel should return true and the
  // observer should record `failed` as true.
  EXPECT_CALL(*m_device, Write(0x01, 0x77)).WillOnce(Return(true));

  frc::I2C channel(frc::I2C::kOnboard, kAddress);
  std::array<uint8_t, 3> buffer{};
  EXPECT_FALSE(channel.Read(0x06, 3, buffer.data()));
  EXPECT_EQ(buffer, answer);
  EXPECT_FALSE(channel.Write(0x00, 0x06));
  EXPECT_TRUE(channel.Write(0x01, 0x77)) << "the device's failure reaches the caller";

  using standin::TransferKind;
  // The order matters: observers are called once per transfer, in the order the transfers
  // happened, with the register and the bytes moved.
  EXPECT_THAT(m_seen,
              ElementsAre(Seen{frc::I2C::kOnboard, kAddress, TransferKind::kRead, 0x06,
                               {0xC2, 0x01, 0xFF}, false},
                          Seen{frc::I2C::kOnboard, kAddress, TransferKind::kWrite, 0x00, {0x06},
                               false},
                          Seen{frc::I2C::kOnboard, kAddress, TransferKind::kWrite, 0x01, {0x77},
                               true}));
}

// The transport is picked when a channel is constructed. `before` opened with no device at `kMXP`
// and a blank path, so attaching `late` afterwards does not help it. `after` opened while `late`
// was attached and keeps using it after the detach.
TEST_F(I2CTest, TransportIsChosenWhenTheChannelIsOpened) {
  frc::I2C before(frc::I2C::kMXP, kAddress);
  auto late = std::make_shared<StrictMock<MockDevice>>();
  standin::AttachDevice(frc::I2C::kMXP, kAddress, late);
  uint8_t byte = 0;
  // `late` is a strict mock with no expectation yet, so this read must fail without calling it.
  EXPECT_TRUE(before.Read(0x06, 1, &byte)) << "attached after the channel opened";

  frc::I2C after(frc::I2C::kMXP, kAddress);
  standin::DetachDevice(frc::I2C::kMXP, kAddress);
  EXPECT_CALL(*late, Read(0x06, 1, _)).WillOnce(Return(false));
  EXPECT_FALSE(after.Read(0x06, 1, &byte)) << "the channel keeps its device";
}

// Address 0x39 has no device on `kOnboard`, and `kMXP` has neither a device nor a device path.
// Both still report their failures to observers.
TEST_F(I2CTest, WithoutDeviceOrBusEveryTransferFails) {
  Observe();
  frc::I2C otherAddress(frc::I2C::kOnboard, 0x39);
  frc::I2C otherPort(frc::I2C::kMXP, kAddress);
  for (frc::I2C* channel : {&otherAddress, &otherPort}) {
    uint8_t byte = 0xAB;
    EXPECT_TRUE(channel->Read(0x06, 1, &byte));
    EXPECT_TRUE(channel->Write(0x00, 0x01));
  }
  // 2 channels × (one read + one write) = 4 transfers, each marked failed.
  ASSERT_EQ(m_seen.size(), 4U);
  for (const Seen& seen : m_seen) {
    EXPECT_TRUE(seen.failed);
  }
}

// 0x80 needs eight bits, so even with a device attached there the channel gets no transport; the
// strict mock would flag any call. The device is detached here because `TearDown` only detaches
// `kAddress`.
TEST_F(I2CTest, AddressOutsideSevenBitsGetsNoTransport) {
  standin::AttachDevice(frc::I2C::kOnboard, 0x80, m_device);
  frc::I2C channel(frc::I2C::kOnboard, 0x80);
  EXPECT_TRUE(channel.Write(0x00, 0x01));
  standin::DetachDevice(frc::I2C::kOnboard, 0x80);
}

// One invalid `Read` request and the name `SCOPED_TRACE` prints for it.
struct BadRequest {
  const char* name;
  int registerAddress;
  int count;
  bool nullBuffer;
};

// Together with `LargestTransferIsAllowed`, this pins the valid ranges: count
// 1..`kMaxTransferBytes`, register 0..255, and a non-null buffer.
TEST_F(I2CTest, BadRequestsFailWithoutTouchingAnything) {
  Observe();
  constexpr BadRequest kBadReads[] = {
      {"count 0", 0x06, 0, false},
      {"negative count", 0x06, -1, false},
      {"count above one transfer", 0x06, standin::kMaxTransferBytes + 1, false},
      {"null buffer", 0x06, 1, true},
      {"negative register", -1, 1, false},
      {"register above 255", 256, 1, false},
  };
  frc::I2C channel(frc::I2C::kOnboard, kAddress);  // the strict mock rejects any call
  for (const BadRequest& bad : kBadReads) {
    SCOPED_TRACE(bad.name);
    // Two bytes larger than the largest legal count, so even the over-long row could not write
    // past the array. The 0x5A fill then shows that no byte was written.
    std::array<uint8_t, standin::kMaxTransferBytes + 2> buffer;
    buffer.fill(0x5A);
    EXPECT_TRUE(channel.Read(bad.registerAddress, bad.count,
                             bad.nullBuffer ? nullptr : buffer.data()));
    for (const uint8_t byte : buffer) {
      ASSERT_EQ(byte, 0x5A);
    }
  }
  EXPECT_TRUE(channel.Write(-1, 0x00));
  EXPECT_TRUE(channel.Write(256, 0x00));
  // Rejected requests never reach observers, unlike device failures, which do.
  EXPECT_TRUE(m_seen.empty()) << "a rejected request is not a transfer";
}

// The inclusive edges of the ranges above: exactly `kMaxTransferBytes` bytes, and register 0xFF.
TEST_F(I2CTest, LargestTransferIsAllowed) {
  EXPECT_CALL(*m_device, Read(0x00, standin::kMaxTransferBytes, _)).WillOnce(Return(false));
  EXPECT_CALL(*m_device, Read(0xFF, 1, _)).WillOnce(Return(false));
  frc::I2C channel(frc::I2C::kOnboard, kAddress);
  std::array<uint8_t, standin::kMaxTransferBytes> buffer{};
  EXPECT_FALSE(channel.Read(0x00, standin::kMaxTransferBytes, buffer.data()));
  EXPECT_FALSE(channel.Read(0xFF, 1, buffer.data()));
}

TEST_F(I2CTest, ObserversCanBeRemovedEvenFromACallback) {
  int calls = 0;
  int self = 0;
  // `self` is captured by reference, so the callback reads the id assigned by this statement. The
  // first write runs it and it removes itself, so the second write finds no observer. `calls`
  // therefore ends at 1.
  self = standin::AddTransferObserver([&](const standin::Transfer&) {
    ++calls;
    standin::RemoveTransferObserver(self);
  });
  EXPECT_CALL(*m_device, Write(_, _)).WillRepeatedly(Return(false));
  frc::I2C channel(frc::I2C::kOnboard, kAddress);
  channel.Write(0x00, 0x01);
  channel.Write(0x00, 0x02);
  EXPECT_EQ(calls, 1);
}

// The HAL's C calls carry a port and an address, no channel: they reach the
// device attached there at the time of each transfer.
TEST_F(I2CTest, HalCallsCarryRegisterReadsAndWritesToTheAttachedDevice) {
  // A one-byte send followed by a read becomes a register read: the sent byte is the register. A
  // two-byte write becomes a register write: the first byte is the register, the second the value.
  Observe();
  const std::array<uint8_t, 2> answer = {0x34, 0x12};
  EXPECT_CALL(*m_device, Read(0x08, 2, _))
      .WillOnce(DoAll(SetArrayArgument<2>(answer.begin(), answer.end()), Return(false)));
  EXPECT_CALL(*m_device, Write(0x05, 0x01)).WillOnce(Return(false));
  EXPECT_CALL(*m_device, Write(0x04, 0x22)).WillOnce(Return(true));

  uint8_t reg = 0x08;
  std::array<uint8_t, 2> buffer{};
  EXPECT_EQ(HAL_TransactionI2C(HAL_I2C_kOnboard, kAddress, &reg, 1, buffer.data(), 2), 0);
  EXPECT_EQ(buffer, answer);
  const uint8_t write[2] = {0x05, 0x01};
  EXPECT_EQ(HAL_WriteI2C(HAL_I2C_kOnboard, kAddress, write, 2), 0);
  const uint8_t failing[2] = {0x04, 0x22};
  // The device fails this write, and the HAL reports that as a negative status.
  EXPECT_LT(HAL_WriteI2C(HAL_I2C_kOnboard, kAddress, failing, 2), 0);
  EXPECT_EQ(m_seen.size(), 3U) << "observers see the C calls' transfers too";

  // Shapes the stand-in does not carry fail untouched (the strict mock
  // rejects any call).
  const uint8_t three[3] = {0x00, 0x01, 0x02};
  // Shapes with no register form: three bytes out then a read, nothing either way, a null send
  // buffer, a null or zero-length buffer, and an invalid port. All of them fail without a
  // transfer, as the unchanged count of 3 confirms.
  EXPECT_LT(HAL_TransactionI2C(HAL_I2C_kOnboard, kAddress, three, 2, buffer.data(), 1), 0);
  EXPECT_LT(HAL_TransactionI2C(HAL_I2C_kOnboard, kAddress, nullptr, 0, nullptr, 0), 0)
      << "a quick command";
  EXPECT_LT(HAL_TransactionI2C(HAL_I2C_kOnboard, kAddress, nullptr, 1, buffer.data(), 1), 0);
  EXPECT_LT(HAL_WriteI2C(HAL_I2C_kOnboard, kAddress, nullptr, 1), 0);
  EXPECT_LT(HAL_ReadI2C(HAL_I2C_kOnboard, kAddress, nullptr, 1), 0);
  EXPECT_LT(HAL_ReadI2C(HAL_I2C_kOnboard, kAddress, buffer.data(), 0), 0);
  EXPECT_LT(HAL_TransactionI2C(HAL_I2C_kInvalid, kAddress, &reg, 1, buffer.data(), 1), 0);
  EXPECT_EQ(m_seen.size(), 3U);

  int32_t status = 0;
  // The value 2 is cast to a port; the test expects `HAL_InitializeI2C` to report a negative
  // status for it and `HAL_CloseI2C` to accept it quietly.
  HAL_InitializeI2C(static_cast<HAL_I2CPort>(2), &status);
  EXPECT_LT(status, 0) << "no such port";
  HAL_CloseI2C(static_cast<HAL_I2CPort>(2));  // ignored
}

// `VerifySensor` reads the expected bytes back in blocks of at most four. For 6 bytes from 0x06 it
// reads 4 at 0x06, then 2 at 0x06 + 4 = 0x0A, and returns true only when every byte matches.
TEST_F(I2CTest, ChannelShapesOfTransactionAndVerifySensor) {
  const std::array<uint8_t, 6> identity = {0xC2, 0x20, 0x00, 0x00, 0x00, 0x00};
  // `WillRepeatedly`, because both `VerifySensor` calls read 4 bytes at 0x06.
  EXPECT_CALL(*m_device, Read(0x06, 4, _))
      .WillRepeatedly(DoAll(SetArrayArgument<2>(identity.begin(), identity.begin() + 4),
                            Return(false)));
  EXPECT_CALL(*m_device, Read(0x0A, 2, _))
      .WillOnce(DoAll(SetArrayArgument<2>(identity.begin() + 4, identity.end()), Return(false)));
  // Both `Transaction` with two bytes out and nothing in, and `WriteBulk` with two bytes, arrive
  // as the register write `Write(0x00, 0x07)`.
  EXPECT_CALL(*m_device, Write(0x00, 0x07)).Times(2).WillRepeatedly(Return(false));
  frc::I2C channel(frc::I2C::kOnboard, kAddress);
  EXPECT_TRUE(channel.VerifySensor(0x06, 6, identity.data()));
  const std::array<uint8_t, 4> other = {0xC3, 0x20, 0x00, 0x00};
  // The device returns 0xC2 first, but 0xC3 is expected, so the check fails.
  EXPECT_FALSE(channel.VerifySensor(0x06, 4, other.data()));

  uint8_t command[2] = {0x00, 0x07};
  EXPECT_FALSE(channel.Transaction(command, 2, nullptr, 0)) << "a register write";
  EXPECT_FALSE(channel.WriteBulk(command, 2));
  EXPECT_TRUE(channel.AddressOnly()) << "a quick command is not carried";
  uint8_t byte = 0;
  EXPECT_TRUE(channel.Transaction(command, 2, &byte, 1))
      << "several bytes out, then a read, is not carried";
}

// Transfers with no register address (a multiplexer's control byte), by every
// route that makes them: the channel's calls, its Transaction, the HAL's C calls.
struct PlainRoute {
  const char* name;
  // Both function pointers share the channel calls' convention, so HAL routes must turn a negative
  // status into true.
  bool (*write)(frc::I2C& channel, uint8_t* data, int count);  // true when it failed
  // Same convention as `write`: returns true when the read failed.
  bool (*read)(frc::I2C& channel, uint8_t* data, int count);
};

// The HAL routes ignore the channel argument and address `kOnboard`/`kAddress` directly. All
// routes therefore reach the same mock.
const PlainRoute kPlainRoutes[] = {
    {"WriteBulk and ReadOnly",
     [](frc::I2C& c, uint8_t* d, int n) { return c.WriteBulk(d, n); },
     [](frc::I2C& c, uint8_t* d, int n) { return c.ReadOnly(n, d); }},
    {"Transaction",
     [](frc::I2C& c, uint8_t* d, int n) { return c.Transaction(d, n, nullptr, 0); },
     [](frc::I2C& c, uint8_t* d, int n) { return c.Transaction(nullptr, 0, d, n); }},
    {"HAL_WriteI2C and HAL_ReadI2C",
     [](frc::I2C&, uint8_t* d, int n) { return HAL_WriteI2C(HAL_I2C_kOnboard, kAddress, d, n) < 0; },
     [](frc::I2C&, uint8_t* d, int n) { return HAL_ReadI2C(HAL_I2C_kOnboard, kAddress, d, n) < 0; }},
    {"HAL_TransactionI2C",
     [](frc::I2C&, uint8_t* d, int n) {
       return HAL_TransactionI2C(HAL_I2C_kOnboard, kAddress, d, n, nullptr, 0) < 0;
     },
     [](frc::I2C&, uint8_t* d, int n) {
       return HAL_TransactionI2C(HAL_I2C_kOnboard, kAddress, nullptr, 0, d, n) < 0;
     }},
};

TEST_F(I2CTest, PlainWritesAndReadsReachTheDeviceWithNoRegister) {
  using standin::TransferKind;
  // One channel serves every route; the per-route observer and expectations are reset at the end
  // of each pass.
  frc::I2C channel(frc::I2C::kOnboard, kAddress);
  for (const PlainRoute& route : kPlainRoutes) {
    SCOPED_TRACE(route.name);
    m_seen.clear();
    Observe();
    std::vector<uint8_t> written;
    // Counts the three writes (1, 3 and `kMaxTransferBytes` bytes) and collects their bytes in
    // order.
    EXPECT_CALL(*m_device, WriteBytes(_, _))
        .Times(3)
        .WillRepeatedly([&written](const uint8_t* data, int count) {
          written.insert(written.end(), data, data + count);
          return false;
        });
    const std::array<uint8_t, 3> answer = {0x04, 0x04, 0x04};
    EXPECT_CALL(*m_device, ReadBytes(1, _))
        .WillOnce(DoAll(SetArrayArgument<1>(answer.begin(), answer.begin() + 1), Return(false)));
    // The 3-byte read fails at the device, which should reach the caller as true and the observer
    // as `failed`.
    EXPECT_CALL(*m_device, ReadBytes(3, _))
        .WillOnce(DoAll(SetArrayArgument<1>(answer.begin(), answer.end()), Return(true)));

    uint8_t mask = 0x04;
    EXPECT_FALSE(route.write(channel, &mask, 1));
    uint8_t three[3] = {0x0A, 0x0B, 0x0C};
    EXPECT_FALSE(route.write(channel, three, 3));
    std::array<uint8_t, standin::kMaxTransferBytes> longest{};
    EXPECT_FALSE(route.write(channel, longest.data(), standin::kMaxTransferBytes));
    uint8_t back = 0;
    EXPECT_FALSE(route.read(channel, &back, 1));
    EXPECT_EQ(back, 0x04);
    std::array<uint8_t, 3> failing{};
    EXPECT_TRUE(route.read(channel, failing.data(), 3)) << "the device's failure reaches the caller";

    // 1 + 3 + `kMaxTransferBytes` bytes in total. Only the first four are checked, since the
    // longest write is all zeros.
    ASSERT_EQ(written.size(), 4U + standin::kMaxTransferBytes);
    EXPECT_THAT(std::vector<uint8_t>(written.begin(), written.begin() + 4),
                ElementsAre(0x04, 0x0A, 0x0B, 0x0C));
    ASSERT_EQ(m_seen.size(), 5U);
    // Plain transfers are reported with `standin::kNoRegister` in place of a register.
    EXPECT_EQ(m_seen[0], (Seen{frc::I2C::kOnboard, kAddress, TransferKind::kWrite,
                               standin::kNoRegister, {0x04}, false}));
    EXPECT_EQ(m_seen[1], (Seen{frc::I2C::kOnboard, kAddress, TransferKind::kWrite,
                               standin::kNoRegister, {0x0A, 0x0B, 0x0C}, false}));
    EXPECT_EQ(m_seen[3], (Seen{frc::I2C::kOnboard, kAddress, TransferKind::kRead,
                               standin::kNoRegister, {0x04}, false}));
    EXPECT_EQ(m_seen[4].failed, true);
    EXPECT_EQ(m_seen[4].registerAddress, standin::kNoRegister);
    ::testing::Mock::VerifyAndClearExpectations(m_device.get());
    // Only this pass's observer is removed; the others were never added, because `m_seen` is
    // cleared and `Observe` is called once per pass.
    standin::RemoveTransferObserver(m_observers.back());
    m_observers.pop_back();
  }
}

// On the wire, two bytes with no register look the same as a register write. Both `WriteBulk` and
// `HAL_WriteI2C` send them through the device's register `Write`, not `WriteBytes`.
TEST_F(I2CTest, TwoByteBulkWriteIsTheRegisterWriteTheWireCannotTellApart) {
  EXPECT_CALL(*m_device, Write(0x05, 0x01)).Times(2).WillRepeatedly(Return(false));
  frc::I2C channel(frc::I2C::kOnboard, kAddress);
  uint8_t bytes[2] = {0x05, 0x01};
  EXPECT_FALSE(channel.WriteBulk(bytes, 2));
  EXPECT_EQ(HAL_WriteI2C(HAL_I2C_kOnboard, kAddress, bytes, 2), 0);
}

TEST_F(I2CTest, BadPlainRequestsFailWithoutTouchingAnything) {
  Observe();
  frc::I2C channel(frc::I2C::kOnboard, kAddress);  // the strict mock rejects any call
  for (const PlainRoute& route : kPlainRoutes) {
    SCOPED_TRACE(route.name);
    // The same count limits as register reads: 0, negative and one past `kMaxTransferBytes` are
    // refused on every route, in both directions.
    for (const int count : {0, -1, standin::kMaxTransferBytes + 1}) {
      SCOPED_TRACE(count);
      std::array<uint8_t, standin::kMaxTransferBytes + 2> buffer;
      buffer.fill(0x5A);
      EXPECT_TRUE(route.write(channel, buffer.data(), count));
      EXPECT_TRUE(route.read(channel, buffer.data(), count));
      for (const uint8_t byte : buffer) {
        ASSERT_EQ(byte, 0x5A);
      }
    }
    // A null buffer is refused even with a legal count.
    EXPECT_TRUE(route.write(channel, nullptr, 1));
    EXPECT_TRUE(route.read(channel, nullptr, 1));
  }
  EXPECT_TRUE(m_seen.empty()) << "a rejected request is not a transfer";
}

// The device is attached on `kMXP` so the strict mock on `kOnboard` stays out of it.
TEST_F(I2CTest, DeviceWithoutPlainTransfersFailsThemAsANack) {
  Observe();
  standin::AttachDevice(frc::I2C::kMXP, kAddress, std::make_shared<RegisterOnlyDevice>());
  frc::I2C channel(frc::I2C::kMXP, kAddress);
  uint8_t byte = 0x01;
  EXPECT_TRUE(channel.WriteBulk(&byte, 1));
  EXPECT_TRUE(channel.ReadOnly(1, &byte));
  EXPECT_FALSE(channel.Read(0x00, 1, &byte)) << "register transfers still work";
  EXPECT_EQ(byte, 0x11);
  // The two failed plain transfers still count as transfers (3 in all), unlike refused requests.
  ASSERT_EQ(m_seen.size(), 3U);
  EXPECT_TRUE(m_seen[0].failed);
  EXPECT_TRUE(m_seen[1].failed);
}

}  // namespace
