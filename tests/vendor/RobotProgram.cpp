// A robot program as a team builds it: compiled against the vendor library's
// packaged headers and the platform's headers, linked against the packaged
// libTincta and the platform's libraries by their own names. It drives the
// library through everything that crosses between the two: the channel
// (frc::I2C and its HAL calls), the driver-station report (HAL_SendError;
// through wpi::Twine up to 2021), the error state up to 2021 (frc::ErrorBase's
// table of virtual functions) and simulated devices (hal::SimDevice). Builds
// against every season's headers (C++17 to 2022, C++20 from 2023, C++23 in 2027). Prints one
// line per check; exits 1 on a failure.
//
// The register model and the simulator's side use the stand-in's additions
// (standin::AttachDevice, the HAL_GetSim* lookups); everything the library
// itself calls is the platform's interface.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// Each season's names, as a team's program of that season writes them.
#if __has_include(<wpi/hardware/bus/I2C.hpp>)
#include <wpi/hal/SimDevice.h>
#include <wpi/hardware/bus/I2C.hpp>
#include <wpi/util/Color.hpp>
using Color = wpi::util::Color;
constexpr wpi::I2C::Port kFirstPort = wpi::I2C::Port::PORT_0;
constexpr wpi::I2C::Port kSecondPort = wpi::I2C::Port::PORT_1;
#else
#include <frc/I2C.h>
#include <frc/util/Color.h>
#include <hal/SimDevice.h>
using Color = frc::Color;
constexpr frc::I2C::Port kFirstPort = frc::I2C::kOnboard;
constexpr frc::I2C::Port kSecondPort = frc::I2C::kMXP;
#endif
#include <standin/Bus.h>
#include <standin/Reports.h>
#include <standin/Simulation.h>
#include <zoven/ColorMatch.h>
#include <zoven/Tincta.h>

// The simulator's lookups, which the stand-in's hal/SimDevice.h declares; repeated
// here so that the program also compiles against the platform's own headers.
extern "C" {
HAL_SimDeviceHandle HAL_GetSimDeviceHandle(const char* name);
HAL_SimValueHandle HAL_GetSimValueHandle(HAL_SimDeviceHandle device, const char* name);
}

namespace {

int g_failures = 0;
int g_checks = 0;

void Check(bool ok, const std::string& what) {
  ++g_checks;
  if (!ok) {
    ++g_failures;
  }
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
}

constexpr uint32_t kRed = 3000, kGreen = 1500, kBlue = 500, kIR = 100, kProximity = 1200;

// The chip as registers: identity, status, proximity and the colour block
// (infrared, green, blue, red; 3 little-endian bytes each). Keeps the writes.
class RegisterModel : public standin::I2CDevice {
 public:
  RegisterModel() {
    m_registers[0x06] = 0xC2;
    m_registers[0x07] = 0x20;  // reset flag, as at power-up
    Put(0x08, kProximity, 2);
    Put(0x0A, kIR, 3);
    Put(0x0D, kGreen, 3);
    Put(0x10, kBlue, 3);
    Put(0x13, kRed, 3);
  }
  bool Read(int reg, int count, uint8_t* data) override {
    if (reg + count > static_cast<int>(sizeof m_registers)) {
      return true;
    }
    for (int i = 0; i < count; ++i) {
      data[i] = m_registers[reg + i];
    }
    if (reg <= 0x07 && 0x07 < reg + count) {
      m_registers[0x07] = 0;  // reading the status clears it
    }
    return false;
  }
  bool Write(int reg, uint8_t data) override {
    writes.push_back({reg, data});
    if (reg <= 0x05) {
      m_registers[reg] = data;
    }
    return false;
  }
  std::vector<std::pair<int, int>> writes;

 private:
  void Put(int reg, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      m_registers[reg + i] = static_cast<uint8_t>(value >> (8 * i));
    }
  }
  uint8_t m_registers[0x20] = {};
};

bool SameColor(const Color& a, const Color& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

void RegisterModelOnOnboardPort() {
  auto model = std::make_shared<RegisterModel>();
  standin::AttachDevice(kFirstPort, zoven::Tincta::kAddress, model);
  {
    zoven::Tincta sensor(kFirstPort);
    Check(!model->writes.empty() && model->writes.front() == std::make_pair(0x00, 0x07),
          "construction writes the default configuration, main control first");
    const zoven::Tincta::RawColor raw = sensor.GetRawColor();
    Check(raw.red == kRed && raw.green == kGreen && raw.blue == kBlue && raw.ir == kIR,
          "raw counts read through the platform's channel");
    Check(sensor.GetProximity() == kProximity, "proximity read through the platform's channel");
    Check(SameColor(sensor.GetColor(), Color(0.6, 0.3, 0.1)), "colour from the counts");
    const auto snapshot = sensor.GetSnapshot();
    Check(snapshot && snapshot->proximity == kProximity && snapshot->color.red == kRed,
          "one-transaction snapshot");
    Check(!sensor.HasReset(), "the power-up reset flag was cleared at construction");
#if __has_include(<frc/ErrorBase.h>)
    // Through the table of virtual functions the platform's library provides.
    Check(sensor.GetError().GetCode() == 0 && !sensor.StatusIsFatal(), "no error recorded");
    sensor.SetError(-7, "checked", "RobotProgram.cpp", "RegisterModelOnOnboardPort", 1);
    Check(sensor.GetError().GetCode() == -7 && sensor.GetError().GetMessage() == "checked",
          "error state kept through the platform's ErrorBase");
    sensor.ClearError();
    Check(sensor.GetError().GetCode() == 0, "error cleared");
#endif

    zoven::ColorMatch matcher;
    // Doubles: from 2023 the colour's (int, int, int) constructor takes 0..255.
    matcher.AddColorMatch(Color(1.0, 0.0, 0.0));
    matcher.AddColorMatch(Color(0.0, 1.0, 0.0));
    double confidence = 0.0;
    const Color closest = matcher.MatchClosestColor(sensor.GetColor(), confidence);
    Check(SameColor(closest, Color(1.0, 0.0, 0.0)) && confidence > 0.6, "matcher finds red");
  }
  standin::DetachDevice(kFirstPort, zoven::Tincta::kAddress);
}

void MissingSensorIsReported() {
  standin::ClearDriverStationReports();
  standin::SetReportsEchoedToStderr(false);
  {
    zoven::Tincta absent(kSecondPort);
    Check(absent.GetRawColor() == zoven::Tincta::RawColor(0, 0, 0, 0), "absent sensor reads zero");
  }
  const std::vector<std::string> reports = standin::GetDriverStationReports();
  Check(reports.size() == 1 && reports[0] == "Could not find ZOVEN color sensor",
        "the driver station receives the report's text");
  standin::SetReportsEchoedToStderr(true);
}

void SimulatedSensor() {
  standin::SetSimDevicesEnabled(true);
  {
    zoven::Tincta sensor(kSecondPort);
    const HAL_SimDeviceHandle device = HAL_GetSimDeviceHandle("ZOVEN Tincta[1,82]");
    Check(device != 0, "simulated device registered as \"ZOVEN Tincta[1,82]\"");
    const char* names[] = {"Red", "Green", "Blue", "IR", "Proximity"};
    const double values[] = {400.0, 300.0, 300.0, 77.5, 900.0};
    bool all = true;
    for (int i = 0; i < 5; ++i) {
      const HAL_SimValueHandle value = HAL_GetSimValueHandle(device, names[i]);
      all = all && value != 0;
      const HAL_Value set = HAL_MakeDouble(values[i]);
      HAL_SetSimValue(value, &set);
    }
    Check(all, "the five simulated values exist");
    const zoven::Tincta::RawColor raw = sensor.GetRawColor();
    Check(raw.red == 400 && raw.green == 300 && raw.blue == 300, "simulated counts");
    Check(sensor.GetIR() == 77.5 && sensor.GetProximity() == 900, "simulated IR and proximity");
    Check(SameColor(sensor.GetColor(), Color(0.4, 0.3, 0.3)), "simulated colour");
  }
  Check(HAL_GetSimDeviceHandle("ZOVEN Tincta[1,82]") == 0,
        "the simulated device is freed with the sensor");
  standin::SetSimDevicesEnabled(false);
}

}  // namespace

int main() {
  standin::SetBusDevicePath(kFirstPort, "");
  standin::SetBusDevicePath(kSecondPort, "");
  RegisterModelOnOnboardPort();
  MissingSensorIsReported();
  SimulatedSensor();
  std::printf("robot program: %d of %d checks passed\n", g_checks - g_failures, g_checks);
  return g_failures == 0 ? 0 : 1;
}
