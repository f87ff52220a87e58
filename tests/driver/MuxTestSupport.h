#pragma once

// Sensors behind an emulated multiplexer: three chips on channels of one
// switch, each seeing its own light, so that a reading taken from the wrong
// channel shows.

#include <array>
#include <memory>
#include <string>

#include <frc/I2C.h>
#include <gtest/gtest.h>
#include <standin/Bus.h>
#include <standin/Reports.h>
#include <standin/Simulation.h>
#include <zoven/I2CMux.h>
#include <zoven/Tincta.h>
#include <zoven/emulator/I2CMuxEmulator.h>
#include <zoven/emulator/SensorEmulator.h>

namespace zoven::testing {

/// One chip behind the switch: its channel and the light it sees.
struct MuxedChip {
  int channel;
  Tincta::RawColor light;
  uint32_t proximity;
};

/// Three channels, none of them neighbours or the first, and lights that
/// differ in every count.
inline constexpr std::array<MuxedChip, 3> kMuxedChips = {{
    {1, Tincta::RawColor(9000, 3400, 2300, 1800), 700},
    {4, Tincta::RawColor(2100, 8800, 3100, 900), 150},
    {7, Tincta::RawColor(1500, 2600, 9900, 400), 1900},
}};

/// A switch at its default address on kPort with an emulated chip on each
/// channel of kMuxedChips; reports kept quiet, simulation off.
class EmulatedMuxTest : public ::testing::Test {
 protected:
  static constexpr frc::I2C::Port kPort = frc::I2C::kOnboard;
  static constexpr int kMuxAddress = I2CMux::kDefaultAddress;

  void SetUp() override {
    standin::SetReportsEchoedToStderr(false);
    standin::ClearDriverStationReports();
    standin::SetSimDevicesEnabled(false);
    m_switch = emulator::I2CMuxEmulator::Attach(kPort, kMuxAddress);
    for (std::size_t i = 0; i < kMuxedChips.size(); ++i) {
      const MuxedChip& c = kMuxedChips[i];
      m_chips[i] = std::make_shared<emulator::SensorEmulator>();
      m_chips[i]->SetRawCounts(c.light.red, c.light.green, c.light.blue, c.light.ir);
      m_chips[i]->SetProximity(c.proximity);
      m_switch->AddDevice(c.channel, Tincta::kAddress, m_chips[i]);
    }
  }

  void TearDown() override {
    m_switch->Detach();
    standin::SetSimDevicesEnabled(false);
  }

  /// The sensor on chip i's channel of mux, its start-up traffic forgotten.
  std::unique_ptr<Tincta> MakeSensor(const I2CMux& mux, std::size_t i) {
    auto sensor = std::make_unique<Tincta>(mux, kMuxedChips[i].channel);
    ForgetTraffic();
    return sensor;
  }

  void ForgetTraffic() {
    m_switch->ClearTransfers();
    for (auto& chip : m_chips) {
      chip->ClearTransfers();
    }
  }

  std::shared_ptr<emulator::I2CMuxEmulator> m_switch;
  std::array<std::shared_ptr<emulator::SensorEmulator>, kMuxedChips.size()> m_chips;
};

}  // namespace zoven::testing
