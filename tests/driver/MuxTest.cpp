// Sensors behind an I2C multiplexer: refused arguments, each sensor's
// transfers on its own channel, when the channel is selected, and healing a
// switch that lost its selection.

#include <cstdint>
#include <functional>
#include <utility>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <frc/simulation/SimDeviceSim.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "MuxTestSupport.h"
#include "SensorTestSupport.h"

namespace zoven::testing {
namespace {

using emulator::MuxTransferRecord;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The masks written to the switch's control register, in order, as the
// stand-in's observer sees them on the thread that makes them. Optionally
// runs a hook after each.
class SelectionLog {
 public:
  explicit SelectionLog(int muxAddress) : m_muxAddress(muxAddress) {
    m_id = standin::AddTransferObserver([this](const standin::Transfer& t) {
      if (t.address == m_muxAddress && t.kind == standin::TransferKind::kWrite &&
          t.registerAddress == standin::kNoRegister && !t.failed && t.count == 1) {
        m_masks.push_back(t.data[0]);
        if (m_afterSelection) {
          auto hook = std::move(m_afterSelection);
          m_afterSelection = nullptr;
          hook();
        }
      }
    });
  }
  ~SelectionLog() { standin::RemoveTransferObserver(m_id); }
  SelectionLog(const SelectionLog&) = delete;
  SelectionLog& operator=(const SelectionLog&) = delete;

  std::vector<int> Masks() const { return m_masks; }
  void Clear() { m_masks.clear(); }
  // Run hook once, right after the next selection (before the sensor's transfer).
  void AfterNextSelection(std::function<void()> hook) { m_afterSelection = std::move(hook); }

 private:
  int m_muxAddress;
  int m_id = 0;
  std::vector<int> m_masks;
  std::function<void()> m_afterSelection;
};

class MuxTest : public EmulatedMuxTest {
 protected:
  // Control writes to the switch since the traffic was last forgotten.
  std::size_t SelectionCount() const {
    std::size_t count = 0;
    for (const MuxTransferRecord& t : m_switch->Transfers()) {
      count += t.address == kMuxAddress && t.kind == standin::TransferKind::kWrite ? 1 : 0;
    }
    return count;
  }

  // The status snapshot of sensor i, checked against the chip on its channel
  // when the read succeeded.
  std::optional<Tincta::StatusSnapshot> ReadOwn(Tincta& sensor, std::size_t i) {
    const auto read = sensor.GetStatusSnapshot();
    if (read) {
      EXPECT_EQ(read->snapshot.color, kMuxedChips[i].light) << "sensor " << i;
      EXPECT_EQ(read->snapshot.proximity, kMuxedChips[i].proximity) << "sensor " << i;
    }
    return read;
  }
};

TEST_F(MuxTest, AddressesAndChannelsOutsideTheirRangesAreRefusedBeforeAnyTraffic) {
  for (const int address : {0x6F, 0x78, 0x52, 0, -1, 0x7FFFFFFF}) {
    SCOPED_TRACE(address);
    try {
      I2CMux mux(kPort, address);
      ADD_FAILURE() << "address accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_THAT(e.what(), HasSubstr(std::to_string(address)));
      EXPECT_THAT(e.what(), HasSubstr("0x70 to 0x77"));
    }
  }
  const I2CMux mux(kPort);
  for (const int channel : {-1, 8, 9, 255, -2147483647 - 1}) {
    SCOPED_TRACE(channel);
    try {
      Tincta sensor(mux, channel);
      ADD_FAILURE() << "channel accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_THAT(e.what(), HasSubstr(std::to_string(channel)));
      EXPECT_THAT(e.what(), HasSubstr("0 to 7"));
    }
  }
  EXPECT_THAT(m_switch->Transfers(), IsEmpty());
  for (const auto& chip : m_chips) {
    EXPECT_THAT(chip->Transfers(), IsEmpty());
  }
  EXPECT_THAT(standin::GetDriverStationReports(), IsEmpty());
}

TEST_F(MuxTest, EverySensorReadsTheChipOnItsOwnChannel) {
  const I2CMux mux(kPort);
  EXPECT_EQ(mux.GetPort(), kPort);
  EXPECT_EQ(mux.GetAddress(), 0x70);
  std::vector<std::unique_ptr<Tincta>> sensors;
  for (std::size_t i = 0; i < kMuxedChips.size(); ++i) {
    sensors.push_back(MakeSensor(mux, i));
    EXPECT_TRUE(sensors.back()->IsConnected());
  }
  EXPECT_THAT(standin::GetDriverStationReports(), IsEmpty());
  // Round and round, then one sensor twice in a row, each kind of reading.
  for (const std::size_t i : {0u, 1u, 2u, 0u, 2u, 1u, 1u}) {
    SCOPED_TRACE(i);
    Tincta& sensor = *sensors[i];
    EXPECT_TRUE(ReadOwn(sensor, i).has_value());
    EXPECT_EQ(sensor.GetRawColor(), kMuxedChips[i].light);
    EXPECT_EQ(sensor.GetProximity(), kMuxedChips[i].proximity);
  }
  for (std::size_t i = 0; i < kMuxedChips.size(); ++i) {
    // Every transfer that reached chip i reached it alone.
    for (const MuxTransferRecord& t : m_switch->ChannelTransfers(kMuxedChips[i].channel)) {
      EXPECT_EQ(t.channels, mux::MaskOf(kMuxedChips[i].channel));
    }
    EXPECT_FALSE(m_chips[i]->Transfers().empty());
  }
  EXPECT_EQ(m_switch->Conflicts(), 0u);
}

TEST_F(MuxTest, TheChannelIsSelectedOnlyWhenAnotherWasSelectedLast) {
  const I2CMux mux(kPort);
  auto a = MakeSensor(mux, 0);
  auto b = MakeSensor(mux, 1);
  SelectionLog selections(kMuxAddress);
  const int maskA = mux::MaskOf(kMuxedChips[0].channel);
  const int maskB = mux::MaskOf(kMuxedChips[1].channel);

  ReadOwn(*b, 1);  // b was the last one built, so its channel is selected
  ReadOwn(*a, 0);
  ReadOwn(*a, 0);
  a->GetProximity();
  ReadOwn(*b, 1);
  ReadOwn(*a, 0);
  EXPECT_EQ(selections.Masks(), (std::vector<int>{maskA, maskB, maskA}));
  EXPECT_EQ(m_switch->GetMask(), maskA);
}

TEST_F(MuxTest, ALostSelectionIsHealedWithoutAWrongReading) {
  const struct {
    const char* name;
    // What happens to the switch, given the test; then sensor a reads.
    std::function<void(Tincta& a, Tincta& b, SelectionLog&)> fault;
    bool selectsFirst;  // the failed read still selected (the switch answered)
  } cases[] = {
      {"power glitch after a's last transfer",
       [this](Tincta& a, Tincta&, SelectionLog&) {
         ReadOwn(a, 0);
         m_switch->PowerGlitch();
       },
       false},
      {"power glitch between a's selection and its transfer",
       [this](Tincta&, Tincta& b, SelectionLog& log) {
         ReadOwn(b, 1);
         auto* sw = m_switch.get();
         log.AfterNextSelection([sw] { sw->PowerGlitch(); });
       },
       true},
      {"switch unpowered, selection refused",
       [this](Tincta&, Tincta& b, SelectionLog&) {
         ReadOwn(b, 1);
         m_switch->SetAbsent(true);
       },
       false},
      {"a's own transfer failed",
       [this](Tincta& a, Tincta&, SelectionLog&) {
         ReadOwn(a, 0);
         m_chips[0]->FailNextTransfers(1);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const I2CMux mux(kPort);
    auto a = MakeSensor(mux, 0);
    auto b = MakeSensor(mux, 1);
    SelectionLog selections(kMuxAddress);
    c.fault(*a, *b, selections);
    selections.Clear();

    EXPECT_FALSE(ReadOwn(*a, 0).has_value()) << "read through a switch that lost its selection";
    EXPECT_FALSE(a->IsConnected());
    m_switch->SetAbsent(false);
    // The next transfer selects again and reads a's own chip.
    EXPECT_TRUE(ReadOwn(*a, 0).has_value());
    EXPECT_TRUE(a->IsConnected());
    const int maskA = mux::MaskOf(kMuxedChips[0].channel);
    const std::vector<int> expected =
        c.selectsFirst ? std::vector<int>{maskA, maskA} : std::vector<int>{maskA};
    EXPECT_EQ(selections.Masks(), expected);
    EXPECT_TRUE(ReadOwn(*b, 1).has_value());
    EXPECT_EQ(m_switch->Conflicts(), 0u);
  }
}

TEST_F(MuxTest, SeparateHandlesToOneSwitchShareItsSelection) {
  // Two subsystems that each built their own handle: their selections must
  // not be tracked apart, or one would read the other's channel unselected.
  const I2CMux first(kPort);
  const I2CMux second(kPort, 0x70);
  auto a = MakeSensor(first, 0);
  auto b = MakeSensor(second, 1);
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(ReadOwn(*a, 0).has_value());
    EXPECT_TRUE(ReadOwn(*b, 1).has_value());
  }
}

TEST_F(MuxTest, ASensorKeepsItsMultiplexerAlive) {
  std::unique_ptr<Tincta> sensor;
  {
    const I2CMux mux(kPort);
    sensor = MakeSensor(mux, 2);
  }
  EXPECT_TRUE(ReadOwn(*sensor, 2).has_value());
}

TEST_F(MuxTest, EachSimulatedSensorHasItsOwnDeviceNamedByPortAddressAndChannel) {
  standin::SetSimDevicesEnabled(true);
  const I2CMux mux(kPort, 0x73);
  Tincta three(mux, 3);
  Tincta five(mux, 5);
  EXPECT_EQ(mux::SimDeviceName(Tincta::kSimDeviceName, 0, 0x73, 3), "ZOVEN Tincta[0,115,3]");
  const auto set = [](const char* device, double red) {
    frc::sim::SimDeviceSim sim(device);
    ASSERT_TRUE(sim) << device;
    hal::SimDouble value = sim.GetDouble(Tincta::kSimRedName);
    ASSERT_TRUE(value) << device;
    value.Set(red);
  };
  set("ZOVEN Tincta[0,115,3]", 300);
  set("ZOVEN Tincta[0,115,5]", 500);
  EXPECT_EQ(three.GetRawColor().red, 300u);
  EXPECT_EQ(five.GetRawColor().red, 500u);
  EXPECT_FALSE(frc::sim::SimDeviceSim("ZOVEN Tincta[0,82]"));
  EXPECT_THAT(m_switch->Transfers(), IsEmpty());
}

}  // namespace
}  // namespace zoven::testing
