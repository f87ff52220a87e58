// A Windows robot simulation's use of Tincta, built for the MSVC ABI
// (clang --target=x86_64-pc-windows-msvc, linked by lld-link against
// Tincta.lib) while Tincta.dll is built by MinGW: only the C interface
// crosses. There is no MSVC standard library on the build machine, so the
// program uses the compiler's freestanding headers and declares the few C
// runtime (ucrtbase.dll) and platform (HAL) calls it makes itself.
//
// It plays both sides of a desktop simulation: the simulator, which sets the
// simulated device's values through the platform's C calls and puts an
// emulated chip on the bus (TestBench.h), and the robot program, which reads
// the sensor. Prints one line per check; exits 1 if any failed.

#include <stdarg.h>
#include <stdint.h>

#include <zoven/TinctaC.h>

#include "TestBench.h"

extern "C" {

// The C runtime, as the Universal CRT exports it.
__declspec(dllimport) void* __acrt_iob_func(unsigned index);
__declspec(dllimport) int __stdio_common_vfprintf(uint64_t options, void* stream,
                                                  const char* format, void* locale,
                                                  va_list arguments);
__declspec(dllimport) void exit(int status);

// MSVC's static runtime defines this for every program that uses floating point.
int _fltused = 0;

// The platform's simulated-device calls, as its HAL declares them.
typedef int32_t HAL_SimDeviceHandle;
typedef int32_t HAL_SimValueHandle;
struct HAL_Value {
  union {
    int32_t v_boolean;
    double v_double;
    int32_t v_enum;
    int32_t v_int;
    int64_t v_long;
  } data;
  int32_t type;
};
static_assert(sizeof(HAL_Value) == 16, "the HAL's tagged value");
const int32_t HAL_DOUBLE = 0x02;
__declspec(dllimport) HAL_SimDeviceHandle HAL_GetSimDeviceHandle(const char* name);
__declspec(dllimport) HAL_SimValueHandle HAL_GetSimValueHandle(HAL_SimDeviceHandle device,
                                                               const char* name);
__declspec(dllimport) void HAL_SetSimValue(HAL_SimValueHandle handle, const HAL_Value* value);

}  // extern "C"

namespace {

int g_passed = 0;
int g_failed = 0;

void Print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  __stdio_common_vfprintf(0, __acrt_iob_func(1), format, nullptr, arguments);
  va_end(arguments);
}

void Check(bool ok, const char* what) {
  Print("%s %s\n", ok ? "ok  " : "FAIL", what);
  (ok ? g_passed : g_failed) += 1;
}

#if TINCTA_COLOR_CEILING
// The colour value's quantisation of a component from 2024: up to its 1/4096 step.
double Quantised(double value) {
  const double scaled = value * 4096.0;
  int steps = static_cast<int>(scaled);
  if (steps < scaled) {
    ++steps;
  }
  return steps / 4096.0;
}
#else
// The colour value's quantisation of a component before 2024: the middle of
// its 1/4096 step.
double Quantised(double value) { return (static_cast<int>(value * 4096.0) + 0.5) / 4096.0; }
#endif

bool SameColor(const ZovenColor& a, double red, double green, double blue) {
  return a.red == red && a.green == green && a.blue == blue;
}

bool SameCounts(const ZovenRawColor& c, uint32_t red, uint32_t green, uint32_t blue,
                uint32_t ir) {
  return c.red == red && c.green == green && c.blue == blue && c.ir == ir;
}

void SetSimulated(HAL_SimDeviceHandle device, const char* name, double value) {
  HAL_Value tagged{};
  tagged.data.v_double = value;
  tagged.type = HAL_DOUBLE;
  HAL_SetSimValue(HAL_GetSimValueHandle(device, name), &tagged);
}

// The simulator sets the five simulated values; the readings follow them and
// the bus is left alone.
void SimulatedSensor() {
  TinctaTestBench_SetSimDevicesEnabled(1);
  ZovenTincta* sensor = nullptr;
  Check(ZovenTincta_Create(ZOVEN_PORT_MXP, &sensor) == ZOVEN_OK, "simulation: sensor created");
  const HAL_SimDeviceHandle device = HAL_GetSimDeviceHandle(ZOVEN_TINCTA_SIM_DEVICE_NAME "[1,82]");
  Check(device != 0, "simulation: the simulator finds \"ZOVEN Tincta[1,82]\"");
  SetSimulated(device, ZOVEN_TINCTA_SIM_RED_NAME, 300.0);
  SetSimulated(device, ZOVEN_TINCTA_SIM_GREEN_NAME, 200.0);
  SetSimulated(device, ZOVEN_TINCTA_SIM_BLUE_NAME, 100.0);
  SetSimulated(device, ZOVEN_TINCTA_SIM_IR_NAME, 12.75);
  SetSimulated(device, ZOVEN_TINCTA_SIM_PROXIMITY_NAME, 1999.9);

  ZovenRawColor raw{};
  Check(ZovenTincta_GetRawColor(sensor, &raw) == ZOVEN_OK && SameCounts(raw, 300, 200, 100, 12),
        "simulation: raw counts 300 200 100 12");
  ZovenColor color{};
  Check(ZovenTincta_GetColor(sensor, &color) == ZOVEN_OK &&
            SameColor(color, Quantised(300.0 / 600), Quantised(200.0 / 600), Quantised(100.0 / 600)),
        "simulation: colour 1/2 1/3 1/6, quantised");
  double ir = 0.0;
  Check(ZovenTincta_GetIR(sensor, &ir) == ZOVEN_OK && ir == 12.75, "simulation: IR 12.75");
  uint32_t proximity = 0;
  Check(ZovenTincta_GetProximity(sensor, &proximity) == ZOVEN_OK && proximity == 1999,
        "simulation: proximity 1999");
  int32_t reset = -1;
  Check(ZovenTincta_HasReset(sensor, &reset) == ZOVEN_OK && reset == 0,
        "simulation: no reset");
  Print("     simulation: colour %.17g %.17g %.17g\n", color.red, color.green, color.blue);

  ZovenTincta_Destroy(sensor);
  Check(HAL_GetSimDeviceHandle(ZOVEN_TINCTA_SIM_DEVICE_NAME "[1,82]") == 0,
        "simulation: destroying the sensor frees its device");
  TinctaTestBench_SetSimDevicesEnabled(0);
}

// An emulated chip on the onboard port: construction writes the default
// configuration over the bus, and the readings decode the chip's registers.
void EmulatedChip() {
  Check(TinctaTestBench_AttachChip(ZOVEN_PORT_ONBOARD, 1000, 3000, 500, 40, 700) == 0,
        "hardware: chip attached");
  ZovenTincta* sensor = nullptr;
  Check(ZovenTincta_Create(ZOVEN_PORT_ONBOARD, &sensor) == ZOVEN_OK, "hardware: sensor created");
  Check(TinctaTestBench_Register(ZOVEN_PORT_ONBOARD, 0x04) == 0x12 &&
            TinctaTestBench_Register(ZOVEN_PORT_ONBOARD, 0x05) == 0x01,
        "hardware: default configuration written");

  ZovenRawColor raw{};
  Check(ZovenTincta_GetRawColor(sensor, &raw) == ZOVEN_OK && SameCounts(raw, 1000, 3000, 500, 40),
        "hardware: raw counts 1000 3000 500 40");

  // The library's background reader: a thread of its own inside the DLL.
  ZovenTinctaReader* reader = nullptr;
  int32_t polled = 0;
  ZovenReading reading{};
  // A reading is new once the chip has measured: let it measure, then wait
  // as long as it takes for the poll that brings it.
  bool measured = ZovenTinctaReader_CreateFor(sensor, &reader) == ZOVEN_OK &&
                  ZovenTinctaReader_WaitForPolls(reader, 1, INT64_MAX, &polled) == ZOVEN_OK &&
                  polled == 1 &&
                  TinctaTestBench_Measure(ZOVEN_PORT_ONBOARD, 1000, 3000, 500, 40, 700) == 0 &&
                  ZovenTinctaReader_GetReading(reader, &reading) == ZOVEN_OK;
  while (measured && reading.sequence == 0) {
    measured = ZovenTinctaReader_WaitForPolls(reader, reading.polls + 1, INT64_MAX, &polled) ==
                   ZOVEN_OK &&
               polled == 1 && ZovenTinctaReader_GetReading(reader, &reading) == ZOVEN_OK;
  }
  Check(measured && SameCounts(reading.raw, 1000, 3000, 500, 40) && reading.proximity == 700 &&
            reading.connected == 1 && reading.ageNanoseconds >= 0,
        "reader: a poll on its own thread brings the counts");
  ZovenTinctaReader_Destroy(reader);
  ZovenSnapshot snapshot{};
  Check(ZovenTincta_GetSnapshot(sensor, &snapshot) == ZOVEN_OK &&
            SameCounts(snapshot.color, 1000, 3000, 500, 40) && snapshot.proximity == 700,
        "hardware: snapshot with proximity 700");
  ZovenColor color{};
  Check(ZovenTincta_GetColor(sensor, &color) == ZOVEN_OK &&
            SameColor(color, Quantised(1000.0 / 4500), Quantised(3000.0 / 4500), Quantised(500.0 / 4500)),
        "hardware: colour 2/9 2/3 1/9, quantised");
  ZovenCIEColor cie{};
  Check(ZovenTincta_GetCIEColor(sensor, &cie) == ZOVEN_OK && cie.Y > 0.0,
        "hardware: CIE colour");
  Print("     hardware: CIE %.17g %.17g %.17g\n", cie.X, cie.Y, cie.Z);

  Check(ZovenTincta_SetGain(sensor, ZOVEN_GAIN_18X) == ZOVEN_OK &&
            TinctaTestBench_Register(ZOVEN_PORT_ONBOARD, 0x05) == 0x04,
        "hardware: gain 18x written");
  Check(ZovenTincta_SetGain(sensor, 5) == ZOVEN_INVALID_ARGUMENT &&
            TinctaTestBench_Register(ZOVEN_PORT_ONBOARD, 0x05) == 0x04,
        "hardware: gain code 5 refused, nothing written");
  ZovenSettings settings = ZOVEN_SETTINGS_INIT;
  Check(ZovenTincta_GetSettings(sensor, &settings) == ZOVEN_OK &&
            settings.gain == ZOVEN_GAIN_18X && settings.ledPulses == 32 &&
            settings.colorResolution == ZOVEN_COLOR_19BIT,
        "hardware: settings remembered");
  ZovenStatusSnapshot status{};
  int32_t connected = 0;
  Check(ZovenTincta_GetStatusSnapshot(sensor, &status) == ZOVEN_OK &&
            (status.status & ZOVEN_STATUS_RESET_FLAG) == 0 && status.snapshot.proximity == 700 &&
            ZovenTincta_IsConnected(sensor, &connected) == ZOVEN_OK && connected == 1,
        "hardware: status snapshot, no reset, connected");

  // The reading matched against targets the program keeps.
  ZovenColorMatch* matcher = nullptr;
  Check(ZovenColorMatch_Create(&matcher) == ZOVEN_OK, "matcher created");
  const ZovenColor green{0.2, 0.65, 0.15};
  const ZovenColor red{0.7, 0.2, 0.1};
  ZovenColorMatch_AddColorMatch(matcher, &green);
  ZovenColorMatch_AddColorMatch(matcher, &red);
  ZovenColor match{};
  double confidence = 0.0;
  Check(ZovenColorMatch_MatchColor(matcher, &color, &match, &confidence) == ZOVEN_OK &&
            SameColor(match, 0.2, 0.65, 0.15) && confidence > 0.95,
        "matcher: the reading matches the green target as stored");
  const ZovenColor pureRed{1.0, 0.0, 0.0};
  Check(ZovenColorMatch_MatchColor(matcher, &pureRed, &match, &confidence) == ZOVEN_NO_VALUE &&
            confidence == 0.0,
        "matcher: pure red matches nothing, confidence 0");
  ZovenColorMatch_Destroy(matcher);

  ZovenTincta_Destroy(sensor);
  TinctaTestBench_DetachChip(ZOVEN_PORT_ONBOARD);
}

// Three sensors behind an emulated multiplexer on the MXP port: each reads
// the chip on its own channel, a power glitch of the switch costs one
// transfer, and the simulated ones have a device each.
void Multiplexer() {
  ZovenI2CMux* mux = nullptr;
  Check(ZovenI2CMux_Create(ZOVEN_PORT_MXP, 0x78, &mux) == ZOVEN_INVALID_ARGUMENT && mux == nullptr,
        "multiplexer: address 0x78 refused");
  Check(TinctaTestBench_AttachMux(ZOVEN_PORT_MXP, 0x70, 0x92) == 0,
        "multiplexer: chips on channels 1, 4 and 7");
  const int32_t channels[] = {1, 4, 7};
  for (int32_t i = 0; i < 3; ++i) {
    TinctaTestBench_MeasureOnMux(ZOVEN_PORT_MXP, channels[i], 1000u + 100u * i, 2000, 3000,
                                 40, 500u + 100u * i);
  }
  Check(ZovenI2CMux_Create(ZOVEN_PORT_MXP, ZOVEN_MUX_DEFAULT_ADDRESS, &mux) == ZOVEN_OK,
        "multiplexer: handle created");
  ZovenTincta* sensors[3] = {};
  bool created = ZovenTincta_CreateOnMux(mux, 8, &sensors[0]) == ZOVEN_INVALID_ARGUMENT;
  for (int32_t i = 0; i < 3; ++i) {
    created = created && ZovenTincta_CreateOnMux(mux, channels[i], &sensors[i]) == ZOVEN_OK;
  }
  ZovenI2CMux_Destroy(mux);
  Check(created, "multiplexer: channel 8 refused, sensors on 1, 4 and 7 created");
  bool own = true;
  for (int round = 0; round < 2; ++round) {
    for (int32_t i = 0; i < 3; ++i) {
      ZovenSnapshot snapshot{};
      own = own && ZovenTincta_GetSnapshot(sensors[i], &snapshot) == ZOVEN_OK &&
            SameCounts(snapshot.color, 1000u + 100u * i, 2000, 3000, 40) &&
            snapshot.proximity == 500u + 100u * i;
    }
  }
  Check(own, "multiplexer: each sensor reads the chip on its own channel");
  TinctaTestBench_MuxGlitch(ZOVEN_PORT_MXP);
  ZovenSnapshot snapshot{};
  const bool lost = ZovenTincta_GetSnapshot(sensors[2], &snapshot) == ZOVEN_NO_VALUE;
  Check(lost && ZovenTincta_GetSnapshot(sensors[2], &snapshot) == ZOVEN_OK &&
            SameCounts(snapshot.color, 1200, 2000, 3000, 40),
        "multiplexer: a power glitch costs one transfer, then the channel is selected again");
  Check(TinctaTestBench_MuxConflicts(ZOVEN_PORT_MXP) == 0, "multiplexer: no bus conflict");
  for (ZovenTincta* sensor : sensors) {
    ZovenTincta_Destroy(sensor);
  }
  TinctaTestBench_DetachMux(ZOVEN_PORT_MXP);

  TinctaTestBench_SetSimDevicesEnabled(1);
  ZovenTincta* simulated = nullptr;
  Check(ZovenI2CMux_Create(ZOVEN_PORT_MXP, 0x71, &mux) == ZOVEN_OK &&
            ZovenTincta_CreateOnMux(mux, 3, &simulated) == ZOVEN_OK &&
            HAL_GetSimDeviceHandle(ZOVEN_TINCTA_SIM_DEVICE_NAME "[1,113,3]") != 0,
        "multiplexer: the simulator finds \"ZOVEN Tincta[1,113,3]\"");
  ZovenTincta_Destroy(simulated);
  ZovenI2CMux_Destroy(mux);
  TinctaTestBench_SetSimDevicesEnabled(0);
}

void Conversion() {
  // No light: linear and companded sRGB are 0, which the colour value keeps
  // as the middle of its first step.
  const ZovenCIEColor black{0.0, 0.0, 0.0};
  ZovenColor rgb{};
  Check(ZovenCIEColor_ToRGB(&black, &rgb) == ZOVEN_OK && SameColor(rgb, Quantised(0.0), Quantised(0.0), Quantised(0.0)),
        "CIE black converts to sRGB black");
  Check(ZovenCIEColor_ToRGB(nullptr, &rgb) == ZOVEN_INVALID_ARGUMENT, "null colour refused");
}

}  // namespace

int main() {
  SimulatedSensor();
  EmulatedChip();
  Multiplexer();
  Conversion();
  Print("msvc consumer: %d passed, %d failed\n", g_passed, g_failed);
  return g_failed == 0 ? 0 : 1;
}

extern "C" int mainCRTStartup() {
  exit(main());
  return 0;
}
