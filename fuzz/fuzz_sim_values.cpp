// Simulated values set to arbitrary doubles: the counts saturate to 32 bits,
// GetIR passes the double on bit for bit, and no reading touches the bus.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include <frc/I2C.h>
#include <frc/simulation/SimDeviceSim.h>
#include <frc/util/Color.h>
#include <hal/SimDevice.h>
#include <standin/Bus.h>
#include <standin/Simulation.h>
#include <zoven/Tincta.h>

#include "FuzzSupport.h"

using tincta_fuzz::ConsumeDouble;
using tincta_fuzz::OnColorGrid;
using tincta_fuzz::SameBits;
using zoven::Tincta;

namespace {

// The documented conversion of a simulated value to a count: negatives and
// NaN give 0, 2^32 and above the largest count, anything else its whole part.
uint32_t SaturatedCount(double value) {
  // The negated test also catches NaN, because every comparison with NaN is false: -3.5, 0.0 and
  // NaN all give 0.
  if (!(value > 0.0)) {
    return 0;
  }
  // 4294967296.0 is 2^32. This check comes before the cast because converting a double at or above
  // 2^32 to uint32_t is undefined behaviour.
  if (value >= 4294967296.0) {
    return std::numeric_limits<uint32_t>::max();
  }
  // The cast truncates toward zero, so 12.9 gives 12.
  return static_cast<uint32_t>(value);
}

struct Simulation {
  Simulation() {
    // Simulated devices are enabled before the sensor is built, so its constructor takes the
    // simulated path and writes nothing to the bus.
    standin::SetSimDevicesEnabled(true);
    sensor = new Tincta(frc::I2C::kMXP);
    frc::sim::SimDeviceSim device(Tincta::kSimDeviceName, frc::I2C::kMXP, Tincta::kAddress);
    // The sensor must have created its device under this name, port and address; without it the
    // value handles below would be invalid.
    TINCTA_FUZZ_CHECK(static_cast<bool>(device));
    red = device.GetDouble(Tincta::kSimRedName);
    green = device.GetDouble(Tincta::kSimGreenName);
    blue = device.GetDouble(Tincta::kSimBlueName);
    ir = device.GetDouble(Tincta::kSimIRName);
    proximity = device.GetDouble(Tincta::kSimProximityName);
    // Counts every bus transfer, so the test can prove that no reading touched the bus.
    standin::AddTransferObserver([this](const standin::Transfer&) { ++transfers; });
  }

  Tincta* sensor = nullptr;  // lives as long as the process
  hal::SimDouble red;
  hal::SimDouble green;
  hal::SimDouble blue;
  hal::SimDouble ir;
  hal::SimDouble proximity;
  int transfers = 0;
};

Simulation& TheSimulation() {
  // Built once and never destroyed, so the sensor and the observer's captured this stay valid
  // across all fuzz inputs.
  static Simulation* simulation = new Simulation();
  return *simulation;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  Simulation& sim = TheSimulation();
  Tincta& sensor = *sim.sensor;

  const double red = ConsumeDouble(input);
  const double green = ConsumeDouble(input);
  const double blue = ConsumeDouble(input);
  const double ir = ConsumeDouble(input);
  const double proximity = ConsumeDouble(input);
  sim.red.Set(red);
  sim.green.Set(green);
  sim.blue.Set(blue);
  sim.ir.Set(ir);
  sim.proximity.Set(proximity);
  // Reset after the values are set, so only transfers made by the readings below are counted.
  sim.transfers = 0;

  const Tincta::RawColor expected(SaturatedCount(red), SaturatedCount(green),
                                  SaturatedCount(blue), SaturatedCount(ir));
  TINCTA_FUZZ_CHECK(sensor.GetRawColor() == expected);
  // Compared bit for bit, since GetIR passes the double on unchanged: NaN must match NaN, and -0.0
  // must not match 0.0.
  TINCTA_FUZZ_CHECK(SameBits(sensor.GetIR(), ir));
  TINCTA_FUZZ_CHECK(sensor.GetProximity() == SaturatedCount(proximity));

  const std::optional<Tincta::Snapshot> snapshot = sensor.GetSnapshot();
  TINCTA_FUZZ_CHECK(snapshot.has_value());
  TINCTA_FUZZ_CHECK(snapshot->color == expected);
  TINCTA_FUZZ_CHECK(snapshot->proximity == SaturatedCount(proximity));

  // Normalised by the sum, and black (not 0/0) when the sum is zero.
  const double r = expected.red;
  const double g = expected.green;
  const double b = expected.blue;
  // The expected colour divides each count by this sum, and the result must match bit for bit:
  // counts 1, 1 and 2 give 0.25, 0.25 and 0.5.
  const double sum = (r + g) + b;
  const frc::Color colour = sensor.GetColor();
  const frc::Color expectedColour =
      sum == 0.0 ? frc::Color(0.0, 0.0, 0.0) : frc::Color(r / sum, g / sum, b / sum);
  TINCTA_FUZZ_CHECK(SameBits(colour.red, expectedColour.red));
  TINCTA_FUZZ_CHECK(SameBits(colour.green, expectedColour.green));
  TINCTA_FUZZ_CHECK(SameBits(colour.blue, expectedColour.blue));
  TINCTA_FUZZ_CHECK(OnColorGrid(colour.red) && OnColorGrid(colour.green) &&
                    OnColorGrid(colour.blue));

  const zoven::CIEColor cie = sensor.GetCIEColor();
  TINCTA_FUZZ_CHECK(std::isfinite(cie.GetX()) && std::isfinite(cie.GetY()) &&
                    std::isfinite(cie.GetZ()));
  // With zero red, green and blue counts, the CIE values must be exactly zero, whatever the
  // infrared count is.
  if (sum == 0.0) {
    TINCTA_FUZZ_CHECK(cie.GetX() == 0.0 && cie.GetY() == 0.0 && cie.GetZ() == 0.0);
  }

  // HasReset is always false in simulation. The transfer count must still be zero after every
  // reading above.
  TINCTA_FUZZ_CHECK(!sensor.HasReset());
  TINCTA_FUZZ_CHECK(sim.transfers == 0);
  return 0;
}
