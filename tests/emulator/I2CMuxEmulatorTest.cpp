// The emulated multiplexer between a port and sensors on its channels: its
// mask register, routing through it, conflicts, power glitches and faults.

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <standin/Bus.h>
#include <standin/Ports.h>
#include <zoven/Tincta.h>
#include <zoven/emulator/I2CMuxEmulator.h>
#include <zoven/emulator/SensorEmulator.h>

namespace zoven::emulator {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using standin::kNoRegister;
using standin::TransferKind;

// The first port in the table; the multiplexer and every handle share it.
constexpr standin::Port kPort = standin::kPorts[0].port;
constexpr int kMuxAddress = 0x71;
constexpr int kSensorAddress = Tincta::kAddress;
constexpr int kIdRegister = static_cast<int>(Tincta::Register::kDeviceID);
// The sensors' channels, and an identity byte each so a read shows whose it is.
constexpr std::array<int, 3> kChannels = {0, 3, 5};
// The identities are distinct, and their bitwise AND, 0xC6 & 0xB3 = 0x82, equals neither of them,
// so a read that mixes two answers is told apart from a clean one.
constexpr std::array<uint8_t, 3> kIds = {0xC6, 0xB3, 0x5D};

// Channel 3 gives 0x08 and channel 5 gives 0x20.
constexpr uint8_t Bit(int channel) { return static_cast<uint8_t>(1U << channel); }

class I2CMuxEmulatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Nothing but the emulated devices answers on the port.
    standin::SetBusDevicePath(kPort, "");
    m_mux = I2CMuxEmulator::Attach(kPort, kMuxAddress);
    // All three sensors share one address on different channels, so only the mask decides which
    // one answers.
    for (std::size_t i = 0; i < kChannels.size(); ++i) {
      m_sensors[i] = std::make_shared<SensorEmulator>();
      m_sensors[i]->SetDeviceId(kIds[i]);
      m_mux->AddDevice(kChannels[i], kSensorAddress, m_sensors[i]);
    }
    // Opened after the attachments, so they take the multiplexer's routes.
    m_control = std::make_unique<standin::I2C>(kPort, kMuxAddress);
    m_sensor = std::make_unique<standin::I2C>(kPort, kSensorAddress);
  }
  void TearDown() override {
    // The handles close before the multiplexer they are routed through is detached, and the bus
    // paths are restored last.
    m_control.reset();
    m_sensor.reset();
    m_mux->Detach();
    standin::ResetBusDevicePaths();
  }

  // WriteBulk sends the mask with no register byte; like the other transfers here, it returns true
  // on failure.
  bool Select(uint8_t mask) { return m_control->WriteBulk(&mask, 1); }

  // The identity byte through the port, or -1 when the read failed.
  int ReadId() {
    uint8_t id = 0;
    // Read returns true on failure, so a failed read yields -1 and a good one yields the byte.
    return m_sensor->Read(kIdRegister, 1, &id) ? -1 : id;
  }

  std::shared_ptr<I2CMuxEmulator> m_mux;
  std::array<std::shared_ptr<SensorEmulator>, kChannels.size()> m_sensors;
  std::unique_ptr<standin::I2C> m_control;
  std::unique_ptr<standin::I2C> m_sensor;
};

// Every way a controller can write the control register, and what it holds after.
struct MaskWrite {
  const char* name;
  std::vector<uint8_t> bytes;  // as one write message
  uint8_t mask;
};

TEST_F(I2CMuxEmulatorTest, MaskIsWrittenAndReadBackWithNoRegister) {
  EXPECT_EQ(m_mux->GetMask(), 0) << "powers up with every channel closed";
  // A write of any length keeps only its last byte, and every byte of a read, whether one or
  // three, carries the mask.
  const MaskWrite kWrites[] = {
      {"one byte", {0x08}, 0x08},
      {"all channels", {0xFF}, 0xFF},
      {"none", {0x00}, 0x00},
      {"two bytes (a register write on the wire): the last stays", {0x01, 0x24}, 0x24},
      {"three bytes: the last stays", {0x01, 0x02, 0x81}, 0x81},
  };
  for (const MaskWrite& write : kWrites) {
    SCOPED_TRACE(write.name);
    std::vector<uint8_t> bytes = write.bytes;
    ASSERT_FALSE(m_control->WriteBulk(bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_EQ(m_mux->GetMask(), write.mask);
    uint8_t one = 0;
    ASSERT_FALSE(m_control->ReadOnly(1, &one));
    EXPECT_EQ(one, write.mask);
    std::array<uint8_t, 3> three{};
    ASSERT_FALSE(m_control->ReadOnly(3, three.data()));
    EXPECT_THAT(three, ElementsAre(write.mask, write.mask, write.mask));
  }

  // A register read is a write of the register byte, then the read.
  uint8_t byte = 0;
  // Read first writes 0x06 as a register byte, which the multiplexer takes as the new mask.
  // Channels 1 and 2 are now open, and the read returns 0x06.
  ASSERT_FALSE(m_control->Read(0x06, 1, &byte));
  EXPECT_EQ(byte, 0x06);
  EXPECT_EQ(m_mux->GetMask(), 0x06);

  m_mux->ClearTransfers();
  ASSERT_FALSE(Select(0x20));
  // The multiplexer's own write is logged at its address with no register and one byte. The field
  // that elsewhere records the channels taking part is 0, even though 0x06 was open before.
  EXPECT_THAT(m_mux->Transfers(), ElementsAre(MuxTransferRecord{
                                      kMuxAddress, TransferKind::kWrite, kNoRegister, 1, 0,
                                      false, false}));
}

TEST_F(I2CMuxEmulatorTest, TransferReachesTheSensorOnTheOpenChannelOnly) {
  for (std::size_t i = 0; i < kChannels.size(); ++i) {
    SCOPED_TRACE(kChannels[i]);
    m_mux->ClearTransfers();
    for (const auto& sensor : m_sensors) {
      sensor->ClearTransfers();
    }
    // Only this channel's bit is open for the round.
    ASSERT_FALSE(Select(Bit(kChannels[i])));
    EXPECT_EQ(ReadId(), kIds[i]);
    ASSERT_FALSE(m_sensor->Write(0x05, 0x02)) << "a gain write";

    for (std::size_t j = 0; j < kChannels.size(); ++j) {
      // The selected sensor and its channel see two transfers, the identity read and the gain
      // write; the others see none.
      EXPECT_EQ(m_sensors[j]->Transfers().size(), i == j ? 2U : 0U) << "sensor " << j;
      EXPECT_EQ(m_mux->ChannelTransfers(kChannels[j]).size(), i == j ? 2U : 0U);
    }
    EXPECT_THAT(m_mux->ChannelTransfers(kChannels[i]),
                ElementsAre(MuxTransferRecord{kSensorAddress, TransferKind::kRead, kIdRegister, 1,
                                              Bit(kChannels[i]), false, false},
                            MuxTransferRecord{kSensorAddress, TransferKind::kWrite, 0x05, 1,
                                              Bit(kChannels[i]), false, false}));
    EXPECT_EQ(m_sensors[i]->GetRegister(0x05), 0x02);
  }
  // With one channel open at a time, no transfer is a conflict.
  EXPECT_EQ(m_mux->Conflicts(), 0U);
}

TEST_F(I2CMuxEmulatorTest, NoSensorOnTheOpenChannelsIsANack) {
  struct Case {
    const char* name;
    uint8_t mask;
  };
  // Channels 1 and 7 hold no sensor, since the sensors sit on 0, 3 and 5.
  const Case kCases[] = {
      {"all closed", 0x00},
      {"an empty channel", Bit(1)},
      {"several empty channels", static_cast<uint8_t>(Bit(1) | Bit(7))},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    m_mux->ClearTransfers();
    ASSERT_FALSE(Select(c.mask));
    EXPECT_EQ(ReadId(), -1);
    // Write returns true on failure, so the nack shows here as true.
    EXPECT_TRUE(m_sensor->Write(0x00, 0x07));
    // The mask write succeeds, then both sensor transfers are logged as failed with no channel
    // taking part.
    EXPECT_THAT(m_mux->Transfers(),
                ElementsAre(MuxTransferRecord{kMuxAddress, TransferKind::kWrite, kNoRegister, 1,
                                              0, false, false},
                            MuxTransferRecord{kSensorAddress, TransferKind::kRead, kIdRegister, 1,
                                              0, true, false},
                            MuxTransferRecord{kSensorAddress, TransferKind::kWrite, 0x00, 1, 0,
                                              true, false}));
  }
  // No sensor was reached in any case.
  for (const auto& sensor : m_sensors) {
    EXPECT_THAT(sensor->Transfers(), IsEmpty());
  }
}

TEST_F(I2CMuxEmulatorTest, TwoSensorsAnsweringAtOnceIsAConflictThatFails) {
  const uint8_t both = static_cast<uint8_t>(Bit(kChannels[0]) | Bit(kChannels[1]));
  ASSERT_FALSE(Select(both));
  m_mux->ClearTransfers();

  uint8_t id = 0;
  // Both sensors drive the bus at once. The byte is the wired AND of their identities, 0x82, and
  // Read still reports failure.
  EXPECT_TRUE(m_sensor->Read(kIdRegister, 1, &id));
  EXPECT_EQ(id, kIds[0] & kIds[1]) << "what the wire carried, flagged as a failure";
  EXPECT_NE(id, kIds[0]);
  EXPECT_NE(id, kIds[1]);
  // The conflict counter grows by one for each conflicting transfer, the write below included.
  EXPECT_EQ(m_mux->Conflicts(), 1U);

  EXPECT_TRUE(m_sensor->Write(0x05, 0x04));
  EXPECT_EQ(m_mux->Conflicts(), 2U);
  EXPECT_EQ(m_sensors[0]->GetRegister(0x05), 0x04) << "both devices take a write, as on the wire";
  EXPECT_EQ(m_sensors[1]->GetRegister(0x05), 0x04);
  EXPECT_THAT(m_mux->Transfers(),
              ElementsAre(MuxTransferRecord{kSensorAddress, TransferKind::kRead, kIdRegister, 1,
                                            both, true, true},
                          MuxTransferRecord{kSensorAddress, TransferKind::kWrite, 0x05, 1, both,
                                            true, true}));

  // Only one answers when the other is absent: no conflict.
  m_sensors[1]->SetAbsent(true);
  // Sensor 1 no longer answers, so sensor 0 alone does and the count stays at 2.
  EXPECT_EQ(ReadId(), kIds[0]);
  EXPECT_EQ(m_mux->Conflicts(), 2U);
}

TEST_F(I2CMuxEmulatorTest, PowerGlitchClosesEveryChannel) {
  ASSERT_FALSE(Select(Bit(kChannels[2])));
  ASSERT_EQ(ReadId(), kIds[2]);
  ASSERT_FALSE(m_sensor->Write(0x05, 0x01));
  m_mux->PowerGlitch();
  // The glitch closes every channel, including channel 5 opened above.
  EXPECT_EQ(m_mux->GetMask(), 0);
  uint8_t mask = 0xFF;
  ASSERT_FALSE(m_control->ReadOnly(1, &mask));
  EXPECT_EQ(mask, 0) << "the lost selection is visible";
  // The sensor on channel 5 cannot be reached until the mask is written again.
  EXPECT_EQ(ReadId(), -1);
  EXPECT_EQ(m_sensors[2]->GetRegister(0x05), 0x01) << "the sensors behind keep their state";
  ASSERT_FALSE(Select(Bit(kChannels[2])));
  EXPECT_EQ(ReadId(), kIds[2]);
}

TEST_F(I2CMuxEmulatorTest, AbsentSwitchAnswersNothing) {
  ASSERT_FALSE(Select(Bit(kChannels[0])));
  // While absent, the multiplexer fails its own transfers and passes nothing through, even though
  // channel 0 was open before.
  m_mux->SetAbsent(true);
  uint8_t mask = 0;
  EXPECT_TRUE(m_control->ReadOnly(1, &mask));
  EXPECT_TRUE(Select(Bit(kChannels[1])));
  EXPECT_EQ(ReadId(), -1);
  m_mux->SetAbsent(false);
  // Channel 0 is still selected, because the attempted selection of channel 3 failed.
  EXPECT_EQ(ReadId(), kIds[0]) << "the failed write changed nothing";
}

TEST_F(I2CMuxEmulatorTest, RoutesFollowTheDevicesAndTheMultiplexer) {
  ASSERT_FALSE(Select(0xFF));
  // All channels are open, so removal alone decides who answers.
  m_mux->RemoveDevice(kChannels[0], kSensorAddress);
  m_mux->RemoveDevice(kChannels[1], kSensorAddress);
  EXPECT_EQ(ReadId(), kIds[2]) << "the one left on an open channel";
  m_mux->RemoveDevice(kChannels[2], kSensorAddress);
  EXPECT_EQ(ReadId(), -1);
  standin::I2C later(kPort, kSensorAddress);
  uint8_t id = 0;
  EXPECT_TRUE(later.Read(kIdRegister, 1, &id)) << "the address is no longer routed";

  // Channel 4 is open under mask 0xFF, so the sensor added there answers a new handle.
  m_mux->AddDevice(4, kSensorAddress, m_sensors[1]);
  standin::I2C routed(kPort, kSensorAddress);
  ASSERT_FALSE(routed.Read(kIdRegister, 1, &id));
  EXPECT_EQ(id, kIds[1]);

  // Once the multiplexer is detached, a new handle to its address gets no answer.
  m_mux->Detach();
  standin::I2C gone(kPort, kMuxAddress);
  uint8_t mask = 0;
  EXPECT_TRUE(gone.ReadOnly(1, &mask));
}

TEST_F(I2CMuxEmulatorTest, BadPlacesAreRefused) {
  // 0x52 is the sensors' own address; each attempt must throw std::invalid_argument.
  for (const int address : {0x6F, 0x78, 0x52}) {
    SCOPED_TRACE(address);
    EXPECT_THROW(I2CMuxEmulator::Attach(kPort, address), std::invalid_argument);
  }
  struct Case {
    const char* name;
    int channel;
    int address;
  };
  const Case kCases[] = {
      {"channel below 0", -1, kSensorAddress},
      {"channel above 7", I2CMuxEmulator::kChannelCount, kSensorAddress},
      {"the multiplexer's own address", 0, kMuxAddress},
      {"address above 7 bits", 0, 0x80},
      {"negative address", 0, -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each bad channel or address must throw and leave the routes as they were.
    EXPECT_THROW(m_mux->AddDevice(c.channel, c.address, m_sensors[0]), std::invalid_argument);
  }
  // A null device is refused as well.
  EXPECT_THROW(m_mux->AddDevice(0, kSensorAddress, nullptr), std::invalid_argument);
  ASSERT_FALSE(Select(Bit(kChannels[0])));
  EXPECT_EQ(ReadId(), kIds[0]) << "refusals changed nothing";
}

// Threads selecting and reading different sensors without a common lock can
// read the wrong sensor or fail, but a read that succeeds is always one
// sensor's whole answer: a conflict fails.
TEST_F(I2CMuxEmulatorTest, ConcurrentSelectionsNeverPassOffMixedData) {
  constexpr int kRounds = 300;
  std::array<std::vector<int>, 2> seen;
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < seen.size(); ++t) {
    threads.emplace_back([this, t, &seen] {
      standin::I2C control(kPort, kMuxAddress);
      standin::I2C sensor(kPort, kSensorAddress);
      // Each thread opens its own sensor's channel, adding to what is open.
      for (int round = 0; round < kRounds; ++round) {
        uint8_t mask = 0;
        // Reads the current mask; a round whose read fails is skipped instead of writing a guessed
        // mask.
        if (control.ReadOnly(1, &mask)) {
          continue;
        }
        // Every third round selects this thread's channel alone. The other rounds add it to the
        // mask just read, so both channels are often open together. The other thread or a glitch
        // can also change the mask between this read and the write.
        mask = static_cast<uint8_t>(round % 3 == 0 ? Bit(kChannels[t])
                                                   : mask | Bit(kChannels[t]));
        // The write's result is ignored; a failed or overtaken write only leads to a wrong or
        // failed read below.
        control.WriteBulk(&mask, 1);
        uint8_t id = 0;
        // Only successful reads are kept, since they are what the test judges.
        if (!sensor.Read(kIdRegister, 1, &id)) {
          seen[t].push_back(id);
        }
      }
    });
  }
  // Thirty glitches (kRounds / 10) close all channels while the readers run.
  std::thread glitches([this] {
    for (int round = 0; round < kRounds / 10; ++round) {
      m_mux->PowerGlitch();
      std::this_thread::yield();
    }
  });
  for (std::thread& thread : threads) {
    thread.join();
  }
  glitches.join();
  for (const std::vector<int>& ids : seen) {
    for (const int id : ids) {
      // A conflicted read would carry 0x82 and must have failed; any value kept here other than
      // the two identities would be mixed data passed as good.
      ASSERT_TRUE(id == kIds[0] || id == kIds[1]) << "mixed data passed as a reading: " << id;
    }
  }
}

}  // namespace
}  // namespace zoven::emulator
