// The sensor in hardware mode on the chip emulator, with the fuzzer choosing
// the register contents, the light, the faults (resets included) and a
// sequence of public calls. Every call returns, and each result is checked
// against the bytes that actually crossed the bus: a failed colour read gives
// zero counts, counts from the bus stay within 20 bits, proximity within 11.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <frc/I2C.h>
#include <frc/util/Color.h>
#include <standin/Bus.h>
#include <standin/Reports.h>
#include <zoven/Tincta.h>
#include <zoven/emulator/SensorEmulator.h>

#include "FuzzSupport.h"

using tincta_fuzz::OnColorGrid;
using tincta_fuzz::SameBits;
using zoven::Tincta;
using zoven::emulator::FailedReadFill;
using zoven::emulator::SensorEmulator;

namespace {

constexpr frc::I2C::Port kPort = frc::I2C::kOnboard;
constexpr int kMaxSteps = 64;
constexpr uint32_t kMax20Bit = 0xFFFFF;
constexpr uint32_t kMax11Bit = 0x7FF;

// One transfer as the sensor's channel made it.
struct Seen {
  standin::TransferKind kind;
  int registerAddress;
  int count;
  std::vector<uint8_t> bytes;
  bool failed;
};

std::vector<Seen>& SeenTransfers() {
  static std::vector<Seen>* seen = [] {
    auto* transfers = new std::vector<Seen>();
    standin::SetReportsEchoedToStderr(false);
    standin::AddTransferObserver([transfers](const standin::Transfer& t) {
      if (t.port != kPort || t.address != Tincta::kAddress) {
        return;
      }
      const int stored = t.kind == standin::TransferKind::kRead ? t.count : 1;
      transfers->push_back(
          {t.kind, t.registerAddress, t.count,
           std::vector<uint8_t>(t.data, t.data + stored), t.failed});
    });
    return transfers;
  }();
  return *seen;
}

uint32_t Decode20(const uint8_t* b) {
  return (uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16) & kMax20Bit;
}

uint32_t Decode11(const uint8_t* b) { return (uint32_t{b[0]} | uint32_t{b[1]} << 8) & kMax11Bit; }

// The one read a reading makes: its register and size are fixed.
const Seen& OnlyRead(int registerAddress, int count) {
  const std::vector<Seen>& seen = SeenTransfers();
  TINCTA_FUZZ_CHECK(seen.size() == 1);
  TINCTA_FUZZ_CHECK(seen[0].kind == standin::TransferKind::kRead);
  TINCTA_FUZZ_CHECK(seen[0].registerAddress == registerAddress);
  TINCTA_FUZZ_CHECK(seen[0].count == count);
  return seen[0];
}

// The colour block's counts as the driver must decode them.
Tincta::RawColor DecodeBlock(const uint8_t* block) {
  return Tincta::RawColor(Decode20(block + 9), Decode20(block + 3), Decode20(block + 6),
                          Decode20(block));
}

bool Within20Bits(const Tincta::RawColor& c) {
  return c.red <= kMax20Bit && c.green <= kMax20Bit && c.blue <= kMax20Bit && c.ir <= kMax20Bit;
}

bool SameColor(const frc::Color& a, const frc::Color& b) {
  return SameBits(a.red, b.red) && SameBits(a.green, b.green) && SameBits(a.blue, b.blue);
}

// A single-register reading's value after its transfer: what the bytes left
// in the buffer decode to, 0 when a failed read stored nothing.
void CheckSingleRead(uint32_t value, uint32_t decoded, const Seen& read) {
  if (read.failed) {
    TINCTA_FUZZ_CHECK(value == 0);
  } else {
    TINCTA_FUZZ_CHECK(value == decoded);
  }
}

// Each configuration write: one write of the low byte of the code(s).
void CheckWrite(const Seen& write, Tincta::Register reg, uint8_t byte) {
  TINCTA_FUZZ_CHECK(write.kind == standin::TransferKind::kWrite);
  TINCTA_FUZZ_CHECK(write.registerAddress == static_cast<int>(reg));
  TINCTA_FUZZ_CHECK(write.bytes.size() == 1 && write.bytes[0] == byte);
}

class Session {
 public:
  Session(FuzzedDataProvider& input, std::shared_ptr<SensorEmulator> chip)
      : m_input(input), m_chip(std::move(chip)) {}

  bool Done() const { return m_input.remaining_bytes() == 0; }

  void Construct() {
    standin::ClearDriverStationReports();
    SeenTransfers().clear();
    m_sensor = std::make_unique<Tincta>(kPort);
    const std::vector<Seen>& seen = SeenTransfers();
    const std::vector<std::string> reports = standin::GetDriverStationReports();
    // The identity read comes first and decides the rest.
    TINCTA_FUZZ_CHECK(!seen.empty());
    const Seen& id = seen[0];
    TINCTA_FUZZ_CHECK(id.kind == standin::TransferKind::kRead && id.registerAddress == 0x06 &&
                      id.count == 1);
    if (id.failed) {
      TINCTA_FUZZ_CHECK(reports.size() == 1 &&
                        reports[0] == Tincta::kNotFoundMessage);
      TINCTA_FUZZ_CHECK(seen.size() == 1);
    } else if (id.bytes[0] != Tincta::kExpectedDeviceID) {
      TINCTA_FUZZ_CHECK(reports.size() == 1 &&
                        reports[0] == Tincta::kUnknownDeviceMessage);
      TINCTA_FUZZ_CHECK(seen.size() == 1);
    } else {
      // Six configuration writes and one status read, whatever became of them.
      TINCTA_FUZZ_CHECK(reports.empty());
      TINCTA_FUZZ_CHECK(seen.size() == 8);
      for (int i = 1; i <= 6; ++i) {
        TINCTA_FUZZ_CHECK(seen[static_cast<std::size_t>(i)].kind ==
                              standin::TransferKind::kWrite &&
                          seen[static_cast<std::size_t>(i)].registerAddress == i - 1);
      }
      TINCTA_FUZZ_CHECK(seen[7].kind == standin::TransferKind::kRead &&
                        seen[7].registerAddress == 0x07 && seen[7].count == 1);
    }
  }

  // One fault, or once the sensor exists one public call, chosen by the input.
  void Step() {
    standin::ClearDriverStationReports();
    SeenTransfers().clear();
    switch (m_input.ConsumeIntegralInRange<int>(0, m_sensor ? 21 : 10)) {
      case 0: m_chip->SetAbsent(m_input.ConsumeBool()); break;
      case 1: m_chip->SetDeviceId(m_input.ConsumeIntegral<uint8_t>()); break;
      case 2: m_chip->FailNextTransfers(m_input.ConsumeIntegralInRange<int>(0, 3)); break;
      case 3: m_chip->SetFailReads(m_input.ConsumeBool()); break;
      case 4: m_chip->SetFailWrites(m_input.ConsumeBool()); break;
      case 5:
        m_chip->SetFailedReadFill(m_input.ConsumeBool() ? FailedReadFill::kGarbage
                                                        : FailedReadFill::kNothing);
        break;
      case 6: m_chip->ClearFaults(); break;
      case 7: m_chip->PowerOnReset(); break;
      case 8:
        m_chip->SetRegister(m_input.ConsumeIntegralInRange<int>(0, SensorEmulator::kRegisterCount - 1),
                            m_input.ConsumeIntegral<uint8_t>());
        break;
      case 9:
        m_chip->SetRawCounts(m_input.ConsumeIntegral<uint32_t>(), m_input.ConsumeIntegral<uint32_t>(),
                             m_input.ConsumeIntegral<uint32_t>(), m_input.ConsumeIntegral<uint32_t>());
        break;
      case 10: m_chip->SetProximity(m_input.ConsumeIntegral<uint32_t>()); break;
      case 11: CheckGetRawColor(); break;
      case 12: CheckGetColor(); break;
      case 13: CheckGetCIEColor(); break;
      case 14: CheckGetIR(); break;
      case 15: CheckGetProximity(); break;
      case 16: CheckGetSnapshot(); break;
      case 17: CheckHasReset(); break;
      case 18: CheckSetGain(); break;
      case 19: CheckConfigureColorSensor(); break;
      case 20: CheckConfigureProximitySensor(); break;
      case 21: CheckConfigureProximitySensorLED(); break;
    }
    // Only construction reports.
    TINCTA_FUZZ_CHECK(standin::GetDriverStationReports().empty());
  }

 private:
  void CheckGetRawColor() {
    const Tincta::RawColor raw = m_sensor->GetRawColor();
    const Seen& read = OnlyRead(0x0A, 12);
    TINCTA_FUZZ_CHECK(raw == (read.failed ? Tincta::RawColor(0, 0, 0, 0)
                                          : DecodeBlock(read.bytes.data())));
    TINCTA_FUZZ_CHECK(Within20Bits(raw));
  }

  void CheckGetColor() {
    const frc::Color colour = m_sensor->GetColor();
    const Seen& read = OnlyRead(0x0A, 12);
    const Tincta::RawColor raw =
        read.failed ? Tincta::RawColor(0, 0, 0, 0) : DecodeBlock(read.bytes.data());
    const double r = raw.red;
    const double g = raw.green;
    const double b = raw.blue;
    const double sum = (r + g) + b;
    const frc::Color expected =
        sum == 0.0 ? frc::Color(0.0, 0.0, 0.0) : frc::Color(r / sum, g / sum, b / sum);
    TINCTA_FUZZ_CHECK(SameColor(colour, expected));
    TINCTA_FUZZ_CHECK(OnColorGrid(colour.red) && OnColorGrid(colour.green) &&
                      OnColorGrid(colour.blue));
  }

  void CheckGetCIEColor() {
    const zoven::CIEColor cie = m_sensor->GetCIEColor();
    const Seen& read = OnlyRead(0x0A, 12);
    TINCTA_FUZZ_CHECK(std::isfinite(cie.GetX()) && std::isfinite(cie.GetY()) &&
                      std::isfinite(cie.GetZ()));
    const Tincta::RawColor raw =
        read.failed ? Tincta::RawColor(0, 0, 0, 0) : DecodeBlock(read.bytes.data());
    // Counts to XYZ through the sensor's matrix, row by row, each row adding
    // its red and green products first, then blue.
    static constexpr double kCountsToXYZ[3][3] = {{0.048112847, 0.289453437, -0.084950826},
                                                  {-0.030754752, 0.339680186, -0.071569905},
                                                  {-0.093947499, 0.072838494, 0.34024948}};
    const double rgb[3] = {static_cast<double>(raw.red), static_cast<double>(raw.green),
                           static_cast<double>(raw.blue)};
    double xyz[3];
    for (int row = 0; row < 3; ++row) {
      const double* m = kCountsToXYZ[row];
      xyz[row] = (m[0] * rgb[0] + m[1] * rgb[1]) + m[2] * rgb[2];
    }
    TINCTA_FUZZ_CHECK(SameBits(cie.GetX(), xyz[0]));
    TINCTA_FUZZ_CHECK(SameBits(cie.GetY(), xyz[1]));
    TINCTA_FUZZ_CHECK(SameBits(cie.GetZ(), xyz[2]));
  }

  void CheckGetIR() {
    const double ir = m_sensor->GetIR();
    const Seen& read = OnlyRead(0x0A, 3);
    TINCTA_FUZZ_CHECK(ir >= 0.0 && ir <= kMax20Bit && ir == std::floor(ir));
    CheckSingleRead(static_cast<uint32_t>(ir), Decode20(read.bytes.data()), read);
  }

  void CheckGetProximity() {
    const uint32_t proximity = m_sensor->GetProximity();
    const Seen& read = OnlyRead(0x08, 2);
    TINCTA_FUZZ_CHECK(proximity <= kMax11Bit);
    CheckSingleRead(proximity, Decode11(read.bytes.data()), read);
  }

  void CheckGetSnapshot() {
    const std::optional<Tincta::Snapshot> snapshot = m_sensor->GetSnapshot();
    const Seen& read = OnlyRead(0x08, 14);
    TINCTA_FUZZ_CHECK(snapshot.has_value() == !read.failed);
    if (snapshot) {
      TINCTA_FUZZ_CHECK(snapshot->proximity == Decode11(read.bytes.data()));
      TINCTA_FUZZ_CHECK(snapshot->color == DecodeBlock(read.bytes.data() + 2));
      TINCTA_FUZZ_CHECK(snapshot->proximity <= kMax11Bit && Within20Bits(snapshot->color));
    }
  }

  void CheckHasReset() {
    const bool reset = m_sensor->HasReset();
    const Seen& read = OnlyRead(0x07, 1);
    CheckSingleRead(reset ? 1 : 0, (read.bytes[0] >> 5) & 1, read);
  }

  // Codes are any int: the enumerations have a fixed underlying type, so
  // every value is a valid one, and only its low byte reaches the register.
  template <typename Enum>
  Enum ConsumeCode() {
    return static_cast<Enum>(m_input.ConsumeIntegral<int>());
  }

  static uint8_t LowByte(int code) { return static_cast<uint8_t>(code & 0xFF); }

  void CheckSetGain() {
    const auto gain = ConsumeCode<Tincta::GainFactor>();
    m_sensor->SetGain(gain);
    TINCTA_FUZZ_CHECK(SeenTransfers().size() == 1);
    CheckWrite(SeenTransfers()[0], Tincta::Register::kColorSensorGain,
               LowByte(static_cast<int>(gain)));
  }

  void CheckConfigureColorSensor() {
    const auto res = ConsumeCode<Tincta::ColorResolution>();
    const auto rate = ConsumeCode<Tincta::ColorMeasurementRate>();
    m_sensor->ConfigureColorSensor(res, rate);
    TINCTA_FUZZ_CHECK(SeenTransfers().size() == 1);
    CheckWrite(SeenTransfers()[0], Tincta::Register::kColorSensorRate,
               LowByte(static_cast<int>(res) | static_cast<int>(rate)));
  }

  void CheckConfigureProximitySensor() {
    const auto res = ConsumeCode<Tincta::ProximityResolution>();
    const auto rate = ConsumeCode<Tincta::ProximityMeasurementRate>();
    m_sensor->ConfigureProximitySensor(res, rate);
    TINCTA_FUZZ_CHECK(SeenTransfers().size() == 1);
    CheckWrite(SeenTransfers()[0], Tincta::Register::kProximitySensorRate,
               LowByte(static_cast<int>(res) | static_cast<int>(rate)));
  }

  void CheckConfigureProximitySensorLED() {
    const auto frequency = ConsumeCode<Tincta::LEDPulseFrequency>();
    const auto current = ConsumeCode<Tincta::LEDCurrent>();
    const auto pulses = m_input.ConsumeIntegral<uint8_t>();
    m_sensor->ConfigureProximitySensorLED(frequency, current, pulses);
    // Both writes, the second whatever became of the first.
    TINCTA_FUZZ_CHECK(SeenTransfers().size() == 2);
    CheckWrite(SeenTransfers()[0], Tincta::Register::kProximitySensorLED,
               LowByte(static_cast<int>(frequency) | static_cast<int>(current)));
    CheckWrite(SeenTransfers()[1], Tincta::Register::kProximitySensorPulses, pulses);
  }

  FuzzedDataProvider& m_input;
  std::shared_ptr<SensorEmulator> m_chip;
  std::unique_ptr<Tincta> m_sensor;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  // The transfers are checked through the observer; the chip's own log is
  // kept small, since a chip is made for every input.
  std::shared_ptr<SensorEmulator> chip = SensorEmulator::Attach(kPort, Tincta::kAddress, 16);
  Session session(input, chip);

  // The chip's state before the sensor is constructed: registers, light and
  // faults, all the fuzzer's choice.
  const int presets = input.ConsumeIntegralInRange<int>(0, 8);
  for (int i = 0; i < presets; ++i) {
    session.Step();
  }
  session.Construct();
  for (int i = 0; i < kMaxSteps && !session.Done(); ++i) {
    session.Step();
  }
  standin::DetachDevice(kPort, Tincta::kAddress);
  return 0;
}
