// The bytes the configuration operations put on the bus.

#include <functional>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SensorTestSupport.h"

namespace zoven::testing {
namespace {

using ::testing::ElementsAre;
using T = Tincta;

using ConfigurationTest = EmulatedSensorTest;

// One row of the table: a call made on the sensor and the exact transfers, in order, that it must
// put on the bus.
struct ConfigurationCase {
  const char* name;
  std::function<void(Tincta&)> call;
  std::vector<TransferRecord> writes;
};

// Each register takes one byte, so the codes are ORed and only the low byte is written, whatever
// width the cast values have. After each call the emulated chip must hold the first byte of each
// listed write, so the bytes do land in the register.
TEST_F(ConfigurationTest, WritesTheOrOfTheCodesCutToOneByte) {
  const ConfigurationCase cases[] = {
      {"default gain", [](Tincta& s) { s.SetGain(T::GainFactor::k3x); },
       {WriteOf(Register::kColorSensorGain, 0x01)}},
      {"highest gain", [](Tincta& s) { s.SetGain(T::GainFactor::k18x); },
       {WriteOf(Register::kColorSensorGain, 0x04)}},
      {"gain code wider than a byte",
       [](Tincta& s) { s.SetGain(static_cast<T::GainFactor>(0x1FF)); },
       {WriteOf(Register::kColorSensorGain, 0xFF)}},
      {"negative gain code", [](Tincta& s) { s.SetGain(static_cast<T::GainFactor>(-2)); },
       {WriteOf(Register::kColorSensorGain, 0xFE)}},
      {"default colour settings",
       [](Tincta& s) {
         // The two codes together give 0x12; the same byte the chip holds after construction.
         s.ConfigureColorSensor(T::ColorResolution::k19bit, T::ColorMeasurementRate::k100ms);
       },
       {WriteOf(Register::kColorSensorRate, 0x12)}},
      {"fastest colour settings",
       [](Tincta& s) {
         s.ConfigureColorSensor(T::ColorResolution::k13bit, T::ColorMeasurementRate::k25ms);
       },
       {WriteOf(Register::kColorSensorRate, 0x50)}},
      {"colour codes whose OR exceeds a byte",
       [](Tincta& s) {
         // 0x150 | 0x201 is 0x351; cut to one byte, that gives 0x51. Likewise 0x318 | 0x7007 is
         // 0x731F, which gives 0x1F.
         s.ConfigureColorSensor(static_cast<T::ColorResolution>(0x150),
                                static_cast<T::ColorMeasurementRate>(0x201));
       },
       {WriteOf(Register::kColorSensorRate, 0x51)}},
      {"default proximity settings",
       [](Tincta& s) {
         s.ConfigureProximitySensor(T::ProximityResolution::k11bit,
                                    T::ProximityMeasurementRate::k50ms);
       },
       {WriteOf(Register::kProximitySensorRate, 0x1C)}},
      {"proximity codes wider than a byte",
       [](Tincta& s) {
         s.ConfigureProximitySensor(static_cast<T::ProximityResolution>(0x318),
                                    static_cast<T::ProximityMeasurementRate>(0x7007));
       },
       {WriteOf(Register::kProximitySensorRate, 0x1F)}},
      {"default LED settings",
       [](Tincta& s) {
         // LED settings take two writes, in this order: frequency and current ORed into the LED
         // register, then the pulse count as a byte of its own.
         s.ConfigureProximitySensorLED(T::LEDPulseFrequency::k60kHz, T::LEDCurrent::kPulse100mA,
                                       32);
       },
       {WriteOf(Register::kProximitySensorLED, 0x1E),
        WriteOf(Register::kProximitySensorPulses, 0x20)}},
      {"LED with no pulses",
       [](Tincta& s) {
         s.ConfigureProximitySensorLED(T::LEDPulseFrequency::k100kHz, T::LEDCurrent::kPulse2mA, 0);
       },
       {WriteOf(Register::kProximitySensorLED, 0x38),
        WriteOf(Register::kProximitySensorPulses, 0x00)}},
      {"LED with the most pulses and codes wider than a byte",
       [](Tincta& s) {
         // 0x128 | 0x405 is 0x52D, which gives 0x2D; 255 pulses is the largest count a byte holds.
         s.ConfigureProximitySensorLED(static_cast<T::LEDPulseFrequency>(0x128),
                                       static_cast<T::LEDCurrent>(0x405), 255);
       },
       {WriteOf(Register::kProximitySensorLED, 0x2D),
        WriteOf(Register::kProximitySensorPulses, 0xFF)}},
  };
  // One sensor serves every case; the call at 394 drops its construction traffic and the previous
  // case's, so each case is compared alone.
  auto sensor = MakeSensor();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_chip->ClearTransfers();
    c.call(*sensor);
    EXPECT_EQ(m_chip->Transfers(), c.writes);
    for (const auto& write : c.writes) {
      // at(0) throws rather than reading past the end if a case lists a write with no bytes.
      EXPECT_EQ(m_chip->GetRegister(write.registerAddress), write.bytes.at(0));
    }
  }
}

// Only the first write fails. The pulse count must still be written, and not skipped because the
// LED write failed.
TEST_F(ConfigurationTest, LedSettingsWritePulsesAfterAFailedFirstWrite) {
  auto sensor = MakeSensor();
  m_chip->FailNextTransfers(1);

  sensor->ConfigureProximitySensorLED(T::LEDPulseFrequency::k90kHz, T::LEDCurrent::kPulse25mA, 7);

  // The third argument marks the LED write as failed; it was still issued with its full byte,
  // 0x33.
  EXPECT_THAT(m_chip->Transfers(),
              ElementsAre(WriteOf(Register::kProximitySensorLED, 0x33, true),
                          WriteOf(Register::kProximitySensorPulses, 7)));
  // The failed write left the register as construction set it, at 0x1E, the same byte the default
  // LED case writes.
  EXPECT_EQ(m_chip->GetRegister(Reg(Register::kProximitySensorLED)), 0x1E);  // kept
  EXPECT_EQ(m_chip->GetRegister(Reg(Register::kProximitySensorPulses)), 7);
}

// Neither simulation nor an unrecognised identity stops a setter from writing: SetGain(k9x) still
// sends 0x03.
TEST_F(ConfigurationTest, WritesGoOutInEveryMode) {
  const struct {
    const char* name;
    std::function<void(SensorEmulator&)> arrange;
  } modes[] = {
      {"simulation", [](SensorEmulator&) { standin::SetSimDevicesEnabled(true); }},
      {"unidentified device", [](SensorEmulator& chip) { chip.SetDeviceId(0x00); }},
  };
  for (const auto& mode : modes) {
    SCOPED_TRACE(mode.name);
    // The mode is arranged before the sensor is made, so it applies when the sensor is
    // constructed.
    mode.arrange(*m_chip);
    auto sensor = MakeSensor();
    sensor->SetGain(T::GainFactor::k9x);
    EXPECT_THAT(m_chip->Transfers(), ElementsAre(WriteOf(Register::kColorSensorGain, 0x03)));
    // Simulated devices are switched off again so that the next mode, which must run in hardware
    // mode, and later tests do not start in simulation.
    standin::SetSimDevicesEnabled(false);
  }
}

}  // namespace
}  // namespace zoven::testing
