// Every public operation of the sensor against every fault the emulator can
// inject, as one table of documented outcomes. Construction meets the fault
// on the chip it probes; every other operation runs on a sensor constructed on
// a healthy chip that then develops the fault, as a cable or a brown-out
// would do to a running robot.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SensorTestSupport.h"

namespace zoven::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using emulator::FailedReadFill;

enum class Fault {
  kAbsent,            // nothing answers at the address
  kWrongIdentity,     // another device's identity byte
  kFailNextTransfer,  // the next transfer fails, later ones work
  kFailReads,         // every read fails, storing nothing
  kFailWrites,        // every write fails
  kGarbageOnFailure,  // every read fails and leaves noise in the buffer
  kReset,             // the chip went through a power-on reset
};
constexpr std::size_t kFaultCount = 7;
constexpr std::array<Fault, kFaultCount> kFaults = {
    Fault::kAbsent,    Fault::kWrongIdentity,    Fault::kFailNextTransfer, Fault::kFailReads,
    Fault::kFailWrites, Fault::kGarbageOnFailure, Fault::kReset};

enum class Operation {
  kConstruct,
  kGetRawColor,
  kGetColor,
  kGetCIEColor,
  kGetIR,
  kGetProximity,
  kGetSnapshot,
  kSetGain,
  kConfigureColorSensor,
  kConfigureProximitySensor,
  kConfigureProximitySensorLED,
  kHasReset,
};

// What an operation gives under a fault. Every cell also promises: the call
// returns, throws nothing, and only construction reports to the driver station.
enum Outcome {
  // Construction.
  kIdentified,    // no report; the default configuration written; the power-on reset flag consumed
  kUnconfigured,  // no report; the writes were lost, so the chip keeps its power-on settings
  kNotFound,      // Tincta::kNotFoundMessage, and nothing written
  kUnknown,       // Tincta::kUnknownDeviceMessage, and nothing written
  // Readings.
  kReading,  // the light the chip sees
  kFailed,   // zero counts, black, 0 and no snapshot: a failed read
  kDark,     // a successful read of zeros: the reset chip measures nothing until configured anew
  // Configuration.
  kStored,        // the register holds the new setting
  kDropped,       // silently lost: the register keeps its setting
  kFirstDropped,  // of the LED's two writes the first is lost, the pulse count still stored
  // HasReset.
  kResetSeen,  // true
  kNoReset,    // false
};

struct Row {
  Operation operation;
  const char* name;
  std::array<Outcome, kFaultCount> outcomes;
};

// clang-format off
constexpr Row kMatrix[] = {
  //                                                            absent     wrong id  fail next     fail reads  fail writes    garbage     reset
  {Operation::kConstruct,                   "constructor",     {kNotFound, kUnknown, kNotFound,    kNotFound,  kUnconfigured, kNotFound,  kIdentified}},
  {Operation::kGetRawColor,                 "GetRawColor",     {kFailed,   kReading, kFailed,      kFailed,    kReading,      kFailed,    kDark}},
  {Operation::kGetColor,                    "GetColor",        {kFailed,   kReading, kFailed,      kFailed,    kReading,      kFailed,    kDark}},
  {Operation::kGetCIEColor,                 "GetCIEColor",     {kFailed,   kReading, kFailed,      kFailed,    kReading,      kFailed,    kDark}},
  {Operation::kGetIR,                       "GetIR",           {kFailed,   kReading, kFailed,      kFailed,    kReading,      kFailed,    kDark}},
  {Operation::kGetProximity,                "GetProximity",    {kFailed,   kReading, kFailed,      kFailed,    kReading,      kFailed,    kDark}},
  {Operation::kGetSnapshot,                 "GetSnapshot",     {kFailed,   kReading, kFailed,      kFailed,    kReading,      kFailed,    kDark}},
  {Operation::kSetGain,                     "SetGain",         {kDropped,  kStored,  kDropped,     kStored,    kDropped,      kStored,    kStored}},
  {Operation::kConfigureColorSensor,        "ConfigureColorSensor",
                                                               {kDropped,  kStored,  kDropped,     kStored,    kDropped,      kStored,    kStored}},
  {Operation::kConfigureProximitySensor,    "ConfigureProximitySensor",
                                                               {kDropped,  kStored,  kDropped,     kStored,    kDropped,      kStored,    kStored}},
  {Operation::kConfigureProximitySensorLED, "ConfigureProximitySensorLED",
                                                               {kDropped,  kStored,  kFirstDropped, kStored,   kDropped,      kStored,    kStored}},
  {Operation::kHasReset,                    "HasReset",        {kNoReset,  kNoReset, kNoReset,     kNoReset,   kNoReset,      kNoReset,   kResetSeen}},
};
// clang-format on

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::kAbsent: return "absent device";
    case Fault::kWrongIdentity: return "wrong identity";
    case Fault::kFailNextTransfer: return "failure of the next transfer";
    case Fault::kFailReads: return "failing reads";
    case Fault::kFailWrites: return "failing writes";
    case Fault::kGarbageOnFailure: return "garbage on failure";
    case Fault::kReset: return "reset";
  }
  return "?";
}

void Inject(Fault fault, SensorEmulator& chip) {
  switch (fault) {
    case Fault::kAbsent: chip.SetAbsent(true); break;
    case Fault::kWrongIdentity: chip.SetDeviceId(0xC3); break;
    case Fault::kFailNextTransfer: chip.FailNextTransfers(1); break;
    case Fault::kFailReads: chip.SetFailReads(true); break;
    case Fault::kFailWrites: chip.SetFailWrites(true); break;
    case Fault::kGarbageOnFailure:
      chip.SetFailedReadFill(FailedReadFill::kGarbage);
      chip.SetFailReads(true);
      break;
    case Fault::kReset: chip.PowerOnReset(); break;
  }
}

// The light the chip sees: equal counts, whose colour and CIE values are known.
constexpr uint32_t kCount = 1000;
constexpr uint32_t kInfrared = 500;
constexpr uint32_t kProximity = 1234;

// The configuration registers 0x00 to 0x05.
using ConfigBytes = std::array<uint8_t, 6>;
constexpr ConfigBytes kDefaultConfig = {0x07, 0x1E, 0x20, 0x1C, 0x12, 0x01};

ConfigBytes ConfigOf(const SensorEmulator& chip) {
  ConfigBytes bytes{};
  for (int reg = 0; reg < 6; ++reg) {
    bytes[static_cast<std::size_t>(reg)] = chip.GetRegister(reg);
  }
  return bytes;
}

// A register's place among the configuration bytes.
constexpr std::size_t At(Register reg) { return static_cast<std::size_t>(reg); }

constexpr int kResetFlag = 0x20;

class FaultMatrixTest : public EmulatedSensorTest {
 protected:
  void CheckConstruction(Outcome outcome) {
    const ConfigBytes before = ConfigOf(*m_chip);
    Tincta sensor(kPort);
    const std::vector<std::string> reports = standin::GetDriverStationReports();
    switch (outcome) {
      case kIdentified:
        EXPECT_THAT(reports, IsEmpty());
        EXPECT_EQ(ConfigOf(*m_chip), kDefaultConfig);
        EXPECT_EQ(m_chip->GetRegister(Reg(Register::kMainStatus)) & kResetFlag, 0);
        break;
      case kUnconfigured:
        EXPECT_THAT(reports, IsEmpty());
        EXPECT_EQ(ConfigOf(*m_chip), before);
        break;
      case kNotFound:
      case kUnknown:
        EXPECT_THAT(reports, ElementsAre(outcome == kNotFound ? Tincta::kNotFoundMessage
                                                              : Tincta::kUnknownDeviceMessage));
        EXPECT_EQ(ConfigOf(*m_chip), before);
        for (const TransferRecord& t : m_chip->Transfers()) {
          EXPECT_EQ(t.kind, standin::TransferKind::kRead);
        }
        break;
      default:
        FAIL() << "not an outcome of construction";
    }
  }

  void CheckReading(Operation operation, Outcome outcome, Tincta& sensor) {
    ASSERT_TRUE(outcome == kReading || outcome == kFailed || outcome == kDark)
        << "not an outcome of a reading";
    const bool lit = outcome == kReading;
    const uint32_t count = lit ? kCount : 0;
    switch (operation) {
      case Operation::kGetRawColor:
        EXPECT_EQ(sensor.GetRawColor(), Tincta::RawColor(count, count, count, lit ? kInfrared : 0));
        break;
      case Operation::kGetColor: {
        // Equal counts give a third in each component; none give black.
        const frc::Color expected = lit ? frc::Color(1.0 / 3, 1.0 / 3, 1.0 / 3) : frc::Color(0.0, 0.0, 0.0);
        EXPECT_EQ(sensor.GetColor(), expected);
        break;
      }
      case Operation::kGetCIEColor: {
        const CIEColor cie = sensor.GetCIEColor();
        EXPECT_NEAR(cie.GetX(), lit ? 252.615458 : 0.0, 1e-6);
        EXPECT_NEAR(cie.GetY(), lit ? 237.355529 : 0.0, 1e-6);
        EXPECT_NEAR(cie.GetZ(), lit ? 319.140475 : 0.0, 1e-6);
        break;
      }
      case Operation::kGetIR:
        EXPECT_EQ(sensor.GetIR(), lit ? kInfrared : 0.0);
        break;
      case Operation::kGetProximity:
        EXPECT_EQ(sensor.GetProximity(), lit ? kProximity : 0u);
        break;
      case Operation::kGetSnapshot: {
        // The one reading that tells a failed read from darkness.
        const std::optional<Tincta::Snapshot> snapshot = sensor.GetSnapshot();
        ASSERT_EQ(snapshot.has_value(), outcome != kFailed);
        if (snapshot) {
          EXPECT_EQ(snapshot->color, Tincta::RawColor(count, count, count, lit ? kInfrared : 0));
          EXPECT_EQ(snapshot->proximity, lit ? kProximity : 0u);
        }
        break;
      }
      default:
        FAIL() << "not a reading";
    }
  }

  void CheckConfiguration(Operation operation, Outcome outcome, Tincta& sensor) {
    ConfigBytes expected = ConfigOf(*m_chip);
    const ConfigBytes before = expected;
    switch (operation) {
      case Operation::kSetGain:
        sensor.SetGain(Tincta::GainFactor::k18x);
        expected[At(Register::kColorSensorGain)] = 0x04;
        break;
      case Operation::kConfigureColorSensor:
        sensor.ConfigureColorSensor(Tincta::ColorResolution::k16bit,
                                    Tincta::ColorMeasurementRate::k500ms);
        expected[At(Register::kColorSensorRate)] = 0x44;
        break;
      case Operation::kConfigureProximitySensor:
        sensor.ConfigureProximitySensor(Tincta::ProximityResolution::k9bit,
                                        Tincta::ProximityMeasurementRate::k200ms);
        expected[At(Register::kProximitySensorRate)] = 0x0E;
        break;
      case Operation::kConfigureProximitySensorLED:
        sensor.ConfigureProximitySensorLED(Tincta::LEDPulseFrequency::k90kHz,
                                           Tincta::LEDCurrent::kPulse25mA, 7);
        expected[At(Register::kProximitySensorLED)] = 0x33;
        expected[At(Register::kProximitySensorPulses)] = 7;
        break;
      default:
        FAIL() << "not a configuration operation";
    }
    switch (outcome) {
      case kStored:
        EXPECT_EQ(ConfigOf(*m_chip), expected);
        break;
      case kDropped:
        EXPECT_EQ(ConfigOf(*m_chip), before);
        break;
      case kFirstDropped:
        expected[At(Register::kProximitySensorLED)] = before[At(Register::kProximitySensorLED)];
        EXPECT_EQ(ConfigOf(*m_chip), expected);
        break;
      default:
        FAIL() << "not an outcome of configuration";
    }
  }

  void CheckCell(Operation operation, Fault fault, Outcome outcome) {
    if (operation == Operation::kConstruct) {
      Inject(fault, *m_chip);
      CheckConstruction(outcome);
      return;
    }
    std::unique_ptr<Tincta> sensor = MakeSensor();
    ASSERT_THAT(standin::GetDriverStationReports(), IsEmpty());
    // A measurement at the settings the sensor wrote.
    m_chip->SetRawCounts(kCount, kCount, kCount, kInfrared);
    m_chip->SetProximity(kProximity);
    Inject(fault, *m_chip);
    switch (operation) {
      case Operation::kHasReset:
        ASSERT_TRUE(outcome == kResetSeen || outcome == kNoReset);
        EXPECT_EQ(sensor->HasReset(), outcome == kResetSeen);
        break;
      case Operation::kSetGain:
      case Operation::kConfigureColorSensor:
      case Operation::kConfigureProximitySensor:
      case Operation::kConfigureProximitySensorLED:
        CheckConfiguration(operation, outcome, *sensor);
        break;
      default:
        CheckReading(operation, outcome, *sensor);
        break;
    }
    EXPECT_THAT(standin::GetDriverStationReports(), IsEmpty());
  }
};

TEST_F(FaultMatrixTest, EveryOperationUnderEveryFaultGivesItsDocumentedOutcome) {
  for (const Row& row : kMatrix) {
    for (std::size_t f = 0; f < kFaultCount; ++f) {
      SCOPED_TRACE(std::string(row.name) + " under " + FaultName(kFaults[f]));
      // A fresh chip for every cell, so no fault stays armed into the next.
      TearDown();
      SetUp();
      CheckCell(row.operation, kFaults[f], row.outcomes[f]);
    }
  }
}

}  // namespace
}  // namespace zoven::testing
